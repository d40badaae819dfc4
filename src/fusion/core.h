#pragma once

#include <iostream>
#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "base/worker_thread.h"
#include "colortracker/colortracker.h"
#include "colortracker/histogram.h"
#include "detector/detector.h"
#include "detector/working_scale.h"
#include "fot/fot_tracker.h"
#include "fusion/fusion_choices.h"
#include "fusion/presence.h"
#include "fusion/trace.h"
#include "hmm/tracker_model.h"
#include "kcf/kcf.h"
#include "base/properties.h"

// The fusion core: owns the three trackers, the detector, the model that
// weighs them and its own appearance model of the object, and turns every
// frame into one region.
class Core {
 public:
  // Every component writes its commentary to `commentary`, one stream for all:
  // its formatting state carries over from line to line.
  explicit Core(std::ostream& commentary = std::cout);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Frames are tracked reduced as the setting fusion_trackedSide says
  // (frame_reduction.h); frames whose longer side exceeds largestTrackedSide
  // otherwise are tracked scaled down to it (area averaging): beyond it every
  // component's time and memory would grow with the frame. The regions that
  // come in and go out are mapped between the two; the commentary and
  // `regions` are in the tracked frame's pixels. `size` is the frame's own
  // size where `image` was read reduced (an empty size: the image's), as in
  // track, which takes frames of the first one's size alone.
  void init(cv::Mat& image, BBox& region, Properties& properties, cv::Size size = cv::Size());
  BBox track(cv::Mat& image, cv::Size size = cv::Size());
  static constexpr int kLargestTrackedSide = 4096;
  int largestTrackedSide = kLargestTrackedSide;
  Histogram extractHist(cv::Mat& colour, BBox& region);

  // Index 0 the detection, then the flock, the filter and the colour tracker.
  std::vector<BBox> regions;
  FoTTracker fot;
  ColorTracker colorTracker;
  KCF_Tracker kcf;
  // Made by init, as the settings choose it.
  std::unique_ptr<TrackerModel> model;
  Detector detector;
  int templateWidth = 0, templateHeight = 0;
  cv::Mat nccTemplate;
  Histogram objectHist;
  // Whether the last tracked frame's answer is a verified detection.
  bool detectionUsed = false;
  // Whether the object is in view on the last tracked frame (see presence.h).
  Presence presence;

 private:
  struct FramePlanes {
    cv::Mat grey, colour;
  };
  // The grey and colour images of `image`, once the flock and the colour
  // tracker have taken it in (init or track).
  FramePlanes planes(const cv::Mat& image) const;
  std::vector<double> observations(FramePlanes& frame);
  BBox detectionFrame(cv::Mat& image, FramePlanes& frame, BBox& detection,
                      std::vector<double>& obs, FrameDecision& decision, DetectionUse use);
  DetectionScores detectionScores(FramePlanes& frame);
  void moveFlock(FramePlanes& frame, BBox& region, DetectionMoves::Flock move);
  void moveFilter(cv::Mat& image, BBox& region, DetectionMoves::Filter move);
  void moveColourTracker(BBox& region, DetectionMoves::Colour move);
  // Between detections: moves the trackers the model holds wrong, while it
  // holds another correct, onto the fused region.
  void correctTrackers(cv::Mat& image, FramePlanes& frame, BBox region);
  void learnAppearance(FramePlanes& frame, BBox& detection);

  FusionRules rules;
  // Returned again whenever a frame cannot be used or the fusion finds nothing.
  BBox lastResult;
  // The frame as it comes in, and as it is tracked.
  cv::Size inputSize;
  WorkingScale inputScale;
  cv::Size frameSize;
  std::ostream* commentary;
  FusionTrace trace;
  // Runs the three trackers beside the detector, frame after frame.
  WorkerThread trackersThread;
};
