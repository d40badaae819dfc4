#pragma once

#include <memory>
#include <string>

#include <opencv2/core.hpp>

// The frames of a video file (read through OpenCV's FFmpeg reader), of a
// folder of images or of a glob pattern of image files (both in name order).
// Its files are claimed while it lives (see run_files.h): no output of the run
// can be one of them.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next frame, empty when it could not be decoded; false at the end.
  virtual bool next(cv::Mat& image) = 0;
  // The number of frames as far as the input tells, 0 when it does not.
  virtual int count() const = 0;
  // Frames per second as far as the input tells, 0 when it does not.
  virtual double fps() const = 0;
};

// Nothing, with `error` set, when the input does not exist or cannot be read
// as any of these.
std::unique_ptr<FrameSource> openFrameSource(const std::string& input, std::string& error);
