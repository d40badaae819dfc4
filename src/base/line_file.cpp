/*
 * Writes lines to a descriptor and keeps a failure as state: failed_ and its message stay set, and
 * writeLine refuses further lines until open starts afresh. writeLine checks the file-size limit,
 * loops over short writes and cuts back what a failed line left behind.
 */
#include "base/line_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/run_files.h"

LineFile::LineFile(Write write) : write_(write ? write : ::write) {}

LineFile::~LineFile() { close(); }

bool LineFile::open(const std::string& path, Mode mode) {
  close();
  name_ = path;
  failed_ = false;
  error_.clear();
  // This comes before ::open, because O_TRUNC would already have emptied a file that the run
  // reads.
  if (const std::string other = claimedAs(path); !other.empty()) {
    error_ = other == path ? "the run already uses it" : "it is " + other + ", which the run uses";
    failed_ = true;
    return false;
  }
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::append ? O_APPEND : O_TRUNC);
  const int descriptor = ::open(path.c_str(), flags, 0666);
  if (descriptor < 0) return fail(errno);
  adopt(descriptor, path);
  return true;
}

void LineFile::adopt(int descriptor, const std::string& name) {
  descriptor_ = descriptor;
  name_ = name;
  struct stat status {};
  // Only a regular file has its size checked and can be cut back; a pipe or a terminal gets
  // neither.
  regular_ = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

bool LineFile::fail(int error) {
  failed_ = true;
  error_ = std::strerror(error);
  return false;
}

bool LineFile::fitsLimit(size_t bytes) const {
  rlimit limit{};
  struct stat status {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      fstat(descriptor_, &status) != 0)
    return true;
  // With a limit of 1000 and 990 bytes in the file, a line of 10 bytes with its newline fits and
  // one of 11 does not.
  return rlim_t(status.st_size) + bytes <= limit.rlim_cur;
}

bool LineFile::writeLine(const std::string& line) {
  if (failed_ || descriptor_ < 0) return false;
  const std::string text = line + "\n";
  if (regular_ && !fitsLimit(text.size())) return fail(EFBIG);
  for (size_t done = 0; done < text.size();) {
    const ssize_t wrote = write_(descriptor_, text.data() + done, text.size() - done);
    if (wrote > 0) {
      done += size_t(wrote);
      continue;
    }
    if (wrote < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so it is reported as a full disk.
    fail(wrote < 0 ? errno : ENOSPC);
    // The part of the line that went in comes out again.
    struct stat status {};
    // If 4 bytes of a line went into a file of 990, its size is now 994 and the cut restores 990.
    if (done > 0 && !(regular_ && fstat(descriptor_, &status) == 0 &&
                      ftruncate(descriptor_, status.st_size - off_t(done)) == 0))
      error_ += "; its last line is cut short";
    return false;
  }
  return true;
}

bool LineFile::close() {
  if (descriptor_ < 0) return !failed_;
  const bool closed = ::close(descriptor_) == 0;
  descriptor_ = -1;
  // An earlier failure keeps its own message, which names the cause.
  if (!closed && !failed_) fail(errno);
  return !failed_;
}

void failWritesBeyondFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }
