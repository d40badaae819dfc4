#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "colortracker/bin_weights.h"
#include "colortracker/histogram.h"

// Scale-adaptive mean-shift tracker on the colour distribution of the object
// ("ASMS" in the log). It keeps a kernel-weighted target model and a model of
// the ring around the object, moves an elliptical kernel towards pixels more
// likely under the target than under the background, and adapts one isotropic
// scale, confirmed by a backward run on the previous frame.
//
// Frames must be 8-bit three-channel images of the size given to init; other
// frames leave its frame as it was.
class ColorTracker {
 public:
  BBox currentRegion;
  // A copy of the frame of the last track (or init), 8-bit three-channel: the
  // previous frame of the next track's backward run.
  cv::Mat frame;
  // What the histograms and the mean shift read: `frame`, and within a track
  // the frame being tracked (a header on the caller's pixels, so that no
  // frame-sized copy beyond `frame` is kept).
  cv::Mat pixels;
  Histogram fgModel;
  Histogram bgModel;
  double nominalWidth = 0, nominalHeight = 0;  // size the region is pulled towards
  double confidence = 0;                       // of the last track, in [0, 1]
  // The mean shift's per-bin weights of its current iteration (scratch).
  BinWeights binWeights;
  // The mean shift's terms of its window's columns in its current iteration
  // (scratch): a column's share of a pixel's squared distance in the window
  // and in the object's rectangle.
  struct ColumnTerms {
    double distance, radius;
  };
  std::vector<ColumnTerms> columnTerms;

  ColorTracker();

  void init(cv::Mat& img, BBox& region);
  // One frame, starting from the rectangle (x1, y1)-(x2, y2); the result is
  // left in currentRegion and confidence.
  void track(cv::Mat& img, double x1, double y1, double x2, double y2);
  // Moves the tracker onto `region` and re-learns its models from the frame of
  // the last track (or init); alpha is the weight of the new foreground.
  void setTrackerPosition(BBox& region, bool resetBackground, bool updateForeground, double alpha);

  // Whether `img` can be taken in: an 8-bit three-channel frame of the size
  // of `frame`.
  bool takes(const cv::Mat& img) const;
  // Takes `img` in as `frame` (when it can) and reads `frame`.
  void preprocessImage(cv::Mat& img);
  // Epanechnikov-weighted histogram of the inclusive rectangle; `hist` is left
  // untouched when the rectangle has no area.
  void extractForegroundHistogram(int x1, int y1, int x2, int y2, Histogram& hist);
  // Histogram of the ring between the inclusive rectangle and the rectangle
  // twice its size about the same centre, clipped to the frame.
  void extractBackgroundHistogram(int x1, int y1, int x2, int y2, Histogram& hist);
  // Mean shift from the rectangle; returns the new centre and writes the
  // scale (and, when `iterations` is not null, the number of iterations).
  cv::Point histMeanShiftIsotropicScale(double x1, double y1, double x2, double y2, double* scale,
                                        int* iterations);
};
