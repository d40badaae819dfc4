#include "detector/detector.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include <opencv2/imgproc.hpp>

#include "base/stage_profile.h"
#include "detector/chance_screen.h"
#include "detector/channel_mean.h"
#include "detector/detection_rules.h"
#include "detector/distance_statistics.h"
#include "detector/feature_split.h"
#include "detector/freak/freak.h"
#include "detector/hamming_matcher.h"
#include "detector/l2_matcher.h"
#include "detector/hesaff/sim_hessian_detector.h"
#include "detector/object_mask.h"
#include "detector/row_selection.h"
#include "detector/search_window.h"
#include "detector/working_scale.h"
#include "fot/robust_estimator.h"

namespace {

// Settings of the feature extractors.
HessianParams hessianParams() {
  HessianParams p;
  p.doubleInput = 0;
  p.scalesPerOctave = 3;
  p.baseSigma = 1.6f;
  p.responseThreshold = 3.4133332f;
  p.edgeRatio = 10.0f;
  p.border = 5;
  p.extremumRadius = 0;
  p.useExtremumRadius = false;
  return p;
}

ShapeParams shapeParams() {
  ShapeParams p;
  p.patchSize = 41;
  p.shapeSigma = 1.6f;
  p.regionScale = 5.196152f;
  return p;
}

SiftParams siftParams() {
  SiftParams p;
  p.gridSize = 4;
  p.angleBins = 8;
  p.clipValue = 0.2f;
  p.patchSize = 41;
  return p;
}

cv::Ptr<cv::ORB> createOrb() {
  return cv::ORB::create(2000, 1.2f, 6, 31, 1, 2, cv::ORB::HARRIS_SCORE, 31);
}

constexpr int kFlannTrees = 4;
constexpr int kFlannChecks = 32;

constexpr int kRansacIterations = 2000;
constexpr double kRansacThreshold = 9.0;  // squared pixels: 3 pixels
constexpr double kRansacConfidence = 0.98;
// Shown beside the inlier weight; the acceptance itself uses a 5.01 floor.
constexpr double kReportedFloor = 5.0;

// Where a new thread's cv::theRNG() starts. The k-d trees are those that
// training afresh for every frame on a new thread would draw: the model's from
// this state, the background's from where the model's left the generator.
const uint64 kNewThreadGeneratorState = cv::RNG().state;

// ORB's coarsest level halves the frame and must keep a pixel; a frame this
// small has no Hessian keypoints either.
constexpr int kMinFrameSide = 2;

bool isUsableFrame(const cv::Mat& frame) {
  return frame.rows >= kMinFrameSide && frame.cols >= kMinFrameSide && frame.depth() == CV_8U &&
         (frame.channels() == 1 || frame.channels() == 3);
}

void printSizes(std::ostream& out, const char* label,
                const std::vector<std::vector<cv::KeyPoint>>& keypoints) {
  out << label << keypoints[0].size() << ", " << keypoints[1].size() << ", "
            << keypoints[2].size() << std::endl;
}

}  // namespace

Detector::Detector()
    : frameDescriptors(kFeatureTypes),
      frameKeypoints(kFeatureTypes),
      modelDescriptors(kFeatureTypes),
      backgroundDescriptors(kFeatureTypes),
      modelKeypoints(kFeatureTypes),
      distanceStats(kFeatureTypes),
      modelTrees(kFlannTrees, kFlannChecks),
      backgroundTrees(kFlannTrees, kFlannChecks),
      hessian(std::make_unique<SimHessianDetector>(hessianParams(), shapeParams(), siftParams())) {}

Detector::~Detector() = default;

