#pragma once

// OpenCV's own messages on a frame it cannot decode (several lines each, with
// its source paths) and FFmpeg's warnings (a damaged frame, a format it cannot
// write) would add lines of their own to the one line that our programs give
// each problem: the drivers turn them off before their first image or video,
// unless the user set OPENCV_LOG_LEVEL or OPENCV_FFMPEG_LOGLEVEL. As this
// changes std::cerr, a driver calls it before it starts threads. Videos are
// read and written through FFmpeg alone, so that no other back end
// (GStreamer) adds its own.
void quietBackends();
