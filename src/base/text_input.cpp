/*
 * Refuses paths of unsuitable types and reads lines through a small fixed buffer. readLine stores
 * a limited part of a long line but consumes all of it, so the next call begins at the next line.
 */
#include "base/text_input.h"

#include <sys/stat.h>

#include <algorithm>

bool readableAsFile(const std::string& path, std::string& why) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return true;
  if (S_ISDIR(status.st_mode)) {
    why = "it is a directory";
    return false;
  }
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    why = "it is a device";
    return false;
  }
  return true;
}

LineRead readLine(std::istream& in, std::string& line) {
  line.clear();
  bool tooLong = false;
  bool started = false;
  while (true) {
    char chunk[1024];
    in.getline(chunk, sizeof(chunk));
    if (in.bad()) return LineRead::failed;
    const std::streamsize got = in.gcount();
    // Without the line's end, which getline counts but does not store.
    const bool ended = !in.fail() && !in.eof();
    // For "abc" and its line end, got is 4 and stored is 3; at the end of the file without a line
    // end both are 3.
    const size_t stored = size_t(got) - (ended ? 1 : 0);
    if (line.size() + stored > longestLine) tooLong = true;
    // Four full chunks hold 4092 bytes, so a fifth adds at most 4.
    line.append(chunk, std::min(stored, longestLine - std::min(line.size(), longestLine)));
    started = started || got > 0;
    if (in.fail() && !in.eof() && got == std::streamsize(sizeof(chunk)) - 1) {
      in.clear();  // the chunk is full: the line goes on
      continue;
    }
    // An empty line has counted its line end and so has started; here nothing at all was left.
    if (!started) return LineRead::end;
    if (in.fail()) in.clear(in.rdstate() & ~std::ios::failbit);
    return tooLong ? LineRead::tooLong : LineRead::line;
  }
}
