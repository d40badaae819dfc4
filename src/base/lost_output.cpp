/*
 * Keeps one record of lost outputs for the process behind a mutex, so that writers and the driver
 * may be on different threads. The count of live watches picks the route: with none, a loss is
 * printed at once; otherwise the first is kept until the last watch goes.
 */
#include "base/lost_output.h"

#include <iostream>
#include <mutex>

namespace fusiontracker::detail {
namespace {

struct Losses {
  std::mutex guard;
  int watches = 0;
  std::string first;
};

Losses& losses() {
  static Losses instance;
  return instance;
}

}  // namespace

void recordLostOutput(const std::string& what, const std::string& why) {
  Losses& l = losses();
  std::lock_guard<std::mutex> lock(l.guard);
  if (l.watches == 0)
    std::cerr << "Cannot write " << what << ": " << why << "." << std::endl;
  else if (l.first.empty())
    l.first = "cannot write " + what + ": " + why;
}

LostOutputWatch::LostOutputWatch() {
  Losses& l = losses();
  std::lock_guard<std::mutex> lock(l.guard);
  ++l.watches;
}

LostOutputWatch::~LostOutputWatch() {
  Losses& l = losses();
  std::lock_guard<std::mutex> lock(l.guard);
  if (--l.watches == 0) l.first.clear();
}

std::string LostOutputWatch::loss() const {
  Losses& l = losses();
  std::lock_guard<std::mutex> lock(l.guard);
  return l.first;
}

}  // namespace fusiontracker::detail
