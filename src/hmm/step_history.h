#pragma once

#include <deque>

// Per-step records indexed by step number. The oldest steps can be dropped
// once nothing will read them again; indices keep their meaning, so entry t
// is always the record of step t.
template <typename T>
class StepHistory {
 public:
  T& operator[](int step) { return entries[step - firstStep]; }
  const T& operator[](int step) const { return entries[step - firstStep]; }
  T& back() { return entries.back(); }
  const T& back() const { return entries.back(); }

  void push_back(const T& entry) { entries.push_back(entry); }
  void clear() {
    entries.clear();
    firstStep = 0;
  }

  // One past the newest step: the number of steps recorded, dropped ones included.
  int size() const { return firstStep + int(entries.size()); }
  bool empty() const { return entries.empty(); }
  int firstStored() const { return firstStep; }
  int storedCount() const { return int(entries.size()); }
  bool holds(int step) const { return step >= firstStep && step < size(); }

  // Forgets every step before `step`; the newest entry is always kept.
  void dropBefore(int step) {
    while (int(entries.size()) > 1 && firstStep < step) {
      entries.pop_front();
      ++firstStep;
    }
  }

 private:
  std::deque<T> entries;
  int firstStep = 0;
};
