#pragma once

// Helpers of the tests of frames read reduced.

#include <memory>
#include <utility>
#include <vector>

#include "base/sequence_run.h"
#include "synthetic/sequence_description.h"

// The image size and the frame's own size of every frame a tracker was given.
using FrameSizes = std::vector<std::pair<cv::Size, cv::Size>>;

// Base as a tracker of frames read reduced to 256 pixels a side, which
// records the sizes of every frame it is given into `sizes`.
template <class Base>
class ReducedFrameRecorder : public Base {
 public:
  explicit ReducedFrameRecorder(std::shared_ptr<FrameSizes> sizes) : sizes_(std::move(sizes)) {}
  int trackedSide() const override { return 256; }
  void initFrame(cv::Mat& image, cv::Size frameSize, BBox& region) override {
    sizes_->push_back({image.size(), frameSize});
    Base::init(image, region);
  }
  BBox trackFrame(cv::Mat& image, cv::Size frameSize) override {
    sizes_->push_back({image.size(), frameSize});
    return Base::track(image);
  }

 private:
  std::shared_ptr<FrameSizes> sizes_;
};

// A synthetic sequence of 640 x 480 frames, which a tracked side of 256
// halves, with an object large enough to be tracked at half its size.
inline SyntheticSpec reducibleSequenceSpec(int frames) {
  SyntheticSpec spec;
  spec.frames = frames;
  spec.width = 640;
  spec.height = 480;
  spec.objectWidth = 120;
  spec.objectHeight = 88;
  return spec;
}
