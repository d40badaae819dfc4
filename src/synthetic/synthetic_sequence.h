#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "synthetic/sequence_description.h"

struct SyntheticFrame {
  cv::Mat image;        // 8-bit BGR
  cv::Rect2f object;    // ground truth, axis-aligned
  bool inView = true;   // false while the object is wholly outside the frame
};

class SyntheticSequence {
 public:
  explicit SyntheticSequence(const SyntheticSpec& spec);
  int size() const { return spec_.frames; }
  SyntheticFrame frame(int index) const;

  // Writes color/%08d.jpg (1-based) and groundtruth.txt under `folder`, which
  // must exist. A frame without the object in view has a line of NaN, the
  // benchmark's mark of a frame without a region; a dark frame keeps the
  // object's region. Returns false with a message on standard error on failure.
  bool write(const std::string& folder) const;

 private:
  cv::Rect2f objectAt(int index) const;
  double exitShare(int index) const;

  SyntheticSpec spec_;
  cv::Mat background_;
  cv::Mat object_;
  cv::Mat occluder_;
};

// The four corners of an axis-aligned box as a ground-truth line:
// x1,y1 top-left, then clockwise.
std::string groundTruthLine(const cv::Rect2f& box);

// The ground-truth line of a frame without a region.
extern const char* const noRegionLine;
