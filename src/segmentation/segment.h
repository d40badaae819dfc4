#pragma once

#include <utility>
#include <vector>

#include <opencv2/core.hpp>

// Colour segmentation of an object from its surroundings: a centre-weighted
// histogram of the object rectangle against one of a ring around it, turned
// into per-pixel posteriors and smoothed by an iterative spatial
// regularisation.
class Segment {
 public:
  // Joint colour histogram over all channels.
  class Histogram {
   public:
    Histogram(int dims, int bins);

    // Adds the pixels of (x1, y1)-(x2, y2), bounds inclusive, weighted by
    // fgWeights (or by a kernel peaked at the centre when useWeights is
    // false), and divides every entry by the sum of the new weights.
    void extractForegroundHistogram(std::vector<cv::Mat>& imgChannels, cv::Mat fgWeights, bool useWeights,
                                    int x1, int y1, int x2, int y2);
    // Counts the pixels of (bx1, by1)-(bx2, by2) outside (x1, y1)-(x2, y2),
    // and divides every entry by their number.
    void extractBackGroundHistogram(std::vector<cv::Mat>& imgChannels, int x1, int y1, int x2, int y2,
                                    int bx1, int by1, int bx2, int by2);
    // CV_64F image of each pixel's bin value.
    cv::Mat backProject(std::vector<cv::Mat>& imgChannels);

    int bins;
    int dims;
    int totalBins;
    std::vector<double> data;
    std::vector<int> multipliers;

   private:
    int binIndex(const std::vector<cv::Mat>& imgChannels, int row, int col) const;
  };

  // Foreground and background posteriors of the rectangle (x1, y1)-(x2, y2)
  // after clamping into the image, w = x2 - x1 columns and h = y2 - y1 rows
  // from its top-left pixel; foreground above background marks the object.
  // The priors cover the image, or only that rectangle (w x h); others
  // count as undecided.
  static std::pair<cv::Mat, cv::Mat> computePosteriors(std::vector<cv::Mat>& imgChannels, int x1, int y1,
                                                       int x2, int y2, cv::Mat fgWeights, cv::Mat fgPrior,
                                                       cv::Mat bgPrior, const Segment::Histogram& hist,
                                                       int numBins);
  // The size the rectangle is scaled to for the likelihoods and the
  // regularisation: at most about 1000 pixels, never below 1 x 1.
  static cv::Size workingSize(int w, int h);
  // Radius of the regularisation's kernels for posteriors of `cols` columns.
  static int regularizationRadius(int cols);
  // Smooths the posteriors with their priors; overwrites both priors.
  static std::pair<cv::Mat, cv::Mat> getRegularizedSegmentation(cv::Mat& fgPosterior, cv::Mat& bgPosterior,
                                                                cv::Mat& fgPrior, cv::Mat& bgPrior);
};
