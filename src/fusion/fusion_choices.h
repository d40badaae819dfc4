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
  // How sure of its output each model's probabilities make the fusion.
  ConfidenceCalibration confidence = designedModelCalibration();
};

FusionRules fusionRulesFor(const Properties& properties);
