#include "base/image_file.h"

#include <unistd.h>

#include "base/backend_messages.h"
#include "base/image_codecs.h"
#include "base/jpeg_file.h"
#include "base/stage_profile.h"
#include "base/text_input.h"

cv::Mat readImageFile(const std::string& path) {
  quietBackends();
  std::string why;
  if (access(path.c_str(), R_OK) != 0 || !readableAsFile(path, why)) return cv::Mat();
  StageTimer timer(Stage::decode);
  cv::Mat image;
  if (readPlainJpeg(path, image)) return image;
  return readWithImageCodecs(path);
}
