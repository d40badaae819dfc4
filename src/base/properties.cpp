#include "base/properties.h"

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <type_traits>

namespace {

// A node's value as int or double, with the conversions the configuration
// format defines: reals round to the nearest int, ints widen to double, and a
// node of any other type gives the type's "unusable" marker.
template <typename T>
T nodeValue(const cv::FileNode& node) {
  if (std::is_same<T, int>::value) {
    if (node.isInt()) return T(int(node));
    if (node.isReal()) return T(cvRound(double(node)));
    return T(std::numeric_limits<int>::max());
  }
  if (node.isInt()) return T(double(int(node)));
  if (node.isReal()) return T(double(node));
  return T(1e300);
}

}  // namespace

template <typename T>
void Properties::read(T& value, cv::FileStorage& fs, const std::string& key) {
  cv::FileNode node = fs.isOpened() ? fs[key] : cv::FileNode();
  if (node.empty()) {
    std::cout << "Parameter \"" << key << "\" not specified in file.\n";
    return;
  }
  value = nodeValue<T>(node);
}

template void Properties::read<int>(int&, cv::FileStorage&, const std::string&);
template void Properties::read<double>(double&, cv::FileStorage&, const std::string&);

Properties::Properties(const std::string& file) {
  cv::FileStorage fs;
  try {
    // A file that cannot be opened reads as an empty one; asking OpenCV first
    // would only add its own complaint to the output.
    if (std::ifstream(file).good()) fs.open(file, cv::FileStorage::READ);
  } catch (const cv::Exception&) {
    std::cerr << "Error parsing configuration file " << file << "! Keeping the defaults."
              << std::endl;
    fs = cv::FileStorage();
  }
  read(fot_klt_winSize, fs, "fot_klt_winSize");
  read(fot_klt_maxLevel, fs, "fot_klt_maxLevel");
  read(fot_klt_count, fs, "fot_klt_count");
  read(fot_klt_eps, fs, "fot_klt_eps");
  read(fot_ransac_transformationType, fs, "fot_ransac_transformationType");
  read(fot_ransac_maxIter, fs, "fot_ransac_maxIter");
  read(fot_ransac_thrSquare, fs, "fot_ransac_thrSquare");
  read(fot_ransac_prob, fs, "fot_ransac_prob");
  read(fot_markovThr, fs, "fot_markovThr");
  read(fot_nhThr, fs, "fot_nhThr");
  read(fot_nhSimilarityThrSquared, fs, "fot_nhSimilarityThrSquared");
  read(fot_predictorType, fs, "fot_predictorType");
  read(fot_templateSize, fs, "fot_templateSize");
  read(fot_confidenceMeasure, fs, "fot_confidenceMeasure");
  read(fot_numberOfLocalTrackers, fs, "fot_numberOfLocalTrackers");
  read(hmm_learningWin, fs, "hmm_learningWin");
  read(hmm_baumWelshNumIter, fs, "hmm_baumWelshNumIter");
  fs.release();
}
