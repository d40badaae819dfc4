#include "base/image_codecs.h"

#include <dlfcn.h>

#include <iostream>

#include <opencv2/imgcodecs.hpp>

namespace {

// Loaded instead of linked: OpenCV's image codecs bring about a hundred
// libraries more (GDAL, GDCM, HEIF, ...), whose loading was most of every
// program's start-up, while the usual frames are JPEG files that
// jpeg_file.h decodes without them.
using Imread = decltype(&cv::imread);
// The symbol of cv::imread(const cv::String&, int), cv::String being std::string.
constexpr const char* imreadSymbol =
    "_ZN2cv6imreadERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEi";

Imread loadImread() {
  void* library = dlopen(TRACKER_IMAGE_CODECS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  void* symbol = library ? dlsym(library, imreadSymbol) : nullptr;
  if (!symbol) {
    std::cerr << "Cannot load OpenCV's image codecs (" TRACKER_IMAGE_CODECS_LIBRARY
                 ") for images other than plain JPEG files: "
              << dlerror() << "." << std::endl;
    return nullptr;
  }
  return reinterpret_cast<Imread>(symbol);
}

}  // namespace

cv::Mat readWithImageCodecs(const std::string& path) {
  static const Imread imread = loadImread();
  if (!imread) return cv::Mat();
  // It throws on a header that claims more pixels than it allows: a frame it
  // cannot read, like any other.
  try {
    return imread(path, cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return cv::Mat();
  }
}
