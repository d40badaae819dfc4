#pragma once

#include <fstream>
#include <string>

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "base/image_file.h"
#include "base/line_file.h"
#include "base/run_files.h"

// A region as the exchange sees it: four corners in file order.
struct VOTPolygon {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
};

// The benchmark's file exchange: the initial region, the list of frames and the
// result file. Problems of the input are reported on standard error and never
// stop the run; a directory or a device given for the region or the list is
// reported as one that cannot be opened. The result file holds whole lines
// only (see LineFile), and no input is ever the result file.
class VOT {
 public:
  VOT(const std::string& regionFile, const std::string& imagesFile,
      const std::string& outputFile);
  ~VOT();
  VOT(const VOT&) = delete;
  VOT& operator=(const VOT&) = delete;

  // 1 with the next frame in `frame` (its image empty when it failed to load,
  // or when its line is too long to be a path), -1 when the list is exhausted
  // or cannot be read on (reported). Read as readFrameFile reads with
  // `trackedSide`.
  int getNextImage(FrameImage& frame, int trackedSide);
  // False when the line is not in the result file: it could not be opened
  // (reported when the exchange was made) or the write failed.
  bool outputPolygon(const VOTPolygon& polygon);
  bool outputOpen() const { return outputStream.isOpen(); }
  const std::string& outputFile() const { return outputStream.name(); }
  // Why the last write failed.
  const std::string& outputError() const { return outputStream.error(); }

  VOTPolygon initPolygon;

 private:
  std::ifstream regionStream;
  std::ifstream imagesStream;
  LineFile outputStream;
  std::string imagesName;
  int imageLines = 0;
  RunFileClaim regionClaim, imagesClaim, outputClaim;
};

// Reads a region line: four numbers x, y, w, h (an upright rectangle, stored as
// its corners bottom-left, top-left, top-right, bottom-right) or the eight
// coordinates of four corners in the order given, separated as
// readRegionNumbers reads them (commas, blanks or tabs). False, with `polygon`
// untouched, for any other line, and for corners beyond the float range.
bool parseRegionLine(const std::string& line, VOTPolygon& polygon);

// A result line without its end: the eight numbers, comma-separated, each in
// the default formatting of a float (at most 6 significant digits).
std::string formatRegionLine(const VOTPolygon& polygon);

// Names the corners of a polygon by their position: upper pair by y, then x.
BBox votpolygon2bbox(VOTPolygon& polygon);
VOTPolygon bbox2votpolygon(BBox& box);