void Detector::init(cv::Mat& frame, BBox& frameRegion, double) {
  // A second init learns a new model rather than adding to the old one.
  modelTrees.reset();
  backgroundTrees.reset();
  for (int t = 0; t < kFeatureTypes; ++t) {
    modelDescriptors[size_t(t)] = cv::Mat();
    backgroundDescriptors[size_t(t)] = cv::Mat();
    modelKeypoints[size_t(t)].clear();
    distanceStats[size_t(t)].clear();
  }

  frameScale = WorkingScale(frame.size(), workingSide);
  const cv::Mat working = isUsableFrame(frame) ? frameScale.toWorking(frame) : frame;
  extractFeatures(working, false);

  // The model lives at the working resolution.
  const BBox region = frameScale.toWorking(frameRegion);
  const cv::Point2f centre = (region.tl + region.tr + region.bl + region.br) * 0.25f;
  modelBox.tl = region.tl - centre;
  modelBox.tr = region.tr - centre;
  modelBox.bl = region.bl - centre;
  modelBox.br = region.br - centre;

  const ObjectMask object = segmentObject(working, region);
  *commentary << "Use segmentation: " << object.foregroundMean << std::endl;
  const bool useSegmentation = object.isTrusted();

  std::vector<int> modelSizes;
  for (size_t t = 0; t < size_t(kFeatureTypes); ++t) {
    FeatureSplit split = splitFeatures(frameKeypoints[t], frameDescriptors[t], region, centre,
                                       object.mask, useSegmentation);
    modelKeypoints[t] = std::move(split.modelKeypoints);
    modelDescriptors[t] = split.modelDescriptors;
    distanceStats[t] = distanceStatistics(modelDescriptors[t], frameDescriptors[t],
                                          t == 0 ? cv::NORM_L2 : cv::NORM_HAMMING, random);
    // The frame's rows are done with: the background's are kept in them.
    backgroundDescriptors[t] = keepRows(frameDescriptors[t], split.backgroundRows);
    modelSizes.push_back(int(modelKeypoints[t].size()));
  }
  printSizes(*commentary, "Num of features in model : ", modelKeypoints);
  minInliers = minInliersForModel(modelSizes);
}

void Detector::setWorkingSide(int longerSide) { workingSide = longerSide; }

void Detector::setKeypointBound(int keypoints) { keypointBound = std::max(0, keypoints); }

void Detector::setExactMatching(bool exact) { exactMatching = exact; }

void Detector::setSeed(int seed) { random.useSeed(seed); }

void Detector::setSearchWindow(double sides, int period) {
  searchSides = sides;
  fullSearchPeriod = std::max(0, period);
}

void Detector::expectObjectAt(const BBox& region, bool present) {
  expected = region;
  expectedPresent = present;
}

void Detector::preprocessFrame(cv::Mat& frame) {
  frameScale = WorkingScale(frame.size(), workingSide);
  if (!isUsableFrame(frame)) {
    extractFeatures(frame, true);
    return;
  }
  const cv::Size working = frameScale.scales() ? frameScale.workingSize() : frame.size();
  const cv::Rect window = frameWindow(working);
  // A window is scaled down on its own, so that a large frame costs what
  // its window does.
  if (window.size() == working)
    extractFeatures(frameScale.toWorking(frame), true);
  else
    extractFeatures(frameScale.toWorking(frame, window), true, cv::Point2f(window.tl()));
}

cv::Rect Detector::frameWindow(cv::Size working) {
  const cv::Rect whole(cv::Point(), working);
  const bool fullDue = fullSearchPeriod > 0 && windowedFrames + 1 >= fullSearchPeriod;
  if (!(searchSides > 0) || !expectedPresent || fullDue) {
    windowedFrames = 0;
    return whole;
  }
  const cv::Rect window = searchWindow(frameScale.toWorking(expected), working, searchSides);
  windowedFrames = window == whole ? 0 : windowedFrames + 1;
  return window;
}

