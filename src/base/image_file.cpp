/*
 * Reads a frame with the plain JPEG decoder first and falls back on OpenCV's codecs.
 */
#include "base/image_file.h"

#include <unistd.h>

#include "base/backend_messages.h"
#include "base/image_codecs.h"
#include "base/jpeg_file.h"
#include "base/stage_profile.h"
#include "base/text_input.h"

cv::Mat readImageFile(const std::string& path) { return readFrameFile(path, 0).image; }

FrameImage readFrameFile(const std::string& path, int trackedSide) {
  quietBackends();
  std::string why;
  if (access(path.c_str(), R_OK) != 0 || !readableAsFile(path, why)) return {};
  StageTimer timer(Stage::decode);
  FrameImage frame;
  if (!readPlainJpeg(path, frame.image, trackedSide, &frame.size)) {
    // Replaces whatever a failed JPEG decode left; this image is whole, so its size is the
    // frame's.
    frame.image = readWithImageCodecs(path);
    frame.size = frame.image.size();
  }
  return frame;
}
