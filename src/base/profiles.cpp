#include "base/profiles.h"

const char* const kSpecifiedProfile = "specified";
const char* const kDefaultProfile = "default";

const std::vector<Profile>& profiles() {
  static const std::vector<Profile> all = {
      // Each value: the key, the value, and the measurement that chose it.
      {kDefaultProfile,
       {
           // The designed model's densities never leave their priors and its
           // all-wrong state is absorbing; the learning model lifts the shared
           // sequences' pooled mean overlap from 0.467 to 0.523 and the AUC of
           // its marginals from 0.73 to 0.92.
           {"hmm_model", 1},
           // A used detection's region is on average less precise than those
           // of the trackers that agree with it (tiger: 0.58 against 0.63 of
           // overlap with the truth), and its colours spoil the colour
           // tracker's model when it is of another size or object: pooled
           // 0.523 -> 0.565, failures 5 -> 1.
           {"fusion_repositioning", 1},
           // With every tracker held wrong the learning model's marginals
           // carry evidence, not the designed model's leakage of 1e-10: the
           // most probable tracker beats two that agree on the background
           // (tiger 0.481 -> 0.510, pooled 0.565 -> 0.576).
           {"fusion_outputRule", 1},
           // A detection that agrees with no tracker may be another object:
           // it must show its own support, and teaches the appearance model
           // nothing. On the shared sequences it changes no decision (pooled
           // 0.576 -> 0.575, failures 2 -> 4); where the object leaves and
           // returns it lifts the real cases' pooled overlap 0.491 -> 0.505.
           {"fusion_detectionRule", 1},
           // A tracker that overlaps a used detection by 0.2 to 0.5 teaches
           // the densities nothing: it is often on the object (tiger's
           // detections are less precise than its trackers), and learnt as
           // wrong it teaches the wrong densities what the object looks like.
           // Over seeds 1 to 8 tiger 0.479 -> 0.494, the shared pool 0.557 ->
           // 0.564, the other shared sequences unchanged, failures 1.25 ->
           // 1.25, the F-score of the cases that leave 0.690 -> 0.692.
           {"hmm_doubtfulOverlap", 0.2},
           // Frames after the first search the detector's features only near
           // the last output, every tenth frame and every frame after one
           // without the object the whole frame: tiger's processor time 0.63
           // of the whole-frame search's; no shared sequence loses more than
           // 0.006 of mean overlap, failures 4 -> 2, the long-term F-score
           // where the object leaves and returns 0.682 -> 0.704. A window of
           // 3.5 rather than 4 sides: tiger's processor time 0.90 of it, and
           // over seeds 1 to 8 no shared sequence loses more than 0.003,
           // failures 1.50 -> 1.25, the F-score 0.688 -> 0.690.
           {"detector_searchSides", 3.5},
           {"detector_fullSearchPeriod", 10},
           // Frames larger than 1280 pixels a side are scaled down for the
           // detector: no shared sequence is larger, so nothing there moves;
           // 1920 x 1080 frames of ball1 take 0.83 of the time, 3840 x 2160
           // ones 0.62 and 0.78 of the memory.
           {"detector_workingSide", 1280},
           // Frames at least 1920 pixels a side are tracked reduced by a
           // power of two to 960 to 1919, JPEG files decoded so: no shared
           // sequence is that large, so nothing there moves; ball1 scaled to
           // 3840 x 2160 takes 0.57 of the time and 0.27 of the memory, to
           // 1920 x 1080 0.70 and 0.59, its mean overlap 0.785 -> 0.784 and
           // 0.778 -> 0.779.
           {"fusion_trackedSide", 960},
           // The correlation filter's transforms, two channels forward in one
           // and the kernel's channels back as one sum: the same results up
           // to rounding (no shared sequence's output moves), the filter 2.6
           // times faster on tiger's region.
           {"kcf_fewerTransforms", 1},
       }},
      {kSpecifiedProfile, {}},
  };
  return all;
}

const Profile* findProfile(const std::string& name) {
  for (const Profile& profile : profiles())
    if (name == profile.name) return &profile;
  return nullptr;
}

std::string profileNamesText() {
  std::string text;
  for (const Profile& profile : profiles()) text += (text.empty() ? "" : ", ") + std::string(profile.name);
  return text;
}
