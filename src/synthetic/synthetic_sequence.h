#pragma once

#include <string>
#include <vector>

#include <opencv2/core.hpp>

// A deterministic test sequence: a textured object moving over a textured
// background with known translation, a scale change and a short occlusion;
// optionally the object leaves the view for a while, or the view goes dark.
struct SyntheticSpec {
  int frames = 100;
  int width = 320;
  int height = 240;
  int objectWidth = 60;
  int objectHeight = 44;
  unsigned seed = 1;
  // Frames [occlusionStart, occlusionStart + occlusionLength) have an occluder
  // passing over the object.
  int occlusionStart = 60;
  int occlusionLength = 6;
  // Frames [leaveStart, leaveStart + leaveLength) have the object wholly out of
  // view: it slides out across the right border in the slideFrames before and
  // back in the slideFrames after. Off while leaveLength is 0.
  int leaveStart = 0;
  int leaveLength = 0;
  // With leaveEvery > 0 the excursion comes again every leaveEvery frames
  // (slides included, so at least leaveLength + 2 * slideFrames apart).
  int leaveEvery = 0;
  // Frames [darkStart, darkStart + darkLength) are black. Off while darkLength is 0.
  int darkStart = 0;
  int darkLength = 0;
  // Frames per loop of the motion and the scale change; 0 for one loop over
  // the whole sequence.
  int motionPeriod = 0;

  static constexpr int slideFrames = 5;
};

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
