#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "base/bbox.h"

// Process-wide histories of the flock's intermediate values, one element per
// write and key, for inspection in a debugger. Nothing reads them. Recording
// is off unless the environment variable TRACKER_FOT_DEBUG_STORE is set to a
// non-empty value other than "0", so that memory does not grow with the
// sequence; `recording` can also be switched at run time. Flocks of several
// trackers may write at once, on their own threads: every write takes a lock.
struct Storage {
  static std::map<std::string, std::vector<int>> val_int;
  static std::map<std::string, std::vector<double>> val_double;
  static std::map<std::string, std::vector<std::vector<double>>> val_doublevec;
  static std::map<std::string, std::vector<cv::Point2f>> val_point2f;
  static std::map<std::string, BBox> val_bbox;
  static std::map<std::string, cv::Mat> val_mat;
  static std::map<std::string, std::vector<cv::Mat>> val_matvec;
  static std::map<std::string, std::vector<unsigned char>> val_uchar;
  static std::map<std::string, std::vector<cv::Scalar>> val_scalar;
  static std::map<std::string, std::vector<unsigned int>> val_uint;
  static std::map<std::string, std::vector<std::vector<int>>> val_intvec;
  static std::map<std::string, std::vector<std::vector<cv::Point2f>>> val_point2fvec;

  static std::atomic<bool> recording;
  static std::mutex writing;

  // Appends `value` to the history of `key` in `histories` when recording.
  template <typename History, typename Value>
  static void append(std::map<std::string, History>& histories, const std::string& key,
                     const Value& value) {
    if (!recording) return;
    std::lock_guard<std::mutex> lock(writing);
    histories[key].push_back(value);
  }
};
