#pragma once

#include <string>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

// Opens an H.264 video, which plays in every browser, or MPEG-4 part 2 where
// that encoder is missing, through FFmpeg alone (whose own messages stay off:
// see quietBackends). `size` must have even sides (see evenSized). False,
// with why in one line, when the file cannot be written or its name picks no
// format FFmpeg writes.
bool openVideo(cv::VideoWriter& writer, const std::string& path, double fps, cv::Size size,
               std::string& error);

// Whether the video written to `path` reads back with `frames` frames: the
// writer says nothing of a write that fails (a full disk, a file-size limit),
// which leaves a video that does not open or holds fewer.
bool videoHolds(const std::string& path, int frames);

// The image padded by its own edge to even sides, as 4:2:0 encoders need.
cv::Mat evenSized(const cv::Mat& image);
