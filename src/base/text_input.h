#pragma once

#include <istream>
#include <string>

// Reading the lines of the files a run is given: lists, regions, results.

// Whether `path` can be read as a file, to an end: false, with why, for a
// directory or a device (a terminal, /dev/zero), which hold no lines or never
// end. Regular files, FIFOs and sockets are read to their end; a path that
// does not exist is left to the opening that follows.
bool readableAsFile(const std::string& path, std::string& why);

// No line of ours is longer: a path is at most PATH_MAX bytes, a region a
// few dozen.
constexpr size_t longestLine = 4096;

enum class LineRead { line, tooLong, end, failed };

// The next line of `in` without its end, as std::getline reads it (a last line
// without its end counts, a final end adds none), but holding at most
// longestLine bytes: a longer line is read to its end and gives `tooLong`
// with its start. `failed` when the file cannot be read on (an I/O error).
LineRead readLine(std::istream& in, std::string& line);
