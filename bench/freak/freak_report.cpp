// freak-report [SEQUENCES_DIR]
// For the first two frames of every sequence, with the detector's ORB
// keypoints, FREAK and (for reference) ORB descriptors: the mean and the
// standard deviation of the Hamming distance between descriptors of random
// keypoint pairs of the first frame; the cross-checked matches from the first
// frame to the second, the share of them that move less than 4 pixels, and
// the share that lie more than 3.03 deviations below the random-pair mean, as
// the detector's chance test demands.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "detector/freak/freak.h"

namespace {

constexpr int randomPairs = 20000;
// Measured after the motion between the frames has been taken out, not as raw displacement.
constexpr float nearbyPixels = 4.0f;
// |d - mean| > sigma * sqrt(2 ln 100).
const double chanceDeviations = std::sqrt(2.0 * std::log(100.0));

// Row i of descriptors belongs to keypoints[i]. The matches carry row numbers that are used as
// keypoint indices, so the two must stay parallel.
struct Described {
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat descriptors;
};

// Index 1 reads color/00000001.jpg. An image that cannot be read gives an empty matrix, which
// makes main skip the sequence.
cv::Mat greyFrame(const std::filesystem::path& sequence, int index) {
  char name[16];
  std::snprintf(name, sizeof name, "%08d.jpg", index);
  const cv::Mat colour = cv::imread((sequence / "color" / name).string(), cv::IMREAD_COLOR);
  cv::Mat grey;
  if (!colour.empty()) cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
  return grey;
}

std::vector<cv::KeyPoint> orbKeypoints(const cv::Mat& grey) {
  std::vector<cv::KeyPoint> keypoints;
  cv::ORB::create(2000, 1.2f, 6, 31, 1, 2, cv::ORB::HARRIS_SCORE, 31)->detect(grey, keypoints);
  return keypoints;
}

// Detection fills the keypoints first, then compute works on that same list, so that afterwards it
// fits the descriptor rows. The matching and the report rely on this.
Described freak(const cv::Mat& grey) {
  Described d{orbKeypoints(grey), cv::Mat()};
  Freak(false, true, 22.0f, 4).compute(grey, d.keypoints, d.descriptors);
  return d;
}

Described orb(const cv::Mat& grey) {
  Described d{orbKeypoints(grey), cv::Mat()};
  cv::ORB::create(2000, 1.2f, 6, 31, 1, 2, cv::ORB::HARRIS_SCORE, 31)->compute(grey, d.keypoints, d.descriptors);
  return d;
}

// Cross-checking keeps a pair only when each descriptor is the nearest of the other, so a keypoint
// appears in at most one match. With no descriptors on either side the result is empty.
std::vector<cv::DMatch> crossChecked(const Described& first, const Described& second) {
  std::vector<cv::DMatch> matches;
  if (first.descriptors.empty() || second.descriptors.empty()) return matches;
  cv::BFMatcher(cv::NORM_HAMMING, true).match(first.descriptors, second.descriptors, matches);
  return matches;
}

// Maps first-frame positions to the second frame.
cv::Mat frameMotion(const Described& first, const Described& second) {
  std::vector<cv::Point2f> from, to;
  for (const cv::DMatch& m : crossChecked(first, second)) {
    from.push_back(first.keypoints[m.queryIdx].pt);
    to.push_back(second.keypoints[m.trainIdx].pt);
  }
  cv::Mat h;
  // A homography needs at least four point pairs, and the estimate can still come back empty. Both
  // cases fall back to the identity, so the later error is then the plain displacement between the
  // frames. RANSAC treats pairs more than 3 pixels off as outliers.
  if (from.size() >= 4) h = cv::findHomography(from, to, cv::RANSAC, 3.0);
  return h.empty() ? cv::Mat::eye(3, 3, CV_64F) : h;
}

void report(const std::string& label, const Described& first, const Described& second,
            const cv::Mat& motion) {
  // A random pair needs two different rows of the first frame, and matching needs at least one row
  // in the second.
  if (first.descriptors.rows < 2 || second.descriptors.rows < 1) {
    std::cout << "  " << label << ": too few descriptors" << std::endl;
    return;
  }
  cv::RNG rng(1);
  double sum = 0, squares = 0;
  for (int k = 0; k < randomPairs; ++k) {
    const int i = rng.uniform(0, first.descriptors.rows);
    // Drawing from one value fewer and stepping over i gives every other row the same chance and
    // never pairs a row with itself. With 5 rows and i = 2, j is drawn from 0 to 3; 0 and 1 stay,
    // 2 becomes 3 and 3 becomes 4.
    int j = rng.uniform(0, first.descriptors.rows - 1);
    if (j >= i) ++j;
    const double d = cv::norm(first.descriptors.row(i), first.descriptors.row(j), cv::NORM_HAMMING);
    sum += d;
    squares += d * d;
  }
  const double mean = sum / randomPairs;
  // Rounding can push the variance slightly below zero when the distances are nearly equal; the
  // clamp keeps the square root from giving not-a-number.
  const double deviation = std::sqrt(std::max(0.0, squares / randomPairs - mean * mean));

  const std::vector<cv::DMatch> matches = crossChecked(first, second);
  int nearby = 0, unlikeChance = 0, nearbyUnlikeChance = 0;
  for (const cv::DMatch& m : matches) {
    std::vector<cv::Point2f> expected;
    // Where the keypoint should land in the second frame if it follows the common motion; the
    // error is the distance from there to its match.
    cv::perspectiveTransform(std::vector<cv::Point2f>{first.keypoints[m.queryIdx].pt}, expected, motion);
    const cv::Point2f error = second.keypoints[m.trainIdx].pt - expected[0];
    const bool close = std::hypot(error.x, error.y) < nearbyPixels;
    // The test works on both sides of the mean. With mean 256 and deviation 20 the margin is about
    // 60.7, so distances below about 195.3 pass, and so would those above about 316.7.
    const bool passes = std::abs(m.distance - mean) > chanceDeviations * deviation;
    nearby += close;
    unlikeChance += passes;
    nearbyUnlikeChance += close && passes;
  }
  // Without matches the divisor is 1, so the shares print as 0 instead of dividing by zero.
  const double n = std::max<size_t>(matches.size(), 1);
  std::cout << std::fixed << std::setprecision(1) << "  " << label << ": " << first.descriptors.rows
            << " rows, random pairs " << mean << " +- " << deviation << ", " << matches.size()
            << " cross-checked matches, " << std::setprecision(3) << nearby / n << " within 4 px, "
            << unlikeChance / n << " pass the chance test (" << nearbyUnlikeChance / n
            << " within 4 px)" << std::endl;
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : TRACKER_SEQUENCES_DIR;
  std::error_code error;
  std::vector<std::filesystem::path> sequences;
  // With the error code argument, a folder that cannot be opened yields an empty range instead of
  // an exception, and the check after the loop reports it.
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    if (entry.is_directory()) sequences.push_back(entry.path());
  }
  if (error) {
    std::cerr << "Cannot read " << root << std::endl;
    return 1;
  }
  // Directory iteration has no defined order; sorting keeps the output comparable between runs.
  std::sort(sequences.begin(), sequences.end());
  for (const std::filesystem::path& sequence : sequences) {
    const cv::Mat first = greyFrame(sequence, 1);
    const cv::Mat second = greyFrame(sequence, 2);
    if (first.empty() || second.empty()) continue;
    std::cout << "== " << sequence.filename().string() << std::endl;
    const Described orbFirst = orb(first), orbSecond = orb(second);
    // The motion comes from the ORB matches alone and is used for both reports, so FREAK and ORB
    // are judged against the same expected positions.
    const cv::Mat motion = frameMotion(orbFirst, orbSecond);
    report("FREAK", freak(first), freak(second), motion);
    report("ORB  ", orbFirst, orbSecond, motion);
  }
  return 0;
}
