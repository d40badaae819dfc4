#pragma once

#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

#include "base/bbox.h"
#include "base/worker_thread.h"
#include "detector/trained_matcher.h"
#include "detector/working_scale.h"
#include "fot/rand_generator.h"

class SimHessianDetector;

// Re-finds the object in a frame by matching local features against a model
// learnt on the first frame, verified by weighted RANSAC. Three feature types,
// indexed t in every per-type container:
//   0  Hessian keypoints with SIFT descriptors (float rows, randomised k-d trees)
//   1  ORB keypoints with FREAK descriptors (bytes, brute-force Hamming)
//   2  ORB keypoints with ORB descriptors (bytes, brute-force Hamming)
class Detector {
 public:
  static constexpr int kFeatureTypes = 3;

  Detector();
  ~Detector();
  // The Hessian keypoints' storage is its own.
  Detector(const Detector&) = delete;
  Detector& operator=(const Detector&) = delete;

  // Before init: frames whose longer side exceeds longerSide pixels are
  // scaled down to it for the features, their detections mapped back to the
  // frame; 0 (the default) or less keeps the full resolution, and with it
  // every result bit for bit.
  void setWorkingSide(int longerSide);
  // Frames after the first describe at most this many Hessian keypoints,
  // the strongest; 0 (the default) or less describes them all. The first
  // frame's, which make the model, are never bounded.
  void setKeypointBound(int keypoints);
  // True: the SIFT rows are matched to their exact nearest model and
  // background rows, and no k-d trees are trained; false (the default): to
  // the rows that the k-d trees find.
  void setExactMatching(bool exact);
  // With sides > 0, frames after the first search their features only in
  // the window of `sides` times the expected region around it (see
  // search_window.h), except every fullSearchPeriod-th frame (0: none) and
  // every frame after one on which the object was not present, which search
  // the whole frame. 0 (the default) always searches the whole frame.
  void setSearchWindow(double sides, int fullSearchPeriod);
  // Before init: the seed of the verification's draws (1, the default, draws
  // as designed); another seed than the last starts them afresh.
  void setSeed(int seed);
  // Before preprocessFrame: the last output, in frame pixels, and whether
  // the object was present on it.
  void expectObjectAt(const BBox& region, bool present);

  // Learns the model from the first frame (8-bit BGR) and the initial region.
  // The third argument is ignored: the threshold follows from the model. The
  // frame's descriptors are left empty: the background keeps its rows in them.
  void init(cv::Mat& frame, BBox& region, double);

  // Extracts the frame's features of the three types into frameKeypoints and
  // frameDescriptors. An 8-bit one-channel frame is taken as grey; a frame of
  // any other kind than 8-bit grey or BGR, or smaller than 2 x 2, has no
  // features.
  void preprocessFrame(cv::Mat& frame);

  // Appends, for every match of the frame's features to the model that is
  // clearly better than the background and unlike a chance match, the model
  // position (relative to the initial centre), the frame position, the
  // distance, both indices and the type; ordered by type, then frame index.
  void flannMatcherImg2Model_parallel(std::vector<cv::Point2f>& modelPoints,
                                      std::vector<cv::Point2f>& imagePoints,
                                      std::vector<double>& distances,
                                      std::vector<int>& modelIndices,
                                      std::vector<int>& imageIndices, std::vector<int>& types);

  // The object's region in the frame given to the last preprocessFrame, or a
  // null box when the match is not convincing. An accepted detection renews
  // the background descriptors from the rest of the frame, in the frame's
  // descriptors, which it leaves empty.
  BBox detectObject();

  // Keypoints and regions below are at the working resolution.
  std::vector<cv::Mat> frameDescriptors;
  std::vector<std::vector<cv::KeyPoint>> frameKeypoints;
  BBox modelBox;
  std::vector<cv::Mat> modelDescriptors;
  std::vector<cv::Mat> backgroundDescriptors;
  std::vector<std::vector<cv::KeyPoint>> modelKeypoints;
  std::vector<std::vector<std::pair<double, double>>> distanceStats;
  double minInliers = 0;
  // Where the model sizes, feature counts and inlier counts are written.
  std::ostream* commentary = &std::cout;

 private:
  // preprocessFrame on the frame at the working resolution, or on a window
  // of it whose top-left corner is at `offset` there; `bounded` applies the
  // keypoint bound.
  void extractFeatures(cv::Mat frame, bool bounded, cv::Point2f offset = {});
  // The part of the working frame that this frame searches.
  cv::Rect frameWindow(cv::Size working);
  // Trains the SIFT model's k-d trees and then the SIFT background's on the
  // current descriptors, unless they are trained on them already.
  void trainKdTrees();

  int workingSide = 0;
  int keypointBound = 0;
  bool exactMatching = false;
  double searchSides = 0;
  int fullSearchPeriod = 0;
  // Frames searched in a window since the last whole one.
  int windowedFrames = 0;
  BBox expected;
  bool expectedPresent = false;
  // The last frame's scale to the working resolution.
  WorkingScale frameScale;
  // Our own draws, so that detections do not depend on anybody else's.
  RandGenerator random;
  // k-d trees of the SIFT model and background, reused from frame to frame
  // while those descriptors stay the same.
  TrainedMatcher modelTrees;
  TrainedMatcher backgroundTrees;
  // Kept for the run: the Hessian keypoints run on it while this thread
  // extracts the other features.
  WorkerThread hessianThread;
  // Kept from frame to frame with their storage: the Hessian keypoints and
  // the frame's grey and float images.
  std::unique_ptr<SimHessianDetector> hessian;
  cv::Mat greyStorage;
  cv::Mat floatStorage;
};
