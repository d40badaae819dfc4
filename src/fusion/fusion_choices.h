#pragma once

#include "base/properties.h"
#include "fusion/fusion_rules.h"
#include "fusion/presence.h"

// The rules a core decides by, chosen once from the settings when it starts.
struct FusionRules {
  DetectionRule useDetection = verdictDetectionUse;
  MovesRule movesOnDetection = followingMoves;
  OutputRule fuse = verdictOutput;
  // Whether trackers held wrong are moved onto the fused region between
  // detections.
  bool correctBetweenDetections = false;
  // Above 0: a tracker that overlaps a used detection by more than this
  // without agreeing with it may be on the object all the same (the
  // detection's region is the less precise), so its verification is doubted.
  double doubtfulOverlap = 0;
  // How sure of its output each model's probabilities make the fusion.
  ConfidenceCalibration confidence = designedModelCalibration();
};

FusionRules fusionRulesFor(const Properties& properties);
