#pragma once

#include <limits>

#include <opencv2/core.hpp>

// Whether the object is in view on a frame, and how sure the tracker is that
// its output is on it. A frame that could not be used has neither: the
// default value.
struct Presence {
  bool present = false;
  // A probability that the output is on the object.
  double confidence = 0;
};

// What the rule reads of a frame the fusion used.
struct PresenceEvidence {
  // A verified detection made the output.
  bool detectionUsed = false;
  // The correctness pattern of the model's most probable state (0: every
  // tracker wrong).
  int mostProbablePattern = 0;
  // The model's probability of the all-wrong state; NaN where it has none.
  double allWrongProbability = std::numeric_limits<double>::quiet_NaN();
  // The output covers at least one pixel of the frame.
  bool outputInFrame = false;
};

// The fusion's answer: present when a verified detection was used or the model
// holds at least one tracker correct; confidence 1 with a detection, else the
// model's probability that at least one tracker is correct (0 where the model
// gives none). An output outside the frame is never present, with confidence 0.
Presence framePresence(const PresenceEvidence& evidence);

// One component alone has no model: present with confidence 1 when its output
// covers a pixel of the frame (the detector's only when it detects), else not
// present with 0.
Presence componentPresence(bool outputInFrame);

// The share of the last state (all wrong) in the model's forward values; NaN
// when they do not add up to a positive number.
double allWrongShare(const cv::Mat& belief);
