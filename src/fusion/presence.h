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
  // The model's probability of the all-wrong state; NaN where it has none.
  double allWrongProbability = std::numeric_limits<double>::quiet_NaN();
  // The output covers at least one pixel of the frame.
  bool outputInFrame = false;
};

// How the model's probability that some tracker is correct, p, becomes the
// probability that the output overlaps the object by more than 0.3: a logistic
// of logit(p), and one value for a frame whose verified detection was used.
// Each model has its own, fitted to its frames over the shared sequences and
// the cases made from them and the synthetic ones (tools/eval/model-table).
struct ConfidenceCalibration {
  double intercept = 0;
  double slope = 1;
  double detection = 1;
};

ConfidenceCalibration designedModelCalibration();
ConfidenceCalibration learningModelCalibration();

// The fusion's answer: the calibrated confidence, and present when a verified
// detection was used or the output is more likely on the object than not. An
// output outside the frame is never present, with confidence 0; without a
// probability from the model the confidence is 0.
Presence framePresence(const PresenceEvidence& evidence, const ConfidenceCalibration& calibration);

// One component alone has no model: present with confidence 1 when its output
// covers a pixel of the frame (the detector's only when it detects), else not
// present with 0.
Presence componentPresence(bool outputInFrame);

// The share of the last state (all wrong) in the model's forward values; NaN
// when they do not add up to a positive number.
double allWrongShare(const cv::Mat& belief);
