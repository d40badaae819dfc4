#pragma once

#include <iostream>
#include <string>

#include <opencv2/core.hpp>

#include "base/profiles.h"

// The configuration record: parameters of the flock of trackers, of the
// model's re-estimation and of the detector. Members are named after their
// file keys; their built-in values are the system as designed (the profile
// "specified").
struct Properties {
  int fot_klt_winSize = 9;
  int fot_klt_maxLevel = 5;
  int fot_klt_count = 20;
  double fot_klt_eps = 0.03;
  int fot_ransac_transformationType = 1;
  int fot_ransac_maxIter = 1000;
  double fot_ransac_thrSquare = 1.0;
  double fot_ransac_prob = 0.99;
  double fot_markovThr = 0.5;
  double fot_nhThr = 0.17;
  double fot_nhSimilarityThrSquared = 2.0;
  int fot_predictorType = 22;
  int fot_templateSize = 20;
  int fot_confidenceMeasure = 0;
  int fot_numberOfLocalTrackers = 100;
  int hmm_learningWin = 100;
  int hmm_baumWelshNumIter = 3;

  // Optional keys: a file without them keeps their defaults silently, so that
  // older files give the same log.
  // The detector's features are computed on frames scaled down to this longer
  // side when they are larger; 0 keeps every frame at full resolution.
  int detector_workingSide = 0;
  // Frames after the first describe at most this many Hessian keypoints, the
  // strongest; 0 describes them all.
  int detector_maxKeypoints = 0;
  // 1: the SIFT rows are matched to their exact nearest model and background
  // rows instead of those that k-d trees find; 0 uses the trees.
  int detector_exactMatching = 0;
  // Above 0: frames after the first search the detector's features only in
  // the window of this many times the last output's size around it, except
  // every detector_fullSearchPeriod-th frame and after a frame where the
  // object was not present; 0 always searches the whole frame.
  double detector_searchSides = 0.0;
  int detector_fullSearchPeriod = 0;
  // The least probability that re-estimation leaves a possible transition;
  // 0 takes every re-estimated probability as it comes.
  double hmm_minTransition = 0.0;
  // 1: a detection that agrees with no tracker still re-positions them all, but
  // the model re-estimates nothing on it; 0 re-estimates on every detection.
  int hmm_skipAllWrongAnchors = 0;
  // Which model weighs the trackers: 0 the designed one, 1 the one that
  // learns its observation densities from the frames detections label.
  int hmm_model = 0;
  // The output of a frame without a used detection when the model holds every
  // tracker wrong: 0 the trackers that agree with another, else the most
  // probable one; 1 the most probable tracker.
  int fusion_outputRule = 0;
  // 0: a detection is used unless the model's last verdict contradicts it;
  // 1: one that agrees with no tracker must show appearance scores above the
  // trackers' held correct, and then teaches the appearance model nothing.
  int fusion_detectionRule = 0;
  // 0: every tracker is moved onto a used detection; 1: the filter and the
  // colour tracker stay where they agree with it, and a colour tracker that
  // does not is moved but keeps its colour model.
  int fusion_repositioning = 0;
  // 1: between detections, trackers the model holds wrong while it holds
  // another correct are moved onto the fused region.
  int fusion_correctTrackers = 0;

  // The profile the values started from: a file's `profile` key names it.
  std::string profile = kSpecifiedProfile;

  Properties() = default;
  // The built-in values with the profile's over them.
  static Properties ofProfile(const Profile& profile);
  // The default profile first, then every key found at the top level of an
  // OpenCV file-storage document (XML or YAML). A file that cannot be opened,
  // parsed or used keeps the defaults. Keys the file does not give are noted
  // on `notes`.
  explicit Properties(const std::string& file, std::ostream& notes = std::cout);

  // One member by its file key, as a file gives it: integer members take the
  // nearest integer. Returns why the value cannot be set, or "" once it is.
  std::string set(const std::string& key, double value);
  // The member of that key as a double; false for an unknown key.
  bool get(const std::string& key, double& value) const;

