#pragma once

#include <string>

#include <opencv2/core.hpp>

// Decodes a JPEG file into 8-bit BGR byte for byte as OpenCV 4.6's
// cv::imread(path, cv::IMREAD_COLOR) does, through the same libjpeg with the
// same settings, but without OpenCV's image codecs. False, with `image` to be
// dropped, for every file whose reading imread would do otherwise or that
// libjpeg finds fault with, which are left to imread: no regular file, one
// that does not start as a JPEG file does, CMYK or YCCK, an EXIF orientation
// that imread turns the image by, more pixels than OpenCV takes, and any
// libjpeg error or warning (corrupt or cut-short data, whose partial image
// imread returns with libjpeg's message). libjpeg says nothing here.
//
// With a tracked side above 0, a frame that frameReduction reduces is decoded
// at that reduction, up to 1/8 (libjpeg's scaled decoding, as cv::imread's
// IMREAD_REDUCED_COLOR_2, _4 and _8 decode), and `frameSize`, when given,
// receives the frame's own size.
bool readPlainJpeg(const std::string& path, cv::Mat& image, int trackedSide = 0,
                   cv::Size* frameSize = nullptr);