void Detector::extractFeatures(cv::Mat frame, bool bounded, cv::Point2f offset) {
  for (auto& keypoints : frameKeypoints) keypoints.clear();
  // The last frame's rows go before this frame's are made.
  for (cv::Mat& descriptors : frameDescriptors) descriptors.release();
  cv::Mat siftDescriptors, freakDescriptors, orbDescriptors;

  if (isUsableFrame(frame)) {
    // The conversions go into the storage of the last frame's: nothing else
    // holds it.
    cv::Mat grayImage = frame;
    cv::Mat& floatImage = floatStorage;
    if (frame.channels() == 3) {
      cv::cvtColor(frame, greyStorage, cv::COLOR_BGR2GRAY);
      grayImage = greyStorage;
      channelMean(frame, floatImage);
    } else {
      frame.convertTo(floatImage, CV_32F, 1, 0);
    }
    // Only the conversions are read from here on: a frame scaled to the
    // working size gives its room back before ORB builds its pyramid.
    frame.release();

    SimHessianDetector& keypoints = *hessian;
    keypoints.keypointBound = bounded ? keypointBound : 0;
    hessianThread.start([&keypoints, &floatImage] {
      StageTimer timer(Stage::hessianSift);
      keypoints.detectPyramidKeypoints(floatImage);
    });

    {
      StageTimer timer(Stage::orb);
      // ORB describes exactly the keypoints that its detection alone finds, so
      // one run gives FREAK's keypoints too.
      createOrb()->detectAndCompute(grayImage, cv::noArray(), frameKeypoints[2], orbDescriptors,
                                    false);
      frameKeypoints[1] = frameKeypoints[2];
    }
    {
      StageTimer timer(Stage::freak);
      // Upright patterns scaled with the keypoint: pattern scale 22, 4 octaves.
      // FREAK drops the keypoints whose pattern leaves the frame. Its
      // integral image is made afresh in the room ORB's pyramid has just
      // left: kept from the last frame, it would sit beside that pyramid.
      Freak(false, true, 22.0f, 4).compute(grayImage, frameKeypoints[1], freakDescriptors);
    }
    {
      StageTimer timer(Stage::matching);
      // This thread would only wait for the Hessian keypoints: train meanwhile
      // what a new background has made stale, instead of in the matching.
      trainKdTrees();
    }

    hessianThread.wait();

    if (!keypoints.keys.empty())
      siftDescriptors.create(int(keypoints.keys.size()), siftDescriptorSize, CV_32F);
    for (size_t j = 0; j < keypoints.keys.size(); ++j) {
      const Keypoint& k = keypoints.keys[j];
      frameKeypoints[0].push_back(cv::KeyPoint(k.x + offset.x, k.y + offset.y, k.scale, -1, 0, 0, -1));
      float* row = siftDescriptors.ptr<float>(int(j));
      for (int i = 0; i < siftDescriptorSize; ++i) row[i] = float(k.desc[i]);
    }
    // The window's keypoints in the frame.
    if (offset != cv::Point2f())
      for (size_t t = 1; t < size_t(kFeatureTypes); ++t)
        for (cv::KeyPoint& keypoint : frameKeypoints[t]) keypoint.pt += offset;
  }

  printSizes(*commentary, "Num. of detected features in image: ", frameKeypoints);
  // The matrices are this call's own, so nothing else shares them.
  frameDescriptors[0] = siftDescriptors;
  frameDescriptors[1] = freakDescriptors;
  frameDescriptors[2] = orbDescriptors;
}

void Detector::trainKdTrees() {
  if (exactMatching || modelDescriptors[0].rows < 1) return;
  // The rows are handed to the trees and held through them, once, with no
  // copy beside them while the trees are built: nothing writes into them
  // afterwards (a new background is made in a new frame's rows).
  const uint64 backgroundState =
      modelTrees.train(std::move(modelDescriptors[0]), kNewThreadGeneratorState);
  modelDescriptors[0] = modelTrees.rows();
  if (backgroundDescriptors[0].rows > 0) {
    backgroundTrees.train(std::move(backgroundDescriptors[0]), backgroundState);
    backgroundDescriptors[0] = backgroundTrees.rows();
  }
}

