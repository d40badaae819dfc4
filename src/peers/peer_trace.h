#pragma once

#include <string>

#include "base/line_file.h"

// Whether a peer holds the object, frame by frame, as one JSON object a line in
// the shape of the fusion's trace (`"kind":"start"` for the first frame), so
// that the evaluation reads the presence of peers and of our tracker alike:
// `"present"` is OpenCV's success flag of the frame and `"confidence"` 1 or 0
// with it. Off when the file name is empty; a file that cannot be written is
// a lost output (see lost_output.h), which keeps its whole records.
class PeerTrace {
 public:
  explicit PeerTrace(const std::string& file);

  void start();
  void frame(bool present);

 private:
  void write(const std::string& record);

  LineFile out_;
  int frames_ = 0;
};
