#pragma once

#include <sys/types.h>

#include <string>

// A text file that a run writes one whole line at a time: the result file,
// the regions of a video, a trace. Every write is checked. When one fails or
// is cut short (a full disk, the file-size limit of `ulimit -f`), the file is
// cut back to its last whole line and nothing more goes into it, so that
// whoever reads it never finds half a line. A line that would cross the
// file-size limit is not begun, which also keeps SIGXFSZ from ending the
// program in the middle of one.
class LineFile {
 public:
  enum class Mode { truncate, append };
  // How bytes reach the descriptor: write(2), or a stand-in that tests cut short.
  using Write = ssize_t (*)(int descriptor, const void* bytes, size_t count);

  explicit LineFile(Write write = nullptr);
  ~LineFile();
  LineFile(const LineFile&) = delete;
  LineFile& operator=(const LineFile&) = delete;

  // Creates or empties `path` (or appends to it); false, with why in error(),
  // when it cannot be opened for writing or is a file the run already reads
  // or writes under another name (see run_files.h).
  bool open(const std::string& path, Mode mode = Mode::truncate);
  // Writes to a descriptor that is already open (standard output), which the
  // file then owns; `name` is what messages call it.
  void adopt(int descriptor, const std::string& name);
  bool isOpen() const { return descriptor_ >= 0; }

  // The line and its end. False when they are not in the file, with why in
  // error(); every later write is then false at once.
  bool writeLine(const std::string& line);
  // False when closing reports a failure of writes before it.
  bool close();

  const std::string& name() const { return name_; }
  const std::string& error() const { return error_; }

 private:
  bool fail(int error);
  // Whether `bytes` more bytes fit under the file-size limit.
  bool fitsLimit(size_t bytes) const;

  Write write_;
  int descriptor_ = -1;
  bool regular_ = false;
  bool failed_ = false;
  std::string name_, error_;
};

// For programs whose every file is checked as it is written (LineFile, a video
// read back once written): a write beyond the file-size limit then fails
// (EFBIG) instead of ending the program by SIGXFSZ, so that the program can
// say which output was cut short.
void failWritesBeyondFileSizeLimit();
