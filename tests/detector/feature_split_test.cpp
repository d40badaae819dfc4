#include "detector/feature_split.h"

#include <ostream>

#include <gtest/gtest.h>

namespace {

const BBox kRegion{{10, 10}, {50, 10}, {10, 50}, {50, 50}};
const cv::Point2f kCentre(30, 30);

// One descriptor row per keypoint whose first byte is the keypoint's index,
// so that the rows can be traced through the split.
struct Features {
  std::vector<cv::KeyPoint> keypoints;
  cv::Mat descriptors;

  void add(float x, float y) {
    cv::Mat row = cv::Mat::zeros(1, 4, CV_8U);
    row.at<unsigned char>(0, 0) = static_cast<unsigned char>(keypoints.size());
    keypoints.emplace_back(x, y, 7.0f);
    descriptors.push_back(row);
  }
};

std::vector<int> tags(const cv::Mat& descriptors) {
  std::vector<int> result;
  for (int r = 0; r < descriptors.rows; ++r) result.push_back(descriptors.at<unsigned char>(r, 0));
  return result;
}

cv::Mat maskOver(const cv::Rect& object) {
  cv::Mat mask = cv::Mat::zeros(60, 60, CV_8U);
  mask(object).setTo(255);
  return mask;
}

TEST(FeatureSplit, FeaturesOnTheOutlineAreBackground) {
  Features f;
  f.add(30, 30);  // inside
  f.add(10, 30);  // on the left edge
  f.add(50, 50);  // on a corner
  f.add(30, 10);  // on the top edge
  f.add(5, 5);    // outside
  const FeatureSplit split =
      splitFeatures(f.keypoints, f.descriptors, kRegion, kCentre, cv::Mat(), false);
  EXPECT_EQ(tags(split.modelDescriptors), std::vector<int>({0}));
  EXPECT_EQ(split.backgroundRows, std::vector<int>({1, 2, 3, 4}));
}

TEST(FeatureSplit, ModelPositionsAreRelativeToTheCentre) {
  Features f;
  f.add(12, 45);
  const FeatureSplit split =
      splitFeatures(f.keypoints, f.descriptors, kRegion, kCentre, cv::Mat(), false);
  ASSERT_EQ(split.modelKeypoints.size(), 1u);
  EXPECT_EQ(split.modelKeypoints[0].pt, cv::Point2f(-18, 15));
  EXPECT_EQ(split.modelKeypoints[0].size, 7.0f);
}

TEST(FeatureSplit, RotatedRegionIsTestedByItsOutlineNotItsBox) {
  const BBox diamond{{30, 10}, {50, 30}, {10, 30}, {30, 50}};
  Features f;
  f.add(30, 30);  // centre
  f.add(13, 13);  // inside the bounding box, outside the diamond
  const FeatureSplit split =
      splitFeatures(f.keypoints, f.descriptors, diamond, kCentre, cv::Mat(), false);
  EXPECT_EQ(tags(split.modelDescriptors), std::vector<int>({0}));
  EXPECT_EQ(split.backgroundRows, std::vector<int>({1}));
}

// `inside` features in a row inside the region, the first `foreground` of them
// on the object mask.
struct FallbackCase {
  int inside;
  int foreground;
  bool useSegmentation;
  size_t expectedModel;
};

// A readable, stable name for test listings, instead of the struct's bytes
// (padding included).
void PrintTo(const FallbackCase& c, std::ostream* os) {
  *os << c.inside << "_inside_" << c.foreground << "_on_object"
      << (c.useSegmentation ? "" : "_mask_unused");
}

class FeatureSplitFallback : public testing::TestWithParam<FallbackCase> {};

TEST_P(FeatureSplitFallback, MaskIsDistrustedOnlyForSmallDisagreeingSets) {
  const FallbackCase c = GetParam();
  Features f;
  for (int i = 0; i < c.inside; ++i) {
    const bool onObject = i < c.foreground;
    f.add(onObject ? 15.0f + 0.1f * i : 45.0f, onObject ? 15.0f : 15.0f + 0.1f * i);
  }
  f.add(55, 55);  // one background feature keeps its place whatever happens
  const cv::Mat mask = maskOver(cv::Rect(11, 11, 20, 20));
  const FeatureSplit split =
      splitFeatures(f.keypoints, f.descriptors, kRegion, kCentre, mask, c.useSegmentation);
  EXPECT_EQ(split.modelKeypoints.size(), c.expectedModel);
  EXPECT_EQ(size_t(split.modelDescriptors.rows), c.expectedModel);
  EXPECT_EQ(split.backgroundRows, std::vector<int>({c.inside}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureSplitFallback,
    testing::Values(FallbackCase{40, 15, true, 40},    // few and disagreeing: the box decides
                    FallbackCase{150, 15, true, 15},   // many: the mask is kept
                    FallbackCase{99, 48, true, 99},    // 48 < 99 / 2: still a small set
                    FallbackCase{100, 49, true, 49},   // 100 features are not a small set
                    FallbackCase{40, 20, true, 20},    // half agree: the mask is kept
                    FallbackCase{150, 15, false, 150}  // segmentation not trusted at all
                    ));

}  // namespace
