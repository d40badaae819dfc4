#pragma once

#include <vector>

#include "fusion/fusion_rules.h"

// The fusion's decisions where they follow the model's evidence rather than
// its most probable state alone; they go with the learning model, whose
// marginal probabilities carry that evidence.

// The trackers of the most probable state; when it holds every tracker wrong,
// the tracker that the model finds most probably correct, as agreement alone
// says nothing of whether two trackers are on the object or on the same
// background.
FusedRegion fuseOnEvidence(const TrackingEvidence& evidence);

// A detection that agrees with some tracker is used. One that agrees with none
// must show its own support: its template and colour scores above those of
// every tracker the model holds more likely correct than not, or, with none
// held so, their sum above every tracker's. It then moves the trackers but
// teaches the appearance model nothing.
DetectionUse supportedDetectionUse(const DetectionEvidence& evidence);

// The trackers that agree with the detection stay as they are (the detection's
// region is on average less precise than theirs); the flock still adjusts its
// local trackers. A colour tracker that disagrees is moved onto the detection
// but keeps its colour model, which a detection of the wrong size or object
// would spoil.
DetectionMoves keepingMoves(const bool agrees[3]);

// The trackers to move onto the fused region between detections: those the
// model holds wrong (probability below `wrongBelow`) while it holds another
// correct (above `correctAbove`).
std::vector<bool> trackersToCorrect(const std::vector<double>& marginals, double wrongBelow,
                                    double correctAbove);