  // Reads every key of the record from `fs` over the current values: first
  // the profile, whose values then replace the current ones, then the keys in
  // the order of visitKeys, then the optional keys. Returns why the document
  // cannot be used (an unknown profile), or "".
  std::string readKeys(cv::FileStorage& fs, std::ostream& notes);

  // How reading a settings document went.
  enum class FileRead { read, unopened, unparsable, refused };
  // Reads every key of the existing document `file` over the current values,
  // as readKeys does, when OpenCV opens it as a map of keys (`read`); else the
  // values stay as they were and `why` says why it is `unparsable` or why its
  // values are `refused`. OpenCV's reader runs in a child process: it can
  // crash or loop for ever on a malformed document, and that must only make
  // the document unparsable.
  FileRead readFile(const std::string& file, std::ostream& notes, std::string* why = nullptr);

  // Calls visit(key, member) for every member but the optional ones, in the
  // order of the file keys.
  template <typename Visit>
  void visitKeys(Visit&& visit) {
    visit("fot_klt_winSize", fot_klt_winSize);
    visit("fot_klt_maxLevel", fot_klt_maxLevel);
    visit("fot_klt_count", fot_klt_count);
    visit("fot_klt_eps", fot_klt_eps);
    visit("fot_ransac_transformationType", fot_ransac_transformationType);
    visit("fot_ransac_maxIter", fot_ransac_maxIter);
    visit("fot_ransac_thrSquare", fot_ransac_thrSquare);
    visit("fot_ransac_prob", fot_ransac_prob);
    visit("fot_markovThr", fot_markovThr);
    visit("fot_nhThr", fot_nhThr);
    visit("fot_nhSimilarityThrSquared", fot_nhSimilarityThrSquared);
    visit("fot_predictorType", fot_predictorType);
    visit("fot_templateSize", fot_templateSize);
    visit("fot_confidenceMeasure", fot_confidenceMeasure);
    visit("fot_numberOfLocalTrackers", fot_numberOfLocalTrackers);
    visit("hmm_learningWin", hmm_learningWin);
    visit("hmm_baumWelshNumIter", hmm_baumWelshNumIter);
  }

  // Calls visit(key, member) for every optional member.
  template <typename Visit>
  void visitOptionalKeys(Visit&& visit) {
    visit("detector_workingSide", detector_workingSide);
    visit("detector_maxKeypoints", detector_maxKeypoints);
    visit("detector_exactMatching", detector_exactMatching);
    visit("detector_searchSides", detector_searchSides);
    visit("detector_fullSearchPeriod", detector_fullSearchPeriod);
    visit("hmm_minTransition", hmm_minTransition);
    visit("hmm_skipAllWrongAnchors", hmm_skipAllWrongAnchors);
    visit("hmm_model", hmm_model);
    visit("fusion_outputRule", fusion_outputRule);
    visit("fusion_detectionRule", fusion_detectionRule);
    visit("fusion_repositioning", fusion_repositioning);
    visit("fusion_correctTrackers", fusion_correctTrackers);
  }

  // Every member, the optional ones last.
  template <typename Visit>
  void visitAllKeys(Visit&& visit) {
    visitKeys(visit);
    visitOptionalKeys(visit);
  }

  template <typename T>
  static void read(T& value, cv::FileStorage& fs, const std::string& key,
                   std::ostream& notes = std::cout);
  // As read, but an absent key is no news: returns whether it was there.
  template <typename T>
  static bool readOptional(T& value, cv::FileStorage& fs, const std::string& key);

 private:
  // The file's `profile` key, when it has one, as readKeys reads it.
  std::string readProfile(cv::FileStorage& fs);
  // readFile's work, done in the child: a tag and the values or the reason.
  std::string readInThisProcess(const std::string& file) const;
};
