#include "base/vot.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <vector>

#include "base/image_file.h"
#include "base/region_numbers.h"
#include "base/stage_profile.h"

namespace {

void report(const char* message, const std::string& file) {
  std::cerr << message << file << "!" << std::endl;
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
    p = {x, y + h, x, y, x + w, y, x + w, y + h};
  } else if (n.size() == 8) {
    p = {n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7]};
  } else {
    return false;
  }
  // A corner beyond the float range (x + w overflowing) is no region either.
  if (!finite(p)) return false;
  polygon = p;
  return true;
}

VOT::VOT(const std::string& regionFile, const std::string& imagesFile,
         const std::string& outputFile) {
  regionStream.open(regionFile);
  if (regionStream.is_open()) {
    std::string line;
    std::getline(regionStream, line);
    if (!parseRegionLine(line, initPolygon))
      report("Error loading initial region in file - unknow format ", regionFile);
  } else {
    report("Error loading initial region in file ", regionFile);
  }
  imagesStream.open(imagesFile);
  if (!imagesStream.is_open()) report("Error loading image file ", imagesFile);
  outputStream.open(outputFile, std::ios::out | std::ios::trunc);
  if (!outputStream.is_open()) report("Error opening output file ", outputFile);
}

VOT::~VOT() {
  regionStream.close();
  imagesStream.close();
  outputStream.close();
}

int VOT::getNextImage(cv::Mat& image) {
  if (!imagesStream.is_open() || imagesStream.eof()) return -1;
  std::string line;
  std::getline(imagesStream, line);
  if (line.empty() && imagesStream.eof()) return -1;
  image = readImageFile(line);
  return 1;
}

std::string formatRegionLine(const VOTPolygon& p) {
  std::ostringstream line;
  line << p.x1 << "," << p.y1 << "," << p.x2 << "," << p.y2 << "," << p.x3 << "," << p.y3 << ","
       << p.x4 << "," << p.y4;
  return line.str();
}

void VOT::outputPolygon(const VOTPolygon& p) {
  StageTimer timer(Stage::output);
  // The whole line goes out in one write, so a run killed at any moment
  // leaves whole lines only.
  outputStream << formatRegionLine(p) + "\n" << std::flush;
}

BBox votpolygon2bbox(VOTPolygon& p) {
  std::vector<cv::Point2f> pts = {{p.x1, p.y1}, {p.x2, p.y2}, {p.x3, p.y3}, {p.x4, p.y4}};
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

VOTPolygon bbox2votpolygon(BBox& b) {
  return {b.tl.x, b.tl.y, b.tr.x, b.tr.y, b.br.x, b.br.y, b.bl.x, b.bl.y};
}
