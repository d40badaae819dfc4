/*
 * Searches the sequences folder for a real image to benchmark on; a folder that cannot be opened
 * or an image that does not load leads to an empty result, not an exception.
 */
#include "sequence_frames.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include <opencv2/imgcodecs.hpp>

cv::Mat firstSequenceFrame(int imreadFlags, cv::Size size) {
  std::error_code error;
  std::vector<std::filesystem::path> sequences;
  for (const auto& entry : std::filesystem::directory_iterator(TRACKER_SEQUENCES_DIR, error)) {
    if (entry.is_directory(error)) sequences.push_back(entry.path());
  }
  // Directory iteration has no fixed order, so sorting makes repeated runs pick the same frame.
  std::sort(sequences.begin(), sequences.end());
  for (const std::filesystem::path& sequence : sequences) {
    const cv::Mat frame = cv::imread((sequence / "color" / "00000001.jpg").string(), imreadFlags);
    if (!frame.empty() && (size.empty() || frame.size() == size)) return frame;
  }
  return cv::Mat();
}
