/*
 * Runs the detector end to end on synthetic textured frames, and tests its search window and its
 * matching separately. A detection needs a fixed order of calls: init learns model and background
 * from the first frame, preprocessFrame extracts a later frame's features, and detectObject
 * matches them and returns the region. With a search window, expectObjectAt comes before
 * preprocessFrame, because it affects where features are taken. Tests read the detector's per-type
 * vectors directly, and the matching fixture fills them by hand instead of calling init. Calls to
 * init and detectObject are bracketed by gtest's stdout capture, of which one can be active at a
 * time.
 */
#include "detector/detector.h"

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include "detector/search_window.h"
#include "regions.h"

namespace {

// Smooth random blobs: rich in corners and blobs at several scales.
cv::Mat blobTexture(cv::Size size, int seed, cv::Scalar low, cv::Scalar high) {
  // One random colour per 8 x 8 block: a 64 x 48 object starts as 8 x 6 values. Both sides of
  // `size` must be at least 8, or the integer division leaves nothing to enlarge.
  cv::Mat coarse(size.height / 8, size.width / 8, CV_8UC3);
  // A fixed seed gives the same texture on each call, so two frames built from the same seeds
  // differ solely in where the object lies.
  cv::RNG(uint64(seed)).fill(coarse, cv::RNG::UNIFORM, low, high);
  cv::Mat texture;
  cv::resize(coarse, texture, size, 0, 0, cv::INTER_CUBIC);
  return texture;
}

// Spans x 60 to 124 and y 48 to 96 of the 192 x 144 frame. A shift used in a test must keep the
// whole object inside the frame, since copying into a rectangle that leaves the image throws.
const cv::Rect kObject(60, 48, 64, 48);
const cv::Size kFrame(192, 144);

// A reddish textured object pasted at `at` on a static bluish textured background.
cv::Mat frameWithObjectAt(cv::Point at) {
  // Channels are in BGR order: blue is the strong channel here and red the strong one in the
  // object, so colour separates the two as well as texture does.
  cv::Mat frame = blobTexture(kFrame, 1, cv::Scalar(60, 0, 0), cv::Scalar(255, 160, 80));
  blobTexture(kObject.size(), 2, cv::Scalar(0, 0, 120), cv::Scalar(90, 200, 255))
      .copyTo(frame(cv::Rect(at, kObject.size())));
  return frame;
}

// The object's outline in the first frame. The right and bottom edges are the exclusive ones of
// cv::Rect, giving corners (60, 48) and (124, 96).
BBox initialRegion() {
  return rect(float(kObject.x), float(kObject.y), float(kObject.br().x), float(kObject.br().y));
}

// Starts each test with a detector already initialised on the unshifted object, keeping what init
// printed in initLog.
class DetectorOnTexture : public testing::Test {
 protected:
  void SetUp() override {
    cv::Mat first = frameWithObjectAt(kObject.tl());
    BBox region = initialRegion();
    testing::internal::CaptureStdout();
    detector.init(first, region, 5.0);
    // The capture must end here, because detectIn starts its own and gtest allows no second one
    // while the first is active.
    initLog = testing::internal::GetCapturedStdout();
  }

  // Runs one frame through extraction and detection, in that order, and hands back the printed
  // text if `log` is given. The detector keeps its state between calls, so a detection can change
  // the background that the next call matches against.
  BBox detectIn(cv::Mat frame, std::string* log = nullptr) {
    testing::internal::CaptureStdout();
    detector.preprocessFrame(frame);
    const BBox found = detector.detectObject();
    const std::string captured = testing::internal::GetCapturedStdout();
    if (log) *log = captured;
    return found;
  }

