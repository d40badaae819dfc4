/*
 * Opens an input path as a stream of frames, handed out one at a time. openFrameSource tries a
 * folder first, then an existing file, which it reads as a video, and takes the path as a glob
 * pattern only when nothing of that name exists. Folder and pattern both end in a sorted list of
 * paths, read one image per call. A failure returns null with the reason in `error`; on success
 * `error` is left alone.
 */
#include "video/frame_source.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include <opencv2/videoio.hpp>

#include "base/backend_messages.h"
#include "base/image_file.h"
#include "base/run_files.h"
#include "base/text_input.h"

namespace fs = std::filesystem;

namespace {

// Reads after a failed one before the video counts as ended; a frame that
// fails and is followed by a good one could not be decoded.
constexpr int maxFailedReads = 8;

class VideoFile : public FrameSource {
 public:
  explicit VideoFile(const std::string& path) : capture_(path, cv::CAP_FFMPEG), claim_(path) {}
  bool opened() const { return capture_.isOpened(); }

  bool next(cv::Mat& image) override {
    // Empty frames still owed go out before ahead_, which comes after them in the video.
    if (undecodable_ > 0) {
      --undecodable_;
      image = cv::Mat();
      return true;
    }
    if (!ahead_.empty()) {
      image = std::move(ahead_);
      ahead_ = cv::Mat();
      return true;
    }
    // Two failed reads and then a good one leave `failed` at 2: this call returns an empty image,
    // undecodable_ holds 1 for the next call, and the one after returns the good frame from
    // ahead_. So each lost frame keeps its place in the count. After eight failures in a row the
    // video ends, and those reads are not reported as frames.
    for (int failed = 0; failed < maxFailedReads; ++failed) {
      cv::Mat frame;
      if (!capture_.read(frame) || frame.empty()) continue;
      if (failed == 0) {
        image = std::move(frame);
        return true;
      }
      ahead_ = std::move(frame);
      undecodable_ = failed - 1;
      image = cv::Mat();
      return true;
    }
    return false;
  }
  int count() const override {
    return std::max(0, int(capture_.get(cv::CAP_PROP_FRAME_COUNT)));
  }
  // 0.0 stands first so that std::max also turns a NaN into 0.
  double fps() const override { return std::max(0.0, capture_.get(cv::CAP_PROP_FPS)); }

 private:
  mutable cv::VideoCapture capture_;
  RunFileClaim claim_;
  cv::Mat ahead_;
  int undecodable_ = 0;
};

class ImageFiles : public FrameSource {
 public:
  explicit ImageFiles(std::vector<std::string> paths) : paths_(std::move(paths)) {
    for (const std::string& path : paths_) claims_.emplace_back(path);
  }
  bool next(cv::Mat& image) override {
    if (index_ == paths_.size()) return false;
    image = readImageFile(paths_[index_++]);
    return true;
  }
  int count() const override { return int(paths_.size()); }
  double fps() const override { return 0; }

 private:
  std::vector<std::string> paths_;
  std::vector<RunFileClaim> claims_;
  size_t index_ = 0;
};

bool imageName(const fs::path& path) {
  std::string extension = path.extension().string();
  // Lower case lets "A.JPG" match; tolower needs an unsigned char, as other negative values are
  // undefined.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* known : {".jpg", ".jpeg", ".png", ".bmp", ".tif", ".tiff", ".webp", ".ppm",
                            ".pgm", ".pnm"})
    if (extension == known) return true;
  return false;
}

std::vector<std::string> folderImages(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored))
    if (entry.is_regular_file(ignored) && imageName(entry.path()))
      paths.push_back(entry.path().string());
  // The directory gives no fixed order. Names compare as text, so "10.png" comes before "2.png"
  // unless numbers are padded.
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<std::string> globMatches(const std::string& pattern) {
  std::vector<std::string> paths;
  glob_t found{};
  if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
    paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  globfree(&found);
  // glob sorts by the locale; this gives the byte order that folders get.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

std::unique_ptr<FrameSource> openFrameSource(const std::string& input, std::string& error) {
  std::error_code ignored;
  if (fs::is_directory(input, ignored)) {
    std::vector<std::string> paths = folderImages(input);
    if (paths.empty()) error = "no image files in the folder " + input;
    return paths.empty() ? nullptr : std::make_unique<ImageFiles>(std::move(paths));
  }
  // Existence is tested before the wildcards, so a file really named "clip[1].mp4" opens as
  // itself.
  if (!fs::exists(input, ignored)) {
    if (input.find_first_of("*?[") != std::string::npos) {
      std::vector<std::string> paths = globMatches(input);
      if (paths.empty()) error = "no file matches " + input;
      return paths.empty() ? nullptr : std::make_unique<ImageFiles>(std::move(paths));
    }
    error = "no such file: " + input;
    return nullptr;
  }
  // A device (a terminal, /dev/zero) would be read for ever.
  if (std::string why; !readableAsFile(input, why)) {
    error = "cannot read " + input + ": " + why;
    return nullptr;
  }
  quietBackends();
  auto video = std::make_unique<VideoFile>(input);
  if (!video->opened()) {
    error = "cannot read " + input + " as a video";
    return nullptr;
  }
  return video;
}
