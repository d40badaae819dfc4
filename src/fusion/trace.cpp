/*
 * Writes the run as JSON lines, one object per record. The start, unusable and frame methods each
 * return at once when the trace is off, and otherwise build a whole record in memory from the
 * small fragment writers and pass it to write. A failed write closes the file, which turns the
 * trace off for good in that object. The frame counter is shared: start sets it to zero and the
 * other two advance it, so start belongs before the frames it numbers.
 */
#include "fusion/trace.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>

#include "base/lost_output.h"

namespace {

constexpr int numTrackers = 3;

// Seven significant digits keep 1e-306 and 0.9999999 apart; JSON has no NaN.
void number(std::ostream& out, double value) {
  // Infinities become null as well as NaN.
  if (!std::isfinite(value)) {
    out << "null";
    return;
  }
  // The longest text of this format, such as -1.234567e-306, has 14 characters, so it fits with
  // its terminator. Formatting here also leaves the stream's own precision untouched.
  char text[32];
  std::snprintf(text, sizeof(text), "%.7g", value);
  out << text;
}

template <typename Values>
void list(std::ostream& out, const Values& values) {
  out << '[';
  bool first = true;
  for (double value : values) {
    if (!first) out << ',';
    number(out, value);
    first = false;
  }
  out << ']';
}

// Corners in the order of output.txt: tl, tr, br, bl; a null region is null.
void region(std::ostream& out, const BBox& box) {
  if (box.isNull()) {
    out << "null";
    return;
  }
  list(out, std::vector<double>{box.tl.x, box.tl.y, box.tr.x, box.tr.y, box.br.x, box.br.y,
                                box.bl.x, box.bl.y});
}

// Writes the highest of the three bits first, in tracker order: pattern 5 becomes [1,0,1].
void trackerFlags(std::ostream& out, int pattern) {
  out << '[';
  for (int k = 0; k < numTrackers; ++k)
    out << (k ? "," : "") << ((pattern >> (numTrackers - 1 - k)) & 1);
  out << ']';
}

void presenceFields(std::ostream& out, const Presence& presence) {
  out << ",\"present\":" << (presence.present ? "true" : "false") << ",\"confidence\":";
  number(out, presence.confidence);
}

// Exact comparison, used to tell whether the output is the fused region itself. A NaN coordinate
// equals nothing, so a fused region that has one counts as replaced.
bool sameCorners(const BBox& a, const BBox& b) {
  return a.tl == b.tl && a.tr == b.tr && a.bl == b.bl && a.br == b.br;
}

const char* detectionUse(FrameDecision::Detection use) {
  switch (use) {
    case FrameDecision::Detection::used: return "used";
    case FrameDecision::Detection::skipped: return "skipped";
    default: return "none";
  }
}

// Where a tracking frame's output came from: the trackers of the most probable
// state, those that agree when none is held correct, the most probable one,
// or the previous answer when the fusion gave no usable region.
const char* trackingSource(const TrackerModel& model, const FrameDecision& decision, bool fusedKept) {
  // Tested first because a tracker may have been selected even when its region was then not the
  // one reported.
  if (!fusedKept) return "previous";
  if (decision.selected >= 0) return "marginal";
  return (model.mostProbablePattern() & 7) != 0 ? "state" : "agreement";
}

}  // namespace

FusionTrace::FusionTrace() {
  // An empty value counts like an unset variable.
  if (const char* file = std::getenv("TRACKER_TRACE"); file && *file) open(file);
}

FusionTrace::FusionTrace(const std::string& file) { open(file); }

void FusionTrace::open(const std::string& file) {
  // A process starts its trace afresh; a later core of the same process (a
  // new session of a server) continues it after its own start record.
  static std::mutex guard;
  static std::set<std::string> begun;
  {
    std::lock_guard<std::mutex> lock(guard);
    // The insertion reports true only the first time the process sees this name, so the first
    // opening truncates and later ones append. Opening under the same lock keeps a second core
    // from appending before the truncation has happened.
    out.open(file, begun.insert(file).second ? LineFile::Mode::truncate : LineFile::Mode::append);
  }
  if (!out.isOpen()) recordLostOutput("the trace " + file, out.error());
}

