#pragma once

#include <string>
#include <vector>

#include "base/bbox.h"
#include "base/line_file.h"
#include "fusion/presence.h"
#include "hmm/tracker_model.h"

// What the fusion made of one frame, beyond the regions themselves.
struct FrameDecision {
  enum class Detection { none, used, skipped };
  Detection detection = Detection::none;
  // Correctness pattern (bit 2 the flock, bit 1 the filter, bit 0 the colour
  // tracker): on a detection frame the trackers that agreed with the detection,
  // on a tracking frame those whose regions make the output.
  int trackers = 0;
  // Position in the core's regions of the tracker picked by its marginal
  // probability, -1 when none was.
  int selected = -1;
};

// A machine-readable record of the run, one JSON object per frame the core
// sees, for tools that explain a run. It is written only when the environment
// names a file in TRACKER_TRACE; nothing of it reaches standard output, and
// it changes no result. Every core starts with a start record; the first one
// of a process empties the file. A trace that cannot be written is a lost
// output (see lost_output.h): the file keeps its whole records and gets no
// more.
class FusionTrace {
 public:
  // Opens the file named by TRACKER_TRACE; without it the trace stays off.
  FusionTrace();
  explicit FusionTrace(const std::string& file);

  bool on() const { return out.isOpen(); }
  // Every record ends with the frame's presence and confidence: the initial
  // region is present with confidence 1, an unusable frame has neither.
  void start(const BBox& region);
  void unusable(const BBox& output);
  // `regions`: detection, flock, filter and colour tracker as the core keeps them.
  void frame(const std::vector<BBox>& regions, const std::vector<double>& observations,
             const TrackerModel& model, const FrameDecision& decision, const BBox& fused,
             const BBox& output, const Presence& presence);

 private:
  void open(const std::string& file);
  void write(const std::string& record);

  LineFile out;
  int frames = 0;
};