void Detector::flannMatcherImg2Model_parallel(std::vector<cv::Point2f>& modelPoints,
                                              std::vector<cv::Point2f>& imagePoints,
                                              std::vector<double>& distances,
                                              std::vector<int>& modelIndices,
                                              std::vector<int>& imageIndices,
                                              std::vector<int>& types) {
  // One type after the other, each searched over all cores in fixed chunks.
  for (size_t t = 0; t < size_t(kFeatureTypes); ++t) {
    if (modelDescriptors[t].rows < 1 || frameDescriptors[t].rows < 1) continue;
    std::vector<cv::DMatch> toModel;
    if (t == 0) {
      // A k-d tree search costs far more than the distances to a model's
      // rows: the trees search only the rows that could pass the chance test.
      const std::vector<unsigned char> searched =
          mayPassChanceTest(frameDescriptors[t], modelDescriptors[t], distanceStats[t]);
      std::vector<int> searchedIndex;
      for (size_t i = 0; i < searched.size(); ++i)
        if (searched[i]) searchedIndex.push_back(int(i));
      const cv::Mat searchedRows = selectRows(frameDescriptors[t], searchedIndex);
      if (exactMatching) {
        matchL2(searchedRows, modelDescriptors[t], toModel);
      } else {
        trainKdTrees();
        modelTrees.match(searchedRows, toModel);
      }
      for (cv::DMatch& m : toModel)
        m.queryIdx = m.queryIdx >= 0 && size_t(m.queryIdx) < searchedIndex.size()
                         ? searchedIndex[size_t(m.queryIdx)]
                         : -1;
    } else {
      matchHamming(frameDescriptors[t], modelDescriptors[t], toModel);
    }

    // The background only decides on matches unlike a chance match, so only
    // their frame features are searched in it: each query's nearest
    // neighbour is the same whatever the other queries are.
    std::vector<cv::DMatch> candidates;
    std::vector<int> candidateIndex;
    for (const cv::DMatch& m : toModel) {
      const size_t i = size_t(m.queryIdx), j = size_t(m.trainIdx);
      if (i >= size_t(frameDescriptors[t].rows) || i >= frameKeypoints[t].size() ||
          j >= modelKeypoints[t].size() || j >= distanceStats[t].size())
        continue;
      if (!passesChanceTest(m.distance, distanceStats[t][j].first, distanceStats[t][j].second))
        continue;
      candidates.push_back(m);
      candidateIndex.push_back(int(i));
    }
    if (candidates.empty()) continue;
    const cv::Mat candidateRows = selectRows(frameDescriptors[t], candidateIndex);

    // Paired by the candidate's index, not by position, so that a feature the
    // matcher skipped cannot shift the pairing; without a background the
    // background distance is twice the model distance.
    std::vector<double> bgDistance(candidates.size(), std::numeric_limits<double>::quiet_NaN());
    if (backgroundDescriptors[t].rows < 1) {
      for (size_t k = 0; k < candidates.size(); ++k) bgDistance[k] = candidates[k].distance * 2;
    } else {
      std::vector<cv::DMatch> toBackground;
      if (t == 0 && exactMatching)
        matchL2(candidateRows, backgroundDescriptors[t], toBackground);
      else if (t == 0)
        backgroundTrees.match(candidateRows, toBackground);
      else
        matchHamming(candidateRows, backgroundDescriptors[t], toBackground);
      for (const cv::DMatch& m : toBackground)
        if (m.queryIdx >= 0 && size_t(m.queryIdx) < bgDistance.size())
          bgDistance[size_t(m.queryIdx)] = m.distance;
    }

    for (size_t k = 0; k < candidates.size(); ++k) {
      const double d = candidates[k].distance;
      if (!passesBackgroundTest(d, bgDistance[k])) continue;
      const size_t i = size_t(candidates[k].queryIdx), j = size_t(candidates[k].trainIdx);
      modelPoints.push_back(modelKeypoints[t][j].pt);
      imagePoints.push_back(frameKeypoints[t][i].pt);
      distances.push_back(d);
      modelIndices.push_back(int(j));
      imageIndices.push_back(int(i));
      types.push_back(int(t));
    }
  }
}

BBox Detector::detectObject() {
  std::vector<cv::Point2f> modelPoints, imagePoints;
  std::vector<double> distances;
  std::vector<int> modelIndices, imageIndices, types;
  StageTimer matchingTimer(Stage::matching);
  flannMatcherImg2Model_parallel(modelPoints, imagePoints, distances, modelIndices, imageIndices,
                                 types);
  matchingTimer.stop();
  StageTimer timer(Stage::verification);
  const int n = int(modelPoints.size());

  std::vector<double> typeWeight;
  for (const cv::Mat& descriptors : modelDescriptors)
    typeWeight.push_back(matchWeight(descriptors.rows, modelDescriptors[0].rows));
  std::vector<double> weights;
  for (int type : types) weights.push_back(typeWeight[size_t(type)]);
  const std::vector<unsigned char> mask(size_t(n), 1);
  std::vector<int> indices(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) indices[size_t(j)] = j;

  const RobustEstimator::TransformationModel estimate = RobustEstimator::ransac_w(
      indices, modelPoints, imagePoints, mask, n, weights, RobustEstimator::SIMILARITY,
      kRansacIterations, kRansacThreshold, kRansacConfidence, random);
  const BBox result = mapRegion(modelBox, estimate.model);

  double inlierWeight = 0;
  for (int k : estimate.inliers) inlierWeight += typeWeight[size_t(types[size_t(k)])];
  *commentary << "Number of model inliers (weighted)/thr: " << estimate.inliers.size() << "("
            << inlierWeight << ") / " << std::max(minInliers, kReportedFloor) << std::endl;

  if (!isDetectionAccepted(estimate.score, minInliers, result)) return BBox();

  // The new background makes the trees stale: they and the rows they hold go
  // before the new rows are made (trees trained again on equal rows are the
  // same trees).
  backgroundTrees.reset();
  for (size_t t = 0; t < size_t(kFeatureTypes); ++t) {
    const size_t rows = std::min(frameKeypoints[t].size(), size_t(frameDescriptors[t].rows));
    std::vector<int> outside;
    for (size_t i = 0; i < rows; ++i)
      if (!result.containsStrictly(frameKeypoints[t][i].pt)) outside.push_back(int(i));
    // The old rows go first; the new are kept in the frame's, which are done
    // with.
    backgroundDescriptors[t].release();
    backgroundDescriptors[t] = keepRows(frameDescriptors[t], outside);
  }
  return frameScale.toFrame(result);
}
