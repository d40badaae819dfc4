#include "base/backend_messages.h"

#include <stdlib.h>

#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>

#include <opencv2/core/utils/logger.hpp>

namespace {

// Standard error as it was, but for the notice that OpenCV's readers write on
// a file they cannot decode ("imread_('f.png'): can't read data: OpenCV(4.6.0)
// /path/bitstrm.cpp:110: error: ..." and an empty line), straight to
// std::cerr and past its log level. Lines pass on whole; what is left of a line
// passes on at a flush, as a progress bar's does.
class DecoderNoticeFilter : public std::streambuf {
 public:
  explicit DecoderNoticeFilter(std::streambuf* target) : target_(target) {}

 protected:
  int overflow(int c) override {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    xsputn(&character, 1);
    return c;
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::lock_guard<std::mutex> lock(guard_);
    for (std::streamsize k = 0; k < count; ++k) {
      line_ += text[k];
      if (text[k] == '\n') passLine();
    }
    return count;
  }

  int sync() override {
    std::lock_guard<std::mutex> lock(guard_);
    if (!notice(line_)) {
      target_->sputn(line_.data(), std::streamsize(line_.size()));
      line_.clear();
    }
    return target_->pubsync();
  }

 private:
  static bool notice(const std::string& line) {
    return line.rfind("imread_('", 0) == 0 || line.rfind("imdecode_('", 0) == 0;
  }

  void passLine() {
    const bool dropped = notice(line_) || (afterNotice_ && line_ == "\n");
    afterNotice_ = notice(line_);
    if (!dropped) target_->sputn(line_.data(), std::streamsize(line_.size()));
    line_.clear();
  }

  std::streambuf* target_;
  std::mutex guard_;
  std::string line_;
  bool afterNotice_ = false;
};

}  // namespace

void quietBackends() {
  static std::once_flag once;
  std::call_once(once, [] {
    setenv("OPENCV_FFMPEG_LOGLEVEL", "0", 0);
    if (getenv("OPENCV_LOG_LEVEL")) return;
    cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
    // For the rest of the program, whose last lines at exit pass through it.
    std::cerr.rdbuf(new DecoderNoticeFilter(std::cerr.rdbuf()));
  });
}
