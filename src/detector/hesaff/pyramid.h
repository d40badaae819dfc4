#pragma once

#include <functional>

#include <opencv2/core.hpp>

// Image helpers of the Hessian keypoints: smoothing, halving and doubling of
// one-channel CV_32F images, patch sampling and normalisation, and the 3x3
// solve of the sub-pixel refinement.

// Solves A x = b by Gaussian elimination with partial pivoting. A (row by row,
// 9 values) and b (3 values) are overwritten; the solution is left in b. A
// singular A gives infinite or not-a-number results.
void solveLinear3x3(float* A, float* b);

// Fills a square float matrix with circular Gaussian weights (zero outside
// the inscribed disc).
void computeCircularGaussMask(cv::Mat& mask);

// Bilinear sampling of the patch mapped by (m11 m12; m21 m22) around the
// centre. True when some sample fell outside the image (that sample is 0).
bool interpolate(const cv::Mat& image, float centreX, float centreY, float m11, float m12, float m21,
                 float m22, cv::Mat& patch);

// Maps the whole image to mean 128 and deviation 50 (clamped to 0..255),
// with the statistics taken over the pixels where mask > 0.
void photometricallyNormalize(cv::Mat& image, const cv::Mat& mask, float& mean, float& deviation);

// Rows of one band of parallel work on an image.
constexpr int rowBandRows = 32;

// Runs body(band, firstRow, endRow) over the rowBandCount(rows) fixed bands
// of rows in [0, rows), on the available processors; the bands do not depend
// on how many there are.
int rowBandCount(int rows);
void forEachRowBand(int rows, const std::function<void(int, int, int)>& body);

// The functions below write into output, which gets the size and type of
// the result (kept when it has them already, as a view of reused storage
// does) and must not share pixels with the input.

// Rows within this distance of an output row are read by the smoothing of
// sigma.
int blurRadius(float sigma);

// Smoothing with replicated borders of rows [first, end) of an image of
// imageRows rows, into the end - first rows of output. input holds the
// image's rows from row inputFirst on, and must hold all of them within
// blurRadius(sigma) of the smoothed rows. Band by band, every pixel is the
// one of a single cv::GaussianBlur call on the whole image. A sigma that is
// not positive copies.
void gaussianBlurRows(const cv::Mat& input, int inputFirst, int imageRows, float sigma, int first, int end,
                      cv::Mat& output);

// Twice the size by linear interpolation; empty for other types than CV_32F.
void doubleImage(const cv::Mat& input, cv::Mat& output);

// Half the size by taking every second pixel; the input must be smoothed.
// Empty for other types than CV_32F.
void halfImage(const cv::Mat& input, cv::Mat& output);

// Pixels kept for the working images of one role, from one level, octave or
// image to the next: view() gives a continuous image of the asked size on
// them, grown only when it needs more. A view does not keep the pixels
// alive: it is valid while the storage lives and takes no larger view.
class ImageStorage {
public:
    cv::Mat view(int rows, int cols, int type);
    // Gives the pixels back; the views on them must go first.
    void release();

private:
    cv::Mat block; // one row
};