  Detector detector;
  std::string initLog;
};

TEST_F(DetectorOnTexture, InitLogsFeaturesSegmentationAndModel) {
  const size_t image = initLog.find("Num. of detected features in image: ");
  const size_t segmentation = initLog.find("Use segmentation: ");
  const size_t model = initLog.find("Num of features in model : ");
  // The positions are checked before they are compared: npos is the largest size_t, so a missing
  // later line would otherwise pass the order checks below.
  ASSERT_NE(image, std::string::npos);
  ASSERT_NE(segmentation, std::string::npos);
  ASSERT_NE(model, std::string::npos);
  EXPECT_LT(image, segmentation);
  EXPECT_LT(segmentation, model);
  for (int t = 0; t < Detector::kFeatureTypes; ++t) {
    EXPECT_GT(detector.modelKeypoints[size_t(t)].size(), 0u) << "type " << t;
    // Each model keypoint has its own pair of mean and deviation, found by the same index.
    EXPECT_EQ(detector.distanceStats[size_t(t)].size(), detector.modelKeypoints[size_t(t)].size());
    EXPECT_GT(detector.backgroundDescriptors[size_t(t)].rows, 0) << "type " << t;
  }
  EXPECT_GE(detector.minInliers, 3.0);
  EXPECT_LE(detector.minInliers, 10.0);
  // The model box is relative to the region's centre: 64 x 48 becomes -32 to 32 across and -24 to
  // 24 down.
  EXPECT_EQ(detector.modelBox.tl, cv::Point2f(-32, -24));
  EXPECT_EQ(detector.modelBox.br, cv::Point2f(32, 24));
}

TEST_F(DetectorOnTexture, FindsTheMovedObjectAndRenewsTheBackground) {
  // Moves the object to x 97 to 161 and y 29 to 77, still wholly inside the frame.
  const cv::Point shift(37, -19);
  const BBox found = detectIn(frameWithObjectAt(kObject.tl() + shift));
  ASSERT_FALSE(found.isNull());
  BBox truth = initialRegion();
  for (cv::Point2f* p : {&truth.tl, &truth.tr, &truth.bl, &truth.br}) *p += cv::Point2f(shift);
  BBox result = found;
  EXPECT_GT(result.overlapGeneral(truth), 0.9);

  // The background is now every frame feature outside the detection.
  for (size_t t = 0; t < size_t(Detector::kFeatureTypes); ++t) {
    int outside = 0;
    // The strict test counts a feature lying exactly on the outline as background, the same rule
    // by which the first frame's features are split.
    for (const cv::KeyPoint& k : detector.frameKeypoints[t]) outside += !found.containsStrictly(k.pt);
    EXPECT_EQ(detector.backgroundDescriptors[t].rows, outside) << "type " << t;
  }
}

// The scene at twice its size, worked on at the original size: the features
// are the small frame's, the detection is in the large frame's coordinates.
TEST(Detector, LargeFramesAreWorkedOnAtTheWorkingSideAndDetectionsMappedBack) {
  const cv::Point shift(37, -19);
  cv::Mat first, moved;
  cv::resize(frameWithObjectAt(kObject.tl()), first, kFrame * 2, 0, 0, cv::INTER_CUBIC);
  cv::resize(frameWithObjectAt(kObject.tl() + shift), moved, kFrame * 2, 0, 0, cv::INTER_CUBIC);
  // Position and size both double, to a 128 x 96 object at (120, 96) in a 384 x 288 frame; the
  // shift doubles likewise to (74, -38).
  const cv::Rect object(kObject.tl() * 2, kObject.size() * 2);
  BBox region = rect(float(object.x), float(object.y), float(object.br().x), float(object.br().y));
  BBox truth = region;
  for (cv::Point2f* p : {&truth.tl, &truth.tr, &truth.bl, &truth.br}) *p += cv::Point2f(shift * 2);

  Detector detector;
  // Set before init so that the model is learned at the same reduced scale as later frames: a
  // longer side of 384 worked on at 192 halves both dimensions.
  detector.setWorkingSide(kFrame.width);
  testing::internal::CaptureStdout();
  detector.init(first, region, 5.0);
  detector.preprocessFrame(moved);
  BBox found = detector.detectObject();
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(found.isNull());
  EXPECT_GT(found.overlapGeneral(truth), 0.85);
  for (const std::vector<cv::KeyPoint>& keypoints : detector.frameKeypoints) {
    ASSERT_FALSE(keypoints.empty());
    for (const cv::KeyPoint& k : keypoints) {
      // In full-size coordinates x could reach 384 and y 288, so these bounds show that the
      // keypoints stay in the reduced frame although the returned box does not.
      EXPECT_LT(k.pt.x, float(kFrame.width));
      EXPECT_LT(k.pt.y, float(kFrame.height));
    }
  }
}

// With a search window, a frame's features come from the window around the
// expected region alone, in frame coordinates, and the object is found in
// it; every second frame (the period), and a frame after one where the
// object was not present, search the whole frame.
TEST(Detector, SearchWindowLimitsTheFeaturesToTheExpectedRegionsSurroundings) {
  const cv::Size large(576, 432);
  const auto scene = [&](cv::Point at) {
    cv::Mat frame = blobTexture(large, 1, cv::Scalar(60, 0, 0), cv::Scalar(255, 160, 80));
    blobTexture(kObject.size(), 2, cv::Scalar(0, 0, 120), cv::Scalar(90, 200, 255))
        .copyTo(frame(cv::Rect(at, kObject.size())));
    return frame;
  };
  // The expected region stays at `start` while the object sits 24 right and 16 down of it, so the
  // detection has to come from the image and not from the expectation.
  const cv::Point start(200, 150), moved(224, 166);
  cv::Mat first = scene(start);
  BBox region = rect(float(start.x), float(start.y), float(start.x + kObject.width),
                     float(start.y + kObject.height));
  Detector detector;
  // The first argument scales the region's sides to give the window, the second is the period of
  // whole-frame searches.
  detector.setSearchWindow(1.5, 2);
  testing::internal::CaptureStdout();
  detector.init(first, region, 5.0);
  // 1.5 times 64 x 48 is just 96 x 72, so the least side of 256 applies: the window runs from
  // (104, 46) to (360, 302) and holds the moved object, which ends at (288, 214).
  const cv::Rect window = searchWindow(region, large, 1.5);
  // If the window covered most of the frame, limited and whole searches could hardly be told apart
  // by where their features lie.
  ASSERT_LT(window.area(), large.area() / 2);

  struct Frame {
    bool present;
    bool windowed;
  };
  // Frame 1 is searched whole because of the period. Frame 3 is announced with `present` false and
  // is whole too, and frame 4 shows that the window comes back afterwards. `present` is what the
  // detector is told about the object; the scene contains it in all five frames, so a detection is
  // required each time.
  const Frame frames[] = {{true, true}, {true, false}, {true, true}, {false, false}, {true, true}};
  for (size_t n = 0; n < std::size(frames); ++n) {
    cv::Mat frame = scene(moved);
    detector.expectObjectAt(region, frames[n].present);
    detector.preprocessFrame(frame);
    const BBox found = detector.detectObject();
    ASSERT_FALSE(found.isNull()) << "frame " << n;
    BBox truth = rect(float(moved.x), float(moved.y), float(moved.x + kObject.width),
                      float(moved.y + kObject.height));
    EXPECT_GT(BBox(found).overlapGeneral(truth), 0.85) << "frame " << n;
    bool allInside = true;
    for (const std::vector<cv::KeyPoint>& keypoints : detector.frameKeypoints)
      for (const cv::KeyPoint& k : keypoints)
        allInside = allInside && cv::Rect2f(window).contains(k.pt);
    // Checked both ways: a windowed frame may have no feature outside the window, and a whole
    // search must have at least one, which the textured background supplies.
    EXPECT_EQ(allInside, frames[n].windowed) << "frame " << n;
  }
  testing::internal::GetCapturedStdout();
}

TEST(SearchWindow, IsTheScaledRegionAtLeastTheLeastSideInsideTheFrame) {
  const cv::Size frame(640, 480);
  struct Case {
    BBox region;
    double sides;
    cv::Rect window;
  };
  const float nan = std::nanf("");
  // The window is centred on the region, then moved inside the frame without shrinking if it fits.
  // Region (560, 400) to (640, 480) times 4 is 320 wide around (600, 440), which would start at
  // (440, 280), so it moves back to (320, 160). The second case has 40 x 2 = 80 raised to the
  // least side. A factor of 0, a null region or a NaN corner gives the whole frame.
  const Case cases[] = {
      {rect(200, 150, 300, 250), 3, cv::Rect(100, 50, 300, 300)},
      {rect(300, 200, 340, 240), 2, cv::Rect(192, 92, kLeastSearchSide, kLeastSearchSide)},
      {rect(0, 0, 100, 100), 3, cv::Rect(0, 0, 300, 300)},
      {rect(560, 400, 640, 480), 4, cv::Rect(320, 160, 320, 320)},
      {rect(-500, -500, -400, -400), 3, cv::Rect(0, 0, 300, 300)},
      {rect(100, 100, 400, 400), 10, cv::Rect(0, 0, 640, 480)},
      {rect(200, 150, 300, 250), 0, cv::Rect(0, 0, 640, 480)},
      {BBox(), 3, cv::Rect(0, 0, 640, 480)},
      {rect(nan, 150, 300, 250), 3, cv::Rect(0, 0, 640, 480)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(searchWindow(c.region, frame, c.sides), c.window)
        << c.region.tl << " " << c.region.br << " x " << c.sides;
}

TEST_F(DetectorOnTexture, FrameWithoutFeaturesGivesNullBoxAndKeepsTheBackground) {
  // Taken before the detection, because a successful one would replace these rows.
  const int backgroundRows = detector.backgroundDescriptors[1].rows;
  std::string log;
  // A uniform frame has no corners or blobs, so matching has nothing to work on.
  const BBox found = detectIn(cv::Mat(kFrame, CV_8UC3, cv::Scalar(90, 90, 90)), &log);
  EXPECT_TRUE(found.isNull());
  EXPECT_EQ(found.tr, cv::Point2f(0, 0));
  EXPECT_EQ(found.bl, cv::Point2f(0, 0));
  // The printed threshold never drops below 5 and is cut to a whole number: a minInliers of 3
  // prints 5, one of 9 prints 9.
  const std::string expected = "Number of model inliers (weighted)/thr: 0(0) / " +
                               std::to_string(int(std::max(detector.minInliers, 5.0)));
  // The newline pins the end of the threshold, so that a longer number starting with the same
  // digits does not match.
  EXPECT_NE(log.find(expected + "\n"), std::string::npos) << log;
  EXPECT_EQ(detector.backgroundDescriptors[1].rows, backgroundRows);
}

TEST_F(DetectorOnTexture, UnusableFramesHaveNoFeatures) {
  cv::Mat wide;
  // Keeps the picture and its three channels and changes the depth alone, so the sample type is
  // what makes this frame unusable.
  frameWithObjectAt(kObject.tl()).convertTo(wide, CV_16UC3);
  // An empty frame, a 16-bit one, and one too small for ORB's pyramid.
  for (const cv::Mat& frame : {cv::Mat(), wide, cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3))}) {
    std::string log;
    EXPECT_TRUE(detectIn(frame, &log).isNull());
    EXPECT_NE(log.find("Num. of detected features in image: 0, 0, 0\n"), std::string::npos);
    for (const cv::Mat& descriptors : detector.frameDescriptors) EXPECT_TRUE(descriptors.empty());
  }
}

// The detector takes FREAK's keypoints from ORB's description run, which must
// therefore find what ORB's detection alone finds, in the same order: on a
// small, a 640 x 480 and a 1280 x 720 texture and on a flat frame.
TEST(Detector, OrbDescribesExactlyTheKeypointsItsDetectionFinds) {
  // The detector's ORB settings.
  const cv::Ptr<cv::ORB> orb = cv::ORB::create(2000, 1.2f, 6, 31, 1, 2, cv::ORB::HARRIS_SCORE, 31);
  const cv::Mat frames[] = {blobTexture(kFrame, 3, cv::Scalar::all(0), cv::Scalar::all(255)),
                            blobTexture({640, 480}, 4, cv::Scalar::all(0), cv::Scalar::all(255)),
                            blobTexture({1280, 720}, 5, cv::Scalar::all(0), cv::Scalar::all(255)),
                            cv::Mat(kFrame, CV_8UC3, cv::Scalar::all(90))};
  for (const cv::Mat& frame : frames) {
    SCOPED_TRACE(frame.size());
    cv::Mat grey, descriptors;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::KeyPoint> detected, described;
    orb->detect(grey, detected);
    // The final false makes ORB detect keypoints itself instead of describing ones passed in, so
    // both calls start from the image alone.
    orb->detectAndCompute(grey, cv::noArray(), described, descriptors, false);
    ASSERT_EQ(detected.size(), described.size());
    EXPECT_EQ(descriptors.rows, int(described.size()));
    for (size_t i = 0; i < detected.size(); ++i) {
      // Compared index by index and without tolerance: the same keypoints in another order would
      // fail, as would a rounding difference.
      EXPECT_EQ(detected[i].pt, described[i].pt) << "keypoint " << i;
      EXPECT_EQ(detected[i].size, described[i].size) << "keypoint " << i;
      EXPECT_EQ(detected[i].angle, described[i].angle) << "keypoint " << i;
      EXPECT_EQ(detected[i].response, described[i].response) << "keypoint " << i;
      EXPECT_EQ(detected[i].octave, described[i].octave) << "keypoint " << i;
      EXPECT_EQ(detected[i].class_id, described[i].class_id) << "keypoint " << i;
    }
  }
}

TEST(Detector, GreyFrameIsUsedAsItsOwnGreyImage) {
  cv::Mat grey;
  cv::cvtColor(frameWithObjectAt(kObject.tl()), grey, cv::COLOR_BGR2GRAY);
  cv::Mat equalChannels;
  // Three equal channels convert back to the same grey value, so both detectors should work on
  // identical pixels. Neither is initialised, since extraction needs no model.
  cv::cvtColor(grey, equalChannels, cv::COLOR_GRAY2BGR);
  Detector fromGrey, fromColour;
  testing::internal::CaptureStdout();
  fromGrey.preprocessFrame(grey);
  fromColour.preprocessFrame(equalChannels);
  testing::internal::GetCapturedStdout();
  for (size_t t = 0; t < size_t(Detector::kFeatureTypes); ++t) {
    ASSERT_GT(fromGrey.frameKeypoints[t].size(), 0u) << "type " << t;
    ASSERT_EQ(fromGrey.frameKeypoints[t].size(), fromColour.frameKeypoints[t].size());
    // The infinity norm is the largest single difference, so 0 means that the descriptors are
    // equal element by element.
    EXPECT_EQ(cv::norm(fromGrey.frameDescriptors[t], fromColour.frameDescriptors[t], cv::NORM_INF),
              0.0);
  }
}

TEST(Detector, DetectionsDoNotDependOnTheGlobalGeneratorButOnTheSeed) {
  const cv::Point shifts[] = {{12, 5}, {-25, 15}};
  std::vector<std::vector<std::pair<double, double>>> statistics;
  // Each run uses a fresh detector and also overwrites `statistics`, so a caller must copy that
  // before the next run. `disturb` reseeds and advances the C library's generator at points where
  // a hidden dependence on it would show.
  auto run = [&](bool disturb, int seed = 1) {
    Detector detector;
    detector.setSeed(seed);
    cv::Mat first = frameWithObjectAt(kObject.tl());
    BBox region = initialRegion();
    std::vector<BBox> found;
    testing::internal::CaptureStdout();
    if (disturb) std::srand(12345);
    detector.init(first, region, 5.0);
    for (const cv::Point& shift : shifts) {
      if (disturb) std::rand();
      cv::Mat frame = frameWithObjectAt(kObject.tl() + shift);
      detector.preprocessFrame(frame);
      found.push_back(detector.detectObject());
    }
    testing::internal::GetCapturedStdout();
    statistics = detector.distanceStats;
    return found;
  };
  const std::vector<BBox> a = run(false), b = run(true);
  for (size_t k = 0; k < a.size(); ++k) {
    EXPECT_FALSE(a[k].isNull()) << "frame " << k;
    EXPECT_EQ(a[k].tl, b[k].tl) << "frame " << k;
    EXPECT_EQ(a[k].br, b[k].br) << "frame " << k;
  }
  // The model's chance statistics are drawn: another seed draws others, the
  // same ones on every run.
  const auto designed = statistics;
  // The boxes are ignored here; the run is made for the statistics it leaves behind.
  run(false, 2);
  const auto seeded = statistics;
  EXPECT_NE(seeded, designed);
  // Seed 2 again, this time with the global generator disturbed, must reproduce the undisturbed
  // run exactly.
  run(true, 2);
  EXPECT_EQ(statistics, seeded);
}

// The matching on hand-made descriptors: two float features (type 0) and five
// one-byte bit strings (type 2); type 1 has frame features but no model.
class DetectorMatching : public testing::Test {
 protected:
  // Descriptor rows, keypoints and statistics of a type share their indices, so a row added to one
  // needs an entry in the others. Statistics are pairs of mean and deviation.
  void SetUp() override {
    detector.modelDescriptors[0] = (cv::Mat_<float>(1, 2) << 0, 0);
    detector.modelKeypoints[0] = {cv::KeyPoint(-1, -2, 3)};
    detector.distanceStats[0] = {{100, 1}};
    detector.frameDescriptors[0] = (cv::Mat_<float>(2, 2) << 3, 4, 0, 0);
    detector.frameKeypoints[0] = {cv::KeyPoint(10, 10, 3), cv::KeyPoint(20, 20, 3)};

    detector.frameDescriptors[1] = (cv::Mat_<unsigned char>(1, 1) << 0x01);
    detector.frameKeypoints[1] = {cv::KeyPoint(1, 1, 3)};

    detector.modelDescriptors[2] = (cv::Mat_<unsigned char>(2, 1) << 0x00, 0xFF);
    detector.modelKeypoints[2] = {cv::KeyPoint(5, 6, 3), cv::KeyPoint(7, 8, 3)};
    // Zero spread lets any distance other than 3 count as significant for model feature 0. For
    // feature 1 a distance of 1 is exactly typical and fails.
    detector.distanceStats[2] = {{3, 0}, {1, 1}};
    // Bit distances from 0x0F to the five frame features below are 3, 1, 5, 2 and 4. A match
    // passes when it is under 0.8 of that: 1 < 2.4 for the first, but 2 is not < 1.6 for the
    // fourth.
    detector.backgroundDescriptors[2] = (cv::Mat_<unsigned char>(1, 1) << 0x0F);
    detector.frameDescriptors[2] = (cv::Mat_<unsigned char>(5, 1) << 0x01, 0x07, 0xFE, 0x03, 0x00);
    for (int i = 0; i < 5; ++i) detector.frameKeypoints[2].emplace_back(float(30 + i), 40.0f, 3.0f);
  }

