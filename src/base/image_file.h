#pragma once

#include <string>

#include <opencv2/core.hpp>

// A frame from an image file, 8-bit BGR as the trackers take it; empty when
// the file cannot be read or decoded. A file that cannot be opened, a
// directory and a device (which may never end) are not handed to the
// decoders, which would only add their own warning to the one line the
// caller reports; OpenCV's own messages on a file it cannot decode are off
// (see backend_messages.h). Plain JPEG files are decoded here (jpeg_file.h),
// all else by OpenCV's image codecs, loaded for the first such file
// (image_codecs.h); both give cv::imread(path, cv::IMREAD_COLOR) exactly.
cv::Mat readImageFile(const std::string& path);

// A frame as read: its image, and its own size, in whose pixels its regions
// are. The image is smaller where the frame was read reduced.
struct FrameImage {
  cv::Mat image;
  cv::Size size;
};

// As readImageFile; with a tracked side above 0, a plain JPEG file that
// frameReduction reduces is decoded reduced (jpeg_file.h). Other files are
// read whole: the tracker reduces them itself.
FrameImage readFrameFile(const std::string& path, int trackedSide);
