// images.txt as the exchange reads it, through the whole driver loop with a
// stand-in tracker. The paths are taken as written; the input may only name
// files of the scratch folder the target works in, which holds frames of
// several kinds (two sizes, grey, cut short, not an image, a folder), so that
// it never reads anything else of the machine. However the list looks, the
// result holds one line per frame of the list, and at least the initial
// region. Every third input runs under a file-size limit that the input picks:
// the result then holds whole lines only, and fewer than the frames exactly
// when the run says it stopped on its output.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "base/exchange_runner.h"
#include "base/vot.h"
#include "support/shifting_tracker.h"

namespace {

void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

size_t linesOf(const std::string& name) {
  std::ifstream in(name);
  size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char scratch[] = "/tmp/images-list-fuzz-XXXXXX";
  if (!mkdtemp(scratch) || chdir(scratch) != 0) std::abort();
  cv::Mat frame(24, 32, CV_8UC3);
  cv::randu(frame, 0, 256);
  cv::imwrite("a.png", frame);
  cv::imwrite("b.jpg", frame);
  cv::imwrite("s.png", frame(cv::Rect(0, 0, 16, 12)));
  cv::Mat grey(24, 32, CV_8UC1, cv::Scalar(90));
  cv::imwrite("g.png", grey);
  std::ifstream jpeg("b.jpg", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(jpeg)), std::istreambuf_iterator<char>());
  writeFile("c.jpg", bytes.substr(0, bytes.size() / 2));
  writeFile("t.png", "not an image\n");
  writeFile("region.txt", "4,4,10,8\n");
  mkdir("d", 0755);
  return 0;
}

namespace {

// Holds the file-size limit at `bytes` while it lives (none when 0).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit lower = saved_;
    if (bytes > 0) lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  if (list.find('/') != std::string::npos) return 0;  // only the scratch folder's files
  writeFile("images.txt", list);
  const rlim_t limit = size % 3 == 0 ? 10 + (size * 37) % 300 : 0;
  ShiftingTracker tracker;
  ExchangeEnd end;
  {
    const FileSizeLimit cut(limit);
    VOT vot("region.txt", "images.txt", "output.txt");
    end = runExchange(vot, tracker);
  }
  if (end.signal != 0 || (end.status != 0 && end.status != failedRunStatus)) std::abort();
  // As many frames as lines, a last line without its newline included.
  size_t frames = 0;
  for (char c : list) frames += c == '\n';
  if (!list.empty() && list.back() != '\n') ++frames;
  std::ifstream output("output.txt", std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
  if (!written.empty() && written.back() != '\n') std::abort();
  const size_t lines = linesOf("output.txt");
  if (lines > std::max<size_t>(frames, 1) || (lines < std::max<size_t>(frames, 1)) != (end.status != 0))
    std::abort();
  if (limit == 0 && end.status != 0) std::abort();
  return 0;
}
