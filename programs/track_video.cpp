// Tracks one object through a video file (or an image folder or glob) from a
// box on its first frame: one region line per frame, optionally an annotated
// H.264 video of the run.
//   track-video INPUT --box x,y,w,h [--output FILE] [--format lines|csv]
//               [--annotated VIDEO] [--start N] [--frames N] [--profile NAME] [--config FILE]
//               [--verbose]
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include <opencv2/imgproc.hpp>

#include <fusiontracker/tracker.h>

#include "driver/driver_tracker.h"
#include "base/commentary.h"
#include "base/error_text.h"
#include "base/line_file.h"
#include "base/lost_output.h"
#include "base/region_limits.h"
#include "base/run_files.h"
#include "base/sequence_run.h"
#include "base/stop_signals.h"
#include "base/vot.h"
#include "cli/profile_option.h"
#include "cli/track_video_options.h"
#include "cli/usage.h"
#include "drawing/track_drawing.h"
#include "drawing/video_writer.h"
#include "video/frame_source.h"
#include "video/progress.h"

namespace {

constexpr const char* kUsage =
    "usage: track-video INPUT --box x,y,w,h [--output FILE] [--format lines|csv]\n"
    "                   [--annotated VIDEO] [--start N] [--frames N] [--profile NAME]\n"
    "                   [--config FILE] [--verbose]\n"
    "Tracks the object in the box through INPUT: a video file, a folder of images or a quoted\n"
    "glob pattern of images (both in name order).\n"
    "  --box x,y,w,h      the object on the first frame (or its corners x1,y1,...,x4,y4)\n"
    "  --output FILE      the regions, one line per frame (default: standard output)\n"
    "  --format csv       lines of frame number, corners, milliseconds per frame, presence (1\n"
    "                     or 0) and confidence instead of the file exchange's eight numbers\n"
    "  --annotated VIDEO  an H.264 video of the frames with the region, the frame number and\n"
    "                     the speed\n"
    "  --start N          the box is on frame N of INPUT (1 = the first, the default)\n"
    "  --frames N         track N frames at most\n"
    "  --profile NAME     the tracker's settings of a named profile: default (the best measured,\n"
    "                     also without this option) or specified (the system as designed)\n"
    "  --config FILE      tracker settings (OpenCV file storage, XML or YAML) over the profile's\n"
    "  --verbose          the fusion's commentary on standard error\n";

constexpr double fallbackFps = 25.0;
const cv::Scalar regionColour(0, 200, 255);

int fail(const std::string& message, int status = 1) {
  std::cerr << "track-video: " << message << std::endl;
  return status;
}

Polygon corners(const VOTPolygon& p) { return {{p.x1, p.y1}, {p.x2, p.y2}, {p.x3, p.y3}, {p.x4, p.y4}}; }

// Why the annotated video cannot go to `path`, empty when it can: it must
// destroy no input, be no second name of the regions' file, and be a regular
// file, into which FFmpeg seeks back to write the video's index.
std::string videoTargetProblem(const std::string& path, const std::string& regions) {
  if (const std::string input = claimedAs(path); !input.empty())
    return input == path ? "it is an input of the run" : "it is " + input + ", an input of the run";
  if (!regions.empty() && sameFile(path, regions)) return "it is the file of the regions";
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return "it is no regular file";
  return "";
}

// Tracks INPUT once its options are good; the program's exit status.
int trackVideo(const TrackVideoOptions& o) {
  VOTPolygon initial;
  if (!parseRegionLine(o.box, initial))
    return fail("the box \"" + o.box + "\" is neither x,y,w,h nor four corners x1,y1,...,x4,y4");
  // An output of the tracker's own (its trace) that cannot be written stops the run.
  const LostOutputWatch lost;
  failWritesBeyondFileSizeLimit();  // the video's too, which FFmpeg writes
  // Standard output is for the regions; the commentary never goes there.
  const int standardOutput = moveCommentaryAside(!o.verbose);
  const RunFileClaim settings(o.config);
  // A bad profile or a settings file that cannot be used is refused with
  // tracker's status 2.
  fusiontracker::Config config;
  try {
    if (!o.profile.empty()) config = fusiontracker::Config::forProfile(o.profile);
  } catch (const fusiontracker::Error& e) {
    return fail(e.what(), 2);
  }
  try {
    if (!o.config.empty()) config = fusiontracker::Config::fromFile(o.config, config, &std::cout);
  } catch (const fusiontracker::Error& e) {
    return fail(e.what(), 2);
  }
  if (!o.profile.empty() && config.profile() != o.profile)
    return fail(profileContradiction(o.profile, o.config, config.profile()), 2);

  // Everything is checked before the first frame is tracked.
  std::string error;
  std::unique_ptr<FrameSource> source = openFrameSource(o.input, error);
  if (!source) return fail(error);
  cv::Mat image;
  for (int k = 1; k <= o.start; ++k) {
    if (!source->next(image))
      return fail(o.input + (k == 1 ? " has no frames" : " has only " + std::to_string(k - 1) + " frames"));
  }
  if (image.empty())
    return fail("frame " + std::to_string(o.start) + " of " + o.input + " cannot be decoded");
  BBox box = votpolygon2bbox(initial);
  const cv::Size frameSize = image.size();
  if (!regionTrackable(box, frameSize))
    return fail("the box " + o.box + " covers no pixel of the " + std::to_string(frameSize.width) +
                "x" + std::to_string(frameSize.height) + " frame, or is far larger than it");
  if (!o.annotated.empty())
    if (const std::string why = videoTargetProblem(o.annotated, o.output); !why.empty())
      return fail("cannot write the video " + o.annotated + ": " + why);
  LineFile regions;
  if (!o.output.empty() && !regions.open(o.output))
    return fail("cannot write the regions to " + o.output + ": " + regions.error());
  if (o.output.empty()) {
    if (standardOutput < 0) return fail("cannot write the regions to standard output: it is closed");
    regions.adopt(standardOutput, "standard output");
  }
  const RunFileClaim regionsClaim(o.output);
  cv::VideoWriter annotated;
  const double fps = source->fps() > 0 ? source->fps() : fallbackFps;
  if (!o.annotated.empty() && !openVideo(annotated, o.annotated, fps, evenSized(image).size(), error))
    return fail("cannot write the video " + o.annotated + ": " + error);

  DriverTracker tracker(config, o.verbose ? &std::cout : nullptr);
  SequenceRun run(tracker, box);
  Track track{"fusion tracker", regionColour, std::vector<std::optional<Polygon>>(o.start - 1)};
  const int available = source->count() > 0 ? std::max(1, source->count() - o.start + 1) : 0;
  const int total = o.frames > 0 && (available == 0 || o.frames < available) ? o.frames : available;
  const bool progress = isatty(STDERR_FILENO) && !o.verbose;
  // Why the run stopped short of its frames, when an output could not be written.
  std::string lostOutput;
  const auto regionsLost = [&] {
    return "cannot write the regions to " + regions.name() + ": " + regions.error();
  };
  if (o.csv && !regions.writeLine("frame,x1,y1,x2,y2,x3,y3,x4,y4,milliseconds,present,confidence"))
    lostOutput = regionsLost();

  using Clock = std::chrono::steady_clock;
  const Clock::time_point started = Clock::now();
  // Stopped by a signal, the run still closes the regions and the video, so
  // that both hold every frame it finished and the video plays.
  StopOnSignals stop;
  int stoppedBy = 0;
  int done = 0;
  for (; lostOutput.empty() && (o.frames == 0 || done < o.frames); ++done) {
    if ((stoppedBy = stop.requested())) break;
    if (done > 0 && !source->next(image)) break;
    const Clock::time_point before = Clock::now();
    BBox result = run.next(image);
    const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
    // The first line is the box as given, as in the file exchange.
    const VOTPolygon polygon = done == 0 ? initial : bbox2votpolygon(result);
    const int frame = o.start + done;
    std::string line = formatRegionLine(polygon);
    if (o.csv) {
      // The given box is present for sure; a frame the tracker never saw is not.
      const bool present = done == 0 || (run.tracked() && tracker.present());
      const double confidence = done == 0 ? 1.0 : run.tracked() ? tracker.confidence() : 0.0;
      char values[64];
      std::snprintf(values, sizeof(values), "%.3f,%d,%.6g", milliseconds, int(present), confidence);
      line = std::to_string(frame) + "," + line + "," + values;
    }
    if (!regions.writeLine(line)) {
      lostOutput = regionsLost();
      break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (annotated.isOpened()) {
      // The tracker may keep the frame it saw: draw on a copy.
      cv::Mat picture = image.empty() ? cv::Mat(frameSize, CV_8UC3, cv::Scalar::all(0)) : image.clone();
      if (picture.size() != frameSize) cv::resize(picture, picture, frameSize);
      track.regions.push_back(corners(polygon));
      drawFrame(picture, {track}, size_t(frame - 1), 1.0, false);
      char speed[32];
      std::snprintf(speed, sizeof(speed), "%.1f fps", (done + 1) / seconds);
      drawCaption(picture, speed);
      annotated.write(evenSized(picture));
    }
    lostOutput = lost.loss();
    if (progress) std::cerr << "\r" << progressLine(done + 1, total, seconds) << "\033[K" << std::flush;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (progress) std::cerr << "\r\033[K";
  if (!regions.close() && lostOutput.empty()) lostOutput = regionsLost();
  if (!lostOutput.empty()) {
    annotated.release();
    return fail(lostOutput + "; the run stops with the regions of " +
                (done ? std::to_string(done) + (done == 1 ? " frame" : " frames") : "no frame") +
                " written");
  }
  if (annotated.isOpened()) {
    annotated.release();
    // A frame drawn for every line of the regions.
    if (!videoHolds(o.annotated, done))
      return fail("cannot write the video " + o.annotated + ": it does not play back its " +
                  std::to_string(done) + " frames");
  }
  if (stoppedBy) {
    std::cerr << "track-video: stopped by " << signalName(stoppedBy) << " after frame "
              << o.start + done - 1 << "; the regions and the video hold its " << done
              << " frames." << std::endl;
    endBySignal(stoppedBy);
  }
  char summary[160];
  std::snprintf(summary, sizeof(summary), "track-video: %d frames in %.1f s (%.1f fps)", done,
                seconds, seconds > 0 ? done / seconds : 0.0);
  std::cerr << summary << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  TrackVideoOptions options;
  if (const bool help = helpAsked(argc, argv); help || !parseTrackVideoOptions(argc, argv, options))
    return printUsage(kUsage, help);
  // OpenCV's errors run over several lines: each is one of ours.
  try {
    return trackVideo(options);
  } catch (const std::exception& e) {
    return fail(errorText(e));
  }
}
