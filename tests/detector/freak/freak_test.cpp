#include "detector/freak/freak.h"

#include <cmath>
#include <set>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include "detector/freak/retina_pattern.h"

namespace {

// Blobs and edges at several scales, so every receptive field sees contrast.
cv::Mat texture(int width, int height, int seed) {
  cv::RNG rng(seed);
  cv::Mat sum(height, width, CV_32F, cv::Scalar(0));
  for (double sigma : {1.5, 4.0, 10.0}) {
    cv::Mat noise(height, width, CV_32F);
    rng.fill(noise, cv::RNG::UNIFORM, 0.0, 1.0);
    cv::GaussianBlur(noise, noise, cv::Size(), sigma);
    cv::normalize(noise, noise, 0, 1, cv::NORM_MINMAX);
    sum += noise;
  }
  cv::Mat grey;
  cv::normalize(sum, sum, 0, 255, cv::NORM_MINMAX);
  sum.convertTo(grey, CV_8U);
  return grey;
}

std::vector<cv::KeyPoint> grid(int x0, int y0, int x1, int y1, int step, float size) {
  std::vector<cv::KeyPoint> keypoints;
  for (int y = y0; y <= y1; y += step) {
    for (int x = x0; x <= x1; x += step) keypoints.emplace_back(cv::Point2f(x, y), size);
  }
  return keypoints;
}

int hamming(const cv::Mat& a, const cv::Mat& b) { return static_cast<int>(cv::norm(a, b, cv::NORM_HAMMING)); }

// For each row of `a`, whether its nearest row of `b` is the one of the same index.
double shareOfNearestAtSameIndex(const cv::Mat& a, const cv::Mat& b) {
  int hits = 0;
  for (int i = 0; i < a.rows; ++i) {
    int best = -1;
    int bestDistance = 1 << 30;
    for (int j = 0; j < b.rows; ++j) {
      const int d = hamming(a.row(i), b.row(j));
      if (d < bestDistance) {
        bestDistance = d;
        best = j;
      }
    }
    hits += best == i;
  }
  return static_cast<double>(hits) / a.rows;
}

const Freak detectorFreak(false, true, 22.0f, 4);

TEST(ComparisonPairs, AreDistinctPairsOfDistinctFields) {
  const std::vector<ReceptiveField> fields = retinaFields();
  const int n = static_cast<int>(fields.size());
  const int all = n * (n - 1) / 2;
  for (int count : {Freak::descriptorBits, all + 10, 0}) {
    const std::vector<std::pair<int, int>> pairs = comparisonPairs(fields, count);
    EXPECT_EQ(static_cast<int>(pairs.size()), std::min(count, all)) << count;
    std::set<std::pair<int, int>> seen;
    for (const auto& [i, j] : pairs) {
      EXPECT_TRUE(i >= 0 && j >= 0 && i < n && j < n && i != j) << i << ", " << j;
      EXPECT_TRUE(seen.insert({std::min(i, j), std::max(i, j)}).second) << i << ", " << j;
    }
  }
}

// Correlated bits spread the distance between unrelated descriptors far
// beyond the sqrt(512)/2 of independent ones, and the detector then cannot
// tell a match from chance. The 512 pairs farthest apart give a deviation of
// about 79 here, the decorrelated ones about 61.
TEST(Freak, DistancesBetweenUnrelatedDescriptorsAreConcentrated) {
  const cv::Mat image = texture(320, 240, 8);
  std::vector<cv::KeyPoint> keypoints = grid(30, 30, 290, 210, 13, 31.0f);
  cv::Mat rows;
  detectorFreak.compute(image, keypoints, rows);
  ASSERT_GT(rows.rows, 200);
  double sum = 0, squares = 0;
  int count = 0;
  // Neighbouring grid points share much of their patterns: pair each row
  // with rows far from it only.
  for (int i = 0; i < rows.rows; ++i) {
    for (int j = i + 1; j < rows.rows; ++j) {
      const cv::Point2f offset = keypoints[i].pt - keypoints[j].pt;
      if (std::hypot(offset.x, offset.y) < 40) continue;
      const double d = hamming(rows.row(i), rows.row(j));
      sum += d;
      squares += d * d;
      ++count;
    }
  }
  const double mean = sum / count;
  const double deviation = std::sqrt(squares / count - mean * mean);
  EXPECT_NEAR(mean, Freak::descriptorBits / 2.0, 15);
  EXPECT_LT(deviation, 70);
}

TEST(Freak, RowsAre64BytesAndRepeatable) {
  const cv::Mat image = texture(160, 120, 1);
  std::vector<cv::KeyPoint> first = grid(40, 40, 120, 80, 20, 31.0f);
  std::vector<cv::KeyPoint> second = first;
  cv::Mat a, b;
  detectorFreak.compute(image, first, a);
  Freak(false, true, 22.0f, 4).compute(image, second, b);

  ASSERT_EQ(a.rows, static_cast<int>(first.size()));
  EXPECT_EQ(a.cols, Freak::descriptorBytes);
  EXPECT_EQ(a.type(), CV_8U);
  EXPECT_EQ(cv::countNonZero(a != b), 0);
  // Different places give different rows.
  EXPECT_GT(hamming(a.row(0), a.row(1)), 100);
}

TEST(Freak, KeypointsWhosePatternLeavesTheImageAreRemovedInOrder) {
  const cv::Mat image = texture(160, 120, 2);
  // The pattern of a size-22 keypoint reaches about 21 pixels; a size-88 one
  // about 82.
  std::vector<cv::KeyPoint> keypoints = {
      {cv::Point2f(80, 60), 22.0f},   // kept
      {cv::Point2f(3, 60), 22.0f},    // left border
      {cv::Point2f(80, 116), 22.0f},  // bottom border
      {cv::Point2f(30, 30), 22.0f},   // kept
      {cv::Point2f(30, 30), 88.0f},   // larger pattern leaves the image
      {cv::Point2f(155, 5), 10.0f},   // corner
      {cv::Point2f(std::nanf(""), 50), 22.0f},
      {cv::Point2f(120, 90), 22.0f},  // kept
  };
  std::vector<cv::KeyPoint> all = keypoints;
  cv::Mat descriptors;
  detectorFreak.compute(image, all, descriptors);

  ASSERT_EQ(all.size(), 3u);
  ASSERT_EQ(descriptors.rows, 3);
  const int keptIndices[] = {0, 3, 7};
  for (int i = 0; i < 3; ++i) {
    std::vector<cv::KeyPoint> alone = {keypoints[keptIndices[i]]};
    cv::Mat row;
    detectorFreak.compute(image, alone, row);
    EXPECT_EQ(all[i].pt, keypoints[keptIndices[i]].pt);
    EXPECT_EQ(hamming(descriptors.row(i), row), 0) << "row " << i;
  }
}

// Hundreds of keypoints, those near the border dropped among them: each kept
// row is the one its keypoint gets when described alone, in the same order.
TEST(Freak, ManyKeypointsGiveTheRowsOfEachDescribedAlone) {
  const cv::Mat image = texture(160, 120, 3);
  const std::vector<cv::KeyPoint> keypoints = grid(0, 0, 159, 119, 4, 22.0f);
  std::vector<cv::KeyPoint> all = keypoints;
  cv::Mat descriptors;
  detectorFreak.compute(image, all, descriptors);
  ASSERT_GT(all.size(), 300u);
  ASSERT_LT(all.size(), keypoints.size());
  size_t next = 0;
  for (const cv::KeyPoint& keypoint : keypoints) {
    std::vector<cv::KeyPoint> alone = {keypoint};
    cv::Mat row;
    detectorFreak.compute(image, alone, row);
    if (alone.empty()) continue;
    ASSERT_LT(next, all.size());
    EXPECT_EQ(all[next].pt, keypoint.pt);
    EXPECT_EQ(hamming(descriptors.row(int(next)), row), 0) << "row " << next;
    ++next;
  }
  EXPECT_EQ(next, all.size());
}

TEST(Freak, NoImageOrNoKeypointsGiveNoRows) {
  std::vector<cv::KeyPoint> keypoints = {{cv::Point2f(5, 5), 22.0f}};
  cv::Mat descriptors;
  detectorFreak.compute(cv::Mat(), keypoints, descriptors);
  EXPECT_TRUE(keypoints.empty());
  EXPECT_EQ(descriptors.rows, 0);

  detectorFreak.compute(texture(64, 64, 3), keypoints, descriptors);
  EXPECT_EQ(descriptors.rows, 0);
}

TEST(Freak, FrameTooLargeForWholeNumberSumsGivesTheRowsOfASmallOne) {
  // The integral of a frame whose sum could pass 2^31 holds doubles, that of
  // a smaller frame 32-bit sums: a textured block on black, in a corner of
  // such a frame and in a small frame around it, has the same integral
  // values at the same places relative to it, and so the same rows.
  const cv::Mat block = texture(160, 120, 5);
  cv::Mat large(2900, 2910, CV_8U, cv::Scalar(0));
  const cv::Point corner(2700, 2720);
  block.copyTo(large(cv::Rect(corner, block.size())));
  const cv::Point origin = corner - cv::Point(60, 50);
  const cv::Mat small = large(cv::Rect(origin, cv::Size(block.cols + 110, block.rows + 110))).clone();

  std::vector<cv::KeyPoint> inSmall = grid(90, 80, 200, 150, 11, 26.0f);
  std::vector<cv::KeyPoint> inLarge = inSmall;
  for (cv::KeyPoint& keypoint : inLarge) keypoint.pt += cv::Point2f(origin);
  cv::Mat a, b, integral;
  detectorFreak.compute(small, inSmall, a);
  detectorFreak.compute(large, inLarge, b, integral);
  EXPECT_EQ(integral.depth(), CV_64F);
  ASSERT_EQ(inSmall.size(), inLarge.size());
  ASSERT_GT(a.rows, 20);
  EXPECT_EQ(cv::norm(a, b, cv::NORM_INF), 0.0);
}

TEST(Freak, ShiftedFrameKeepsMostDescriptorsNearestNeighbours) {
  const cv::Mat image = texture(240, 180, 4);
  const cv::Point2f shift(2.5f, 1.5f);
  cv::Mat shifted;
  cv::Mat translation = (cv::Mat_<double>(2, 3) << 1, 0, shift.x, 0, 1, shift.y);
  cv::warpAffine(image, shifted, translation, image.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);

  std::vector<cv::KeyPoint> original = grid(45, 45, 185, 125, 14, 31.0f);
  std::vector<cv::KeyPoint> moved = original;
  for (cv::KeyPoint& keypoint : moved) keypoint.pt += shift;
  cv::Mat a, b;
  detectorFreak.compute(image, original, a);
  detectorFreak.compute(shifted, moved, b);
  ASSERT_EQ(original.size(), moved.size());
  ASSERT_GT(a.rows, 50);

  EXPECT_GT(shareOfNearestAtSameIndex(a, b), 0.9);
}

TEST(Freak, ScaleNormalisationFollowsTheKeypointSize) {
  const cv::Mat image = texture(160, 120, 5);
  cv::Mat doubled;
  cv::resize(image, doubled, cv::Size(), 2.0, 2.0, cv::INTER_LINEAR);
  std::vector<cv::KeyPoint> small = grid(50, 40, 110, 80, 20, 24.0f);
  std::vector<cv::KeyPoint> large;
  // Pixel centres map as (x + 0.5) * 2 - 0.5.
  for (const cv::KeyPoint& k : small) large.emplace_back(k.pt * 2.0f + cv::Point2f(0.5f, 0.5f), 48.0f);
  cv::Mat a, b;
  detectorFreak.compute(image, small, a);
  detectorFreak.compute(doubled, large, b);
  ASSERT_EQ(a.rows, b.rows);
  EXPECT_GT(shareOfNearestAtSameIndex(a, b), 0.9);

  // Sizes that give the same pattern: below the pattern scale, beyond the
  // last octave, or any size without scale normalisation.
  struct SameCase {
    const char* name;
    Freak freak;
    float size, otherSize;
  } same[] = {
      {"below the pattern scale", Freak(false, true, 22.0f, 4), 8.0f, 22.0f},
      {"beyond one octave", Freak(false, true, 22.0f, 1), 44.0f, 200.0f},
      {"not normalised", Freak(false, false, 22.0f, 4), 24.0f, 60.0f},
  };
  for (const SameCase& c : same) {
    std::vector<cv::KeyPoint> one = {{cv::Point2f(80, 60), c.size}};
    std::vector<cv::KeyPoint> other = {{cv::Point2f(80, 60), c.otherSize}};
    c.freak.compute(image, one, a);
    c.freak.compute(image, other, b);
    ASSERT_EQ(a.rows, 1) << c.name;
    ASSERT_EQ(b.rows, 1) << c.name;
    EXPECT_EQ(hamming(a, b), 0) << c.name;
  }
}

TEST(Freak, OrientationNormalisationFollowsARotation) {
  const cv::Mat image = texture(121, 121, 6);
  cv::Mat rotated;
  cv::rotate(image, rotated, cv::ROTATE_90_CLOCKWISE);
  const Freak oriented(true, true, 22.0f, 4);
  std::vector<cv::KeyPoint> a = {{cv::Point2f(60, 60), 31.0f}};
  std::vector<cv::KeyPoint> b = a;
  cv::Mat da, db;
  oriented.compute(image, a, da);
  oriented.compute(rotated, b, db);
  ASSERT_EQ(da.rows, 1);
  ASSERT_EQ(db.rows, 1);
  // Clockwise on screen is +90 degrees with y pointing down.
  EXPECT_NEAR(std::fmod(b[0].angle - a[0].angle + 360.0f, 360.0f), 90.0f, 0.5f);
  EXPECT_LT(hamming(da, db), 40);
}

}  // namespace
