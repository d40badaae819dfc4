#pragma once

#include "base/properties.h"
#include "fusion/fusion_rules.h"

// The rules a core decides by, chosen once from the settings when it starts.
struct FusionRules {
  DetectionRule useDetection = verdictDetectionUse;
  MovesRule movesOnDetection = followingMoves;
  OutputRule fuse = verdictOutput;
  // Whether trackers held wrong are moved onto the fused region between
  // detections.
  bool correctBetweenDetections = false;
};

FusionRules fusionRulesFor(const Properties& properties);