  Detector detector;
};

TEST_F(DetectorMatching, KeepsMatchesBetterThanBackgroundAndChance) {
  std::vector<cv::Point2f> modelPoints, imagePoints;
  std::vector<double> distances;
  std::vector<int> modelIndices, imageIndices, types;
  // The six outputs run in parallel, entry k of each describing the same match. They come ordered
  // by type and then by frame feature, which the exact comparisons below rely on.
  detector.flannMatcherImg2Model_parallel(modelPoints, imagePoints, distances, modelIndices,
                                          imageIndices, types);
  // Type 0: frame 0 at distance 5 (L2, not squared) passes; frame 1 at distance
  // 0 fails against the doubled distance that stands in for the background.
  // Type 2: frame 0 (d 1, background 3) passes; frame 1 (d 3, background 1)
  // and frame 3 (d 2, background 2) are closer to the background; frame 2 has
  // exactly its model feature's typical distance; frame 4 (d 0) passes.
  EXPECT_EQ(types, std::vector<int>({0, 2, 2}));
  EXPECT_EQ(imageIndices, std::vector<int>({0, 0, 4}));
  EXPECT_EQ(modelIndices, std::vector<int>({0, 0, 0}));
  EXPECT_EQ(distances, std::vector<double>({5, 1, 0}));
  EXPECT_EQ(modelPoints, std::vector<cv::Point2f>({{-1, -2}, {5, 6}, {5, 6}}));
  EXPECT_EQ(imagePoints, std::vector<cv::Point2f>({{10, 10}, {30, 40}, {34, 40}}));
}

TEST_F(DetectorMatching, TooLittleInlierWeightGivesNullBox) {
  detector.modelBox = rect(-10, -10, 10, 10);
  // The acceptance threshold is at least 5 even so. The three matches that survive weigh at most 1
  // each, so their sum cannot reach it, whatever mapping is fitted to them.
  detector.minInliers = 3;
  testing::internal::CaptureStdout();
  const BBox found = detector.detectObject();
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(found.isNull());
  EXPECT_NE(log.find("Number of model inliers (weighted)/thr: "), std::string::npos);
}

}  // namespace
