#pragma once

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "base/properties.h"

// What the fusion asks of a model of which trackers are correct. States are
// numbered as in the designed model: state s holds the correctness pattern
// numStates - 1 - s (tracker 0 in the highest bit), so state 0 holds every
// tracker correct and the last state every tracker wrong.
class TrackerModel {
 public:
  virtual ~TrackerModel() = default;

  virtual void init(int numTrackers, int obsPerTracker, Properties& properties) = 0;
  // v holds agreement masks on a tracking step (bit k' of v[k] set when
  // trackers k and k' agree) and verification flags on a detection step.
  virtual void processNextFrame(bool detection, std::vector<int> v,
                                std::vector<double> observations) = 0;
  virtual void setCommentary(std::ostream* commentary) = 0;
  // The trackers flagged have been moved onto the fused region between two
  // detections: from the next step on they are as correct as that region.
  virtual void trackersMoved(const std::vector<bool>&) {}
  // The trackers flagged are too near the next detection step's detection to
  // be told wrong, but do not agree with it: a model that learns from the
  // step's verification flags learns nothing of theirs.
  virtual void doubtVerifications(const std::vector<bool>&) {}

  // After a step. The correctness pattern of the most probable state.
  virtual int mostProbablePattern() const = 0;
  // Per tracker, whether the most probable state holds it correct; all true
  // after a detection step, which re-positions every tracker.
  virtual const std::vector<bool>& correctFlags() const = 0;
  // Per tracker, the probability that it is correct, from the step's forward
  // pass (before a detection anchors the step).
  virtual const std::vector<double>& marginals() const = 0;
  // Per state, the observation likelihood (NaN for a state the agreement
  // excludes) and the forward value's share, before a detection anchors it.
  virtual const std::vector<double>& stateLikelihoods() const = 0;
  virtual const std::vector<double>& statePosteriors() const = 0;
  // The newest forward values the next step starts from, not normalised: the
  // filtered ones after a tracking step, the anchored state after a detection.
  virtual cv::Mat belief() const = 0;
  virtual const cv::Mat& transitions() const = 0;
  // The observation densities' parameters, one pair per slot for correct
  // trackers, then one per slot for wrong ones.
  virtual std::vector<std::pair<double, double>> densityParameters() const = 0;
  // Steps taken since init.
  virtual int steps() const = 0;
  virtual int trackerCount() const = 0;
};

// The model that the settings choose.
std::unique_ptr<TrackerModel> makeTrackerModel(const Properties& properties);
