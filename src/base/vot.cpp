/*
 * Reads the initial region and the list of frames, and writes the result lines. The constructor
 * opens all three files; one that fails is reported and its stream stays closed, which for the
 * list makes getNextImage return -1. Regions travel as corners in file order: votpolygon2bbox
 * sorts them into named corners, and bbox2votpolygon lists those again for output.
 */
#include "base/vot.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "base/backend_messages.h"
#include "base/image_file.h"
#include "base/region_numbers.h"
#include "base/stage_profile.h"
#include "base/text_input.h"

namespace {

std::string capitalised(std::string text) {
  if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

// The exchange's message for `file`, and why where that is known.
void report(const char* message, const std::string& file, const std::string& why = "") {
  std::cerr << message << file << "!" << (why.empty() ? "" : " " + capitalised(why) + ".")
            << std::endl;
}

bool finite(const VOTPolygon& p) {
  for (float v : {p.x1, p.y1, p.x2, p.y2, p.x3, p.y3, p.x4, p.y4})
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

bool parseRegionLine(const std::string& line, VOTPolygon& polygon) {
  std::vector<float> n;
  if (!readRegionNumbers(line, n)) return false;
  VOTPolygon p;
  if (n.size() == 4) {
    const float x = n[0], y = n[1], w = n[2], h = n[3];
    // With y growing downwards, 10,20,30,40 becomes (10,60), (10,20), (40,20), (40,60).
    p = {x, y + h, x, y, x + w, y, x + w, y + h};
  } else if (n.size() == 8) {
    p = {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]};
  } else {
    return false;
  }
  // A corner beyond the float range (x + w overflowing) is no region either.
  if (!finite(p)) return false;
  // Assigned only after every check has passed, so a refused line leaves the caller's polygon as
  // it was.
  polygon = p;
  return true;
}

VOT::VOT(const std::string& regionFile, const std::string& imagesFile,
         const std::string& outputFile)
    : imagesName(imagesFile) {
  quietBackends();  // before the frames are read on a thread of their own
  std::string why;
  if (readableAsFile(regionFile, why)) regionStream.open(regionFile);
  if (regionStream.is_open()) {
    // A claim needs an existing file, so it follows the opening. Both inputs are claimed before
    // the output is opened, so that the output can be checked against them.
    regionClaim = RunFileClaim(regionFile);
    std::string line;
    if (readLine(regionStream, line) != LineRead::line || !parseRegionLine(line, initPolygon))
      report("Error loading initial region in file - unknow format ", regionFile);
  } else {
    report("Error loading initial region in file ", regionFile, why);
  }
  // Otherwise a list that merely fails to open would be reported with the region file's reason.
  why.clear();
  if (readableAsFile(imagesFile, why)) imagesStream.open(imagesFile);
  if (imagesStream.is_open())
    imagesClaim = RunFileClaim(imagesFile);
  else
    report("Error loading image file ", imagesFile, why);
  // Never over an input: the list or the region would be gone.
  if (outputStream.open(outputFile))
    outputClaim = RunFileClaim(outputFile);
  else
    report("Error opening output file ", outputFile, outputStream.error() + "; nothing is tracked");
}

VOT::~VOT() {
  regionStream.close();
  imagesStream.close();
  outputStream.close();
}

int VOT::getNextImage(FrameImage& frame, int trackedSide) {
  if (!imagesStream.is_open()) return -1;
  std::string line;
  switch (readLine(imagesStream, line)) {
    case LineRead::end: return -1;
    case LineRead::failed:
      report("Error reading image file ", imagesName,
             "the list ends after its line " + std::to_string(imageLines));
      // With the stream closed, later calls return -1 at the top and the error is reported once.
      imagesStream.close();
      return -1;
    // An overlong line still counts as a frame, with an empty image, so the frames after it keep
    // their numbers.
    case LineRead::tooLong: frame = FrameImage(); break;
    case LineRead::line: frame = readFrameFile(line, trackedSide); break;
  }
  ++imageLines;
  return 1;
}

std::string formatRegionLine(const VOTPolygon& p) {
  std::ostringstream line;
  line << p.x1 << "," << p.y1 << "," << p.x2 << "," << p.y2 << "," << p.x3 << "," << p.y3 << ","
       << p.x4 << "," << p.y4;
  return line.str();
}

bool VOT::outputPolygon(const VOTPolygon& p) {
  StageTimer timer(Stage::output);
  return outputStream.writeLine(formatRegionLine(p));
}

BBox votpolygon2bbox(VOTPolygon& p) {
  std::vector<cv::Point2f> pts = {{p.x1, p.y1}, {p.x2, p.y2}, {p.x3, p.y3}, {p.x4, p.y4}};
  // After sorting by y the first two points are the upper pair and the last two the lower; points
  // of equal y keep their file order. For (10,60), (10,20), (40,20), (40,60) the upper pair is
  // (10,20), (40,20), so tl is (10,20) and tr is (40,20).
  std::stable_sort(pts.begin(), pts.end(),
                   [](const cv::Point2f& a, const cv::Point2f& b) { return a.y < b.y; });
  BBox box;
  if (pts[1].x > pts[0].x) {
    box.tl = pts[0];
    box.tr = pts[1];
  } else {
    box.tl = pts[1];
    box.tr = pts[0];
  }
  if (pts[3].x > pts[2].x) {
    box.bl = pts[2];
    box.br = pts[3];
  } else {
    box.bl = pts[3];
    box.br = pts[2];
  }
  return box;
}

// Goes round the outline from the top left, so a four-number region comes back with its corners in
// another order than parseRegionLine gave them.
VOTPolygon bbox2votpolygon(BBox& b) {
  return {b.tl.x, b.tl.y, b.tr.x, b.tr.y, b.br.x, b.br.y, b.bl.x, b.bl.y};
}
