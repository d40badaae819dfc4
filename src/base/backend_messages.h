#pragma once

// FFmpeg's own warnings (a damaged frame, a format it cannot write) would add
// lines of their own to the one line that our programs give each problem:
// they are off from the first video opened after this, unless the user set
// OPENCV_FFMPEG_LOGLEVEL. Videos are read and written through FFmpeg alone,
// so that no other back end (GStreamer) adds its own.
void quietVideoBackend();