void FusionTrace::write(const std::string& record) {
  if (out.writeLine(record)) return;
  // Closing the file makes on() false, so the loss is recorded once and later frames skip building
  // their records.
  recordLostOutput("the trace " + out.name(), out.error());
  out.close();
}

void FusionTrace::start(const BBox& initial) {
  if (!on()) return;
  // Frames after this record count from 1, and unusable frames take a number too.
  frames = 0;
  std::ostringstream line;
  line << "{\"frame\":0,\"kind\":\"start\",\"output\":";
  region(line, initial);
  presenceFields(line, {true, 1.0});
  write(line.str() + "}");
}

void FusionTrace::unusable(const BBox& output) {
  if (!on()) return;
  std::ostringstream line;
  line << "{\"frame\":" << ++frames << ",\"kind\":\"unusable\",\"output\":";
  region(line, output);
  presenceFields(line, Presence{});
  write(line.str() + "}");
}

void FusionTrace::frame(const std::vector<BBox>& regions, const std::vector<double>& observations,
                        const TrackerModel& model, const FrameDecision& decision, const BBox& fused,
                        const BBox& output, const Presence& presence) {
  if (!on()) return;
  // Only a used detection makes a detection frame; a skipped one is recorded as tracking, with its
  // detection_use telling the difference.
  const bool detectionFrame = decision.detection == FrameDecision::Detection::used;
  std::ostringstream line;
  line << "{\"frame\":" << ++frames << ",\"kind\":\"" << (detectionFrame ? "detection" : "tracking")
       << "\",\"detection\":";
  // The regions must hold four entries, the detection and then the three trackers; null ones are
  // written as null and keep their place.
  region(line, regions[0]);
  line << ",\"detection_use\":\"" << detectionUse(decision.detection) << "\",\"trackers\":[";
  for (int k = 1; k <= numTrackers; ++k) {
    if (k > 1) line << ',';
    region(line, regions[k]);
  }
  line << "],\"observations\":";
  list(line, observations);
  line << ",\"likelihoods\":";
  list(line, model.stateLikelihoods());
  line << ",\"posterior\":";
  list(line, model.statePosteriors());
  line << ",\"marginals\":";
  list(line, model.marginals());
  line << ",\"state\":";
  trackerFlags(line, model.mostProbablePattern());
  // The same decision.trackers is written as verified here and as output_trackers below, since its
  // meaning depends on the kind of frame. The transitions and densities go only into detection
  // records.
  if (detectionFrame) {
    line << ",\"verified\":";
    trackerFlags(line, decision.trackers);
    line << ",\"output_from\":\"detection\",\"transitions\":[";
    const cv::Mat& transitions = model.transitions();
    for (int i = 0; i < transitions.rows; ++i) {
      if (i) line << ',';
      // Reading rows through a double pointer requires the model's transitions to be a
      // single-channel matrix of doubles; another element type would give wrong numbers.
      const double* row = transitions.ptr<double>(i);
      list(line, std::vector<double>(row, row + transitions.cols));
    }
    line << "],\"beta\":[";
    const std::vector<std::pair<double, double>> densities = model.densityParameters();
    for (size_t i = 0; i < densities.size(); ++i) {
      if (i) line << ',';
      list(line, std::vector<double>{densities[i].first, densities[i].second});
    }
    line << ']';
  } else {
    line << ",\"output_from\":\"" << trackingSource(model, decision, sameCorners(fused, output))
         << "\",\"output_trackers\":";
    trackerFlags(line, decision.trackers);
  }
  line << ",\"output\":";
  region(line, output);
  presenceFields(line, presence);
  write(line.str() + "}");
}
