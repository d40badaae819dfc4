#include "synthetic/synthetic_sequence.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

// Smooth coloured noise: random values on a coarse grid, blown up bicubically.
cv::Mat texture(cv::RNG& rng, cv::Size size, int cell, double lo, double hi) {
  cv::Mat coarse(size.height / cell + 2, size.width / cell + 2, CV_8UC3);
  rng.fill(coarse, cv::RNG::UNIFORM, cv::Scalar::all(lo), cv::Scalar::all(hi));
  cv::Mat fine;
  cv::resize(coarse, fine, cv::Size(coarse.cols * cell, coarse.rows * cell), 0, 0,
             cv::INTER_CUBIC);
  return fine(cv::Rect(0, 0, size.width, size.height)).clone();
}

void paste(cv::Mat& frame, const cv::Mat& patch, const cv::Rect2f& where) {
  const double sx = where.width / patch.cols, sy = where.height / patch.rows;
  cv::Mat warp = (cv::Mat_<double>(2, 3) << sx, 0, where.x, 0, sy, where.y);
  cv::Mat mask(patch.size(), CV_8U, cv::Scalar(255)), warpedMask, warped;
  cv::warpAffine(patch, warped, warp, frame.size(), cv::INTER_LINEAR);
  cv::warpAffine(mask, warpedMask, warp, frame.size(), cv::INTER_LINEAR);
  warped.copyTo(frame, warpedMask > 127);
}

}  // namespace

SyntheticSequence::SyntheticSequence(const SyntheticSpec& spec) : spec_(spec) {
  cv::RNG rng(spec.seed);
  // A muted green-grey background, so that the warm object stands out by colour
  // as real objects usually do, while both are textured for the gradient features.
  background_ = texture(rng, cv::Size(spec.width, spec.height), 8, 40, 200);
  cv::Mat ground(background_.size(), CV_8UC3, cv::Scalar(110, 140, 120));
  cv::addWeighted(background_, 0.5, ground, 0.5, 0, background_);
  // The object: fine texture in warm colours with a few strong dots, so every
  // feature type finds something on it.
  cv::Mat obj = texture(rng, cv::Size(spec.objectWidth, spec.objectHeight), 3, 0, 255);
  cv::Mat tint(obj.size(), CV_8UC3, cv::Scalar(30, 90, 220));
  cv::addWeighted(obj, 0.6, tint, 0.4, 0, obj);
  for (int k = 0; k < 12; ++k) {
    cv::Point c(rng.uniform(3, obj.cols - 3), rng.uniform(3, obj.rows - 3));
    cv::circle(obj, c, rng.uniform(1, 4), cv::Scalar::all(rng.uniform(0, 2) * 255), -1);
  }
  object_ = obj;
  occluder_ = texture(rng, cv::Size(spec.objectWidth / 2, spec.objectHeight * 2), 6, 60, 120);
}

// How far out of its path the object is pushed towards the right border: 0 on
// its path, 1 wholly out of view, in even steps while it slides.
double SyntheticSequence::exitShare(int index) const {
  if (spec_.leaveLength <= 0) return 0.0;
  const int slide = SyntheticSpec::slideFrames;
  const int out = spec_.leaveStart, back = spec_.leaveStart + spec_.leaveLength;
  // A repeated excursion: later ones are the first, shifted by whole periods.
  const int first = out - slide;
  if (spec_.leaveEvery > 0 && index >= first) index = first + (index - first) % spec_.leaveEvery;
  if (index >= out && index < back) return 1.0;
  if (index < out && index >= out - slide) return double(index - (out - slide) + 1) / (slide + 1);
  if (index >= back && index < back + slide) return double(back + slide - index) / (slide + 1);
  return 0.0;
}

cv::Rect2f SyntheticSequence::objectAt(int index) const {
  const int period = spec_.motionPeriod > 0 ? spec_.motionPeriod : spec_.frames;
  const double t = period > 1 ? double(index % period) / (period - 1) : 0.0;
  const double pi = 3.14159265358979323846;
  // Scale grows by a third and comes back; the centre follows a smooth loop.
  const double scale = 1.0 + 0.33 * std::sin(pi * t);
  const double w = spec_.objectWidth * scale, h = spec_.objectHeight * scale;
  const double cx = spec_.width * (0.5 + 0.25 * std::sin(2 * pi * t));
  const double cy = spec_.height * (0.5 + 0.18 * std::sin(4 * pi * t));
  const double left = cx - w / 2;
  // Wholly out of view, the left edge is one pixel past the right border.
  const double pushed = left + exitShare(index) * (spec_.width + 1 - left);
  return cv::Rect2f(float(pushed), float(cy - h / 2), float(w), float(h));
}

SyntheticFrame SyntheticSequence::frame(int index) const {
  SyntheticFrame f;
  f.object = objectAt(index);
  f.inView = exitShare(index) < 1.0;
  f.image = background_.clone();
  paste(f.image, object_, f.object);
  const int k = index - spec_.occlusionStart;
  if (k >= 0 && k < spec_.occlusionLength) {
    // The occluder sweeps over the object from left to right.
    const float progress = float(k + 1) / float(spec_.occlusionLength + 1);
    cv::Rect2f occ(f.object.x + f.object.width * progress - occluder_.cols / 2.0f,
                   f.object.y - occluder_.rows / 4.0f, float(occluder_.cols),
                   float(occluder_.rows));
    paste(f.image, occluder_, occ);
  }
  if (index >= spec_.darkStart && index < spec_.darkStart + spec_.darkLength) f.image.setTo(0);
  return f;
}

std::string groundTruthLine(const cv::Rect2f& b) {
  std::ostringstream out;
  out << b.x << "," << b.y << "," << b.x + b.width << "," << b.y << "," << b.x + b.width << ","
      << b.y + b.height << "," << b.x << "," << b.y + b.height;
  return out.str();
}

const char* const noRegionLine = "nan,nan,nan,nan,nan,nan,nan,nan";

bool SyntheticSequence::write(const std::string& folder) const {
  const std::string colorDir = folder + "/color";
  std::error_code error;
  std::filesystem::create_directories(colorDir, error);
  if (error) {
    std::cerr << "Cannot create " << colorDir << ": " << error.message() << std::endl;
    return false;
  }
  std::ofstream gt(folder + "/groundtruth.txt");
  if (!gt) {
    std::cerr << "Cannot write " << folder << "/groundtruth.txt" << std::endl;
    return false;
  }
  for (int i = 0; i < spec_.frames; ++i) {
    SyntheticFrame f = frame(i);
    char name[32];
    std::snprintf(name, sizeof(name), "/%08d.jpg", i + 1);
    if (!cv::imwrite(colorDir + name, f.image, {cv::IMWRITE_JPEG_QUALITY, 95})) {
      std::cerr << "Cannot write " << colorDir << name << std::endl;
      return false;
    }
    gt << (f.inView ? groundTruthLine(f.object) : noRegionLine) << "\n";
  }
  // The last lines reach the file only as it closes.
  gt.close();
  if (!gt) std::cerr << "Cannot write " << folder << "/groundtruth.txt" << std::endl;
  return bool(gt);
}
