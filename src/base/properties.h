#pragma once

#include <string>

#include <opencv2/core.hpp>

// The configuration record: parameters of the flock of trackers and of the
// model's re-estimation. Members are named after their file keys.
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

  Properties() = default;
  // Defaults first, then every key found at the top level of an OpenCV
  // file-storage document (XML or YAML). A file that cannot be opened or parsed
  // keeps the defaults.
  explicit Properties(const std::string& file);

  template <typename T>
  static void read(T& value, cv::FileStorage& fs, const std::string& key);
};
