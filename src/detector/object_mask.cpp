/*
 * Finds the object's pixels in a frame by colour and measures how much of its box they fill.
 * segmentObject clamps the box, gets a centre-weighted prior from foregroundPrior, and marks the
 * pixels whose foreground posterior exceeds the background one. The cleaned mask is averaged over
 * the box, and isTrusted judges that mean.
 */
#include "detector/object_mask.h"

#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "segmentation/segment.h"

namespace {

constexpr double kKernelSpread = 1.4142;
constexpr double kKernelNorm = 0.6369426751592356;  // 2 / 3.14
constexpr int kColourBins = 14;
constexpr int kDilationSize = 7;
// Half of the mask's 255.
constexpr double kTrustedForegroundMean = 127.5;

}  // namespace

bool ObjectMask::isTrusted() const { return foregroundMean >= kTrustedForegroundMean; }

cv::Mat foregroundPrior(const cv::Rect& window, float x1, float y1, float x2, float y2) {
  cv::Mat prior = cv::Mat::zeros(window.size(), CV_64F);
  const double hw = (x2 - x1) / 2.0, hh = (y2 - y1) / 2.0;
  const double cx = x1 + hw, cy = y1 + hh;
  const int firstY = std::max(int(y1), window.y), firstX = std::max(int(x1), window.x);
  for (int y = firstY; y < y2 + 1.0 && y < window.y + window.height; ++y) {
    for (int x = firstX; x < x2 + 1.0 && x < window.x + window.width; ++x) {
      // With a box 100 wide and high, dx and dy at a corner are 50 / 71.71 = 0.697, so d is 0.972
      // and the prior still about 0.018, against 0.637 at the centre. The added 1.0 avoids a
      // division by zero when a side has no length.
      const double dx = (cx - x) / (kKernelSpread * hw + 1.0);
      const double dy = (cy - y) / (kKernelSpread * hh + 1.0);
      const double d = dx * dx + dy * dy;
      prior.at<double>(y - window.y, x - window.x) = d <= 1.0 ? (1.0 - d) * kKernelNorm : 0.0;
    }
  }
  return prior;
}

ObjectMask segmentObject(const cv::Mat& frame, const BBox& region) {
  ObjectMask result;
  // The early returns below hand back this blank mask with a mean of 0, which isTrusted rejects.
  result.mask = cv::Mat::zeros(frame.size(), CV_8U);
  if (frame.empty() || frame.depth() != CV_8U) return result;

  BBox box = region;
  box.convertToAxisAlignBBox(true);
  const float maxX = float(frame.cols - 1), maxY = float(frame.rows - 1);
  const float x1 = std::clamp(box.tl.x, 0.0f, maxX), y1 = std::clamp(box.tl.y, 0.0f, maxY);
  const float x2 = std::clamp(box.br.x, 0.0f, maxX), y2 = std::clamp(box.br.y, 0.0f, maxY);
  const int w = int(x2 - x1), h = int(y2 - y1);
  // The segmentation cannot work on a box without area (or a NaN one).
  if (!(w > 0 && h > 0)) return result;

  std::vector<cv::Mat> channels;
  cv::split(frame, channels);
  // Only the pixels that the segmentation reads: its rectangle of whole pixels.
  const cv::Rect segmented(int(x1), int(y1), int(x2) - int(x1), int(y2) - int(y1));
  cv::Mat fgPrior = foregroundPrior(segmented, x1, y1, x2, y2);
  cv::Mat bgPrior = 1.0 - fgPrior;
  // A histogram of another bin count makes the segmentation learn a fresh one.
  const Segment::Histogram noHistogram(1, 1);
  std::pair<cv::Mat, cv::Mat> posteriors =
      Segment::computePosteriors(channels, int(x1), int(y1), int(x2), int(y2), cv::Mat(), fgPrior,
                                 bgPrior, noHistogram, kColourBins);

  cv::Mat foreground, background;
  posteriors.first.convertTo(foreground, CV_32F);
  posteriors.second.convertTo(background, CV_32F);
  cv::Mat ratioMask, roiMask;
  cv::threshold(foreground / background, ratioMask, 1.0, 255.0, cv::THRESH_BINARY);
  ratioMask.convertTo(roiMask, CV_8U);

  const cv::Rect boxRect(int(x1), int(y1), w, h);
  // The box can be a pixel narrower than the segmented rectangle: from 10.6 to 20.5, w is int(9.9)
  // = 9, but the rectangle spans 20 - 10 = 10. Only the common part is copied.
  const int copyW = std::min(w, roiMask.cols), copyH = std::min(h, roiMask.rows);
  if (copyW > 0 && copyH > 0)
    roiMask(cv::Rect(0, 0, copyW, copyH))
        .copyTo(result.mask(cv::Rect(boxRect.x, boxRect.y, copyW, copyH)));

  // Erosion by the default 3x3 element comes first, to drop specks that the dilation would
  // otherwise grow. A 3x3 block shrinks to one pixel and returns as 7x7, so it gains two pixels on
  // each side, even beyond the box.
  cv::erode(result.mask, result.mask, cv::Mat(), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
            cv::morphologyDefaultBorderValue());
  const cv::Mat square = cv::getStructuringElement(
      cv::MORPH_RECT, cv::Size(kDilationSize, kDilationSize),
      cv::Point(kDilationSize / 2, kDilationSize / 2));
  cv::dilate(result.mask, result.mask, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
             cv::morphologyDefaultBorderValue());

  result.foregroundMean = cv::mean(result.mask(boxRect))[0];
  return result;
}
