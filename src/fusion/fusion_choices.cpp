/*
 * Turns settings into the core's decision rules: a switch equal to 1 replaces the default, any
 * other value keeps it.
 */
#include "fusion/fusion_choices.h"

#include "fusion/evidence_rules.h"

FusionRules fusionRulesFor(const Properties& properties) {
  FusionRules rules;
  if (properties.fusion_detectionRule == 1) rules.useDetection = supportedDetectionUse;
  if (properties.fusion_repositioning == 1) rules.movesOnDetection = keepingMoves;
  if (properties.fusion_outputRule == 1) rules.fuse = fuseOnEvidence;
  rules.correctBetweenDetections = properties.fusion_correctTrackers == 1;
  rules.doubtfulOverlap = properties.hmm_doubtfulOverlap;
  // Each calibration is fitted to one model's probabilities; paired with the other model it would
  // misstate the confidence.
  if (properties.hmm_model == 1) rules.confidence = learningModelCalibration();
  return rules;
}
