#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "fot/cell_structure.h"
#include "fot/rand_generator.h"
#include "base/properties.h"

// The flock of trackers: a grid of local optical-flow trackers over the region,
// of which the reliable ones give a robust estimate of the region's motion.
class FoTTracker {
 public:
  // After each frame: 0 template correlation mapped to 0 ... 1; 1 the share of
  // inliers with a good Markov prediction, capped at 0.2 once it has fallen to
  // 0.2; 2 the share of successful flows; 3 the share of inliers.
  std::vector<double> confidence;
  cv::Mat prevGray;
  BBox bbox;
  LTStructureIface* structure = nullptr;  // owned
  int templateSize = 0;
  cv::Mat objectTemplate;
  int kltFlags = 0;
  int kltWinSize = 0;
  int kltMaxLevel = 0;
  int kltCount = 0;
  double kltEps = 0;
  bool useForwardBackward = false;
  int ransacTransformationType = 0;
  int ransacMaxIter = 0;
  double ransacThrSquare = 0;
  double ransacProb = 0;
  // RANSAC by default: it scored higher than median flow on our sequences.
  bool useRansac = true;
  // The flock's own source of RANSAC samples.
  RandGenerator random;

  FoTTracker() = default;
  FoTTracker(const FoTTracker&) = delete;
  FoTTracker& operator=(const FoTTracker&) = delete;
  ~FoTTracker();

  void initTracker(cv::Mat& frame, BBox& region, Properties& p);
  // Moves `bbox` with the flock and refreshes `confidence`.
  void track(cv::Mat& frame);

 private:
  // cur warped so that the region's corners land on the template's corners.
  cv::Mat warpToTemplate(const cv::Mat& image, const BBox& region) const;
  // The optical flow's pyramid of a grey frame: what the flow builds of each
  // image it is given. The levels' derivatives are made for each flow only
  // around the points it follows (flow_derivatives.h).
  std::vector<cv::Mat> pyramidOf(const cv::Mat& grey) const;

  // prevGray's pyramid, made when prevGray was the current frame: each frame's
  // pyramid serves its forward and backward flows and the next frame's.
  std::vector<cv::Mat> prevPyramid;
  // The grey image prevPyramid is of; another prevGray (as the fusion sets it
  // when it lays the flock anew) has its pyramid made again.
  cv::Mat pyramidSource;
};
