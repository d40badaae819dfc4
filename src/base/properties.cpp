#include "base/properties.h"

#include <cctype>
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
bool Properties::readOptional(T& value, cv::FileStorage& fs, const std::string& key) {
  cv::FileNode node = fs.isOpened() ? fs[key] : cv::FileNode();
  if (node.empty()) return false;
  value = nodeValue<T>(node);
  return true;
}

template <typename T>
void Properties::read(T& value, cv::FileStorage& fs, const std::string& key, std::ostream& notes) {
  if (!readOptional(value, fs, key))
    notes << "Parameter \"" << key << "\" not specified in file.\n";
}

template void Properties::read<int>(int&, cv::FileStorage&, const std::string&, std::ostream&);
template void Properties::read<double>(double&, cv::FileStorage&, const std::string&,
                                       std::ostream&);
template bool Properties::readOptional<int>(int&, cv::FileStorage&, const std::string&);
template bool Properties::readOptional<double>(double&, cv::FileStorage&, const std::string&);

void Properties::readKeys(cv::FileStorage& fs, std::ostream& notes) {
  visitKeys([&](const char* key, auto& value) { read(value, fs, key, notes); });
  visitOptionalKeys([&](const char* key, auto& value) { readOptional(value, fs, key); });
}

bool Properties::readableText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  char last = ' ';
  for (char c; in.get(c);) {
    if (c == '\0') return false;
    if (!std::isspace(static_cast<unsigned char>(c))) last = c;
  }
  return last != '=';
}

bool Properties::holdsKeys(const cv::FileStorage& fs) {
  const cv::FileNode top = fs.root();
  return top.isMap() || top.isNone();
}

Properties::Properties(const std::string& file, std::ostream& notes) {
  cv::FileStorage fs;
  bool parsed = true;
  try {
    // A file that cannot be opened reads as an empty one; asking OpenCV first
    // would only add its own complaint to the output.
    if (std::ifstream(file).good()) {
      parsed = readableText(file);
      if (parsed) fs.open(file, cv::FileStorage::READ);
    }
    parsed = parsed && (!fs.isOpened() || holdsKeys(fs));
  } catch (const std::exception&) {
    // OpenCV's errors, and the standard ones its parser lets through.
    parsed = false;
  }
  if (!parsed) {
    std::cerr << "Error parsing configuration file " << file << "! Keeping the defaults."
              << std::endl;
    fs = cv::FileStorage();
  }
  readKeys(fs, notes);
  fs.release();
}
