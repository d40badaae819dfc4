#pragma once

#include <string>

#include <fusiontracker/export.h>

// One per process: the shared library holds it and exports it, under its
// namespace, to the programs built on the library, which share it.
//
// The files that a run reads or writes by name, so that no output of it can
// be one of them under another name or through a link: writing it would
// destroy an input (track-video clip.mp4 --output clip.mp4) or mix two
// outputs in one file. A claim lasts as long as the object that holds it.
namespace fusiontracker::detail {

class FUSIONTRACKER_EXPORT RunFileClaim {
 public:
  RunFileClaim() = default;
  // Claims `path` if it names an existing regular file; nothing otherwise
  // (writing a device or a pipe that the run also uses destroys nothing).
  explicit RunFileClaim(const std::string& path);
  ~RunFileClaim();
  RunFileClaim(RunFileClaim&& other) noexcept;
  RunFileClaim& operator=(RunFileClaim&& other) noexcept;

 private:
  void release();
  long id_ = 0;
};

// The name under which a claimed file was claimed when `path` is the same
// file; empty when it is none.
FUSIONTRACKER_EXPORT std::string claimedAs(const std::string& path);

// Whether two paths name the same file: the same file where both exist, else
// the same place once links and dots are resolved.
FUSIONTRACKER_EXPORT bool sameFile(const std::string& a, const std::string& b);

}  // namespace fusiontracker::detail

using fusiontracker::detail::RunFileClaim;
using fusiontracker::detail::claimedAs;
using fusiontracker::detail::sameFile;
