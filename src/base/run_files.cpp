/*
 * Keeps one table per process of the files in use, identified by device and inode, so that links
 * and other spellings of a path are recognised. A RunFileClaim enters its file when built and
 * removes it when released, and claimedAs searches the entries. The table is only touched under
 * its mutex; the file system is asked before the lock is taken.
 */
#include "base/run_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace fusiontracker::detail {
namespace {

struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
};

// stat follows symbolic links, so a link gives the identity of its target.
std::optional<FileIdentity> identity(const std::string& path, bool regularOnly) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || (regularOnly && !S_ISREG(status.st_mode)))
    return std::nullopt;
  return FileIdentity{status.st_dev, status.st_ino};
}

struct Claims {
  std::mutex guard;
  // Ids are counted up before use and start at 1, because 0 marks a claim that holds nothing.
  long lastId = 0;
  std::map<long, std::pair<FileIdentity, std::string>> files;
};

Claims& claims() {
  static Claims instance;
  return instance;
}

}  // namespace

RunFileClaim::RunFileClaim(const std::string& path) {
  const std::optional<FileIdentity> file = identity(path, true);
  if (!file) return;
  Claims& c = claims();
  std::lock_guard<std::mutex> lock(c.guard);
  id_ = ++c.lastId;
  // Keyed by id, not by file: a file claimed twice has two entries, and releasing one leaves the
  // other in force.
  c.files.emplace(id_, std::make_pair(*file, path));
}

RunFileClaim::~RunFileClaim() { release(); }

// Leaves 0 in the source, so its destructor does not erase the entry that has moved here.
RunFileClaim::RunFileClaim(RunFileClaim&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

RunFileClaim& RunFileClaim::operator=(RunFileClaim&& other) noexcept {
  if (this != &other) {
    // The entry held so far must go first; once its id is overwritten nothing could remove it.
    release();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void RunFileClaim::release() {
  if (id_ == 0) return;
  Claims& c = claims();
  std::lock_guard<std::mutex> lock(c.guard);
  c.files.erase(id_);
  id_ = 0;
}

std::string claimedAs(const std::string& path) {
  const std::optional<FileIdentity> file = identity(path, true);
  if (!file) return "";
  Claims& c = claims();
  std::lock_guard<std::mutex> lock(c.guard);
  // Ids ascend, so the oldest claim on the file supplies the name.
  for (const auto& [id, claimed] : c.files)
    if (claimed.first == *file) return claimed.second;
  return "";
}

bool sameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> first = identity(a, false), second = identity(b, false);
  if (first && second) return *first == *second;
  if (first || second) return false;
  namespace fs = std::filesystem;
  std::error_code ignored;
  // Neither path could be examined, so the places are compared: without links, out/../a.txt and
  // a.txt match before a.txt exists.
  return fs::weakly_canonical(fs::absolute(a, ignored), ignored) ==
         fs::weakly_canonical(fs::absolute(b, ignored), ignored);
}

}  // namespace fusiontracker::detail
