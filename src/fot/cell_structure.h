#pragma once

#include <vector>

#include <opencv2/core.hpp>

#include "base/bbox.h"
#include "fot/local_tracker.h"
#include "fot/reliability_prediction.h"
#include "base/properties.h"

// How the flock's tracker and the fusion core use the local trackers.
class LTStructureIface {
 public:
  // In grid order: row by row from the top, left to right.
  std::vector<LocalTracker> trackers;

  LTStructureIface() = default;
  // The records point at each other; a copy would point into the original.
  LTStructureIface(const LTStructureIface&) = delete;
  LTStructureIface& operator=(const LTStructureIface&) = delete;
  virtual ~LTStructureIface() = default;

  virtual void initStructure(BBox& region, Properties& p) = 0;
  virtual void updatePosition(BBox& region) = 0;
  virtual void resetPosition(BBox& region) = 0;
  virtual void predictReliability(cv::Mat& prev, cv::Mat& cur) = 0;
  virtual void getTentativeInliersIdx(std::vector<int>& idx) = 0;
  virtual void updateModels(std::vector<int>& inliers) = 0;
};

// A grid of rows x columns cells over the region, one local tracker per cell.
// The grid lives in the unit square and is mapped onto the region by a
// perspective transformation, so it follows rotation and perspective too.
class CellStructure : public LTStructureIface {
 public:
  ReliabilityPrediction prediction;
  float markovThr = 0;
  float nhThr = 0;
  int numLocalTrackers = 0;
  int gridRows = 0;
  int gridCols = 0;
  cv::Point2f canonicalCorners[4];  // tl, tr, bl, br of the unit square

  // Lays out at least one row and one column, whatever the region's shape.
  void initStructure(BBox& region, Properties& p) override;
  // Re-seeds at its cell centre every local tracker that left its cell or the region.
  void updatePosition(BBox& region) override;
  // Restores every record's predictors and Markov counters and re-seeds them all.
  void resetPosition(BBox& region) override;
  void predictReliability(cv::Mat& prev, cv::Mat& cur) override;
  // The local trackers that the motion estimate may sample, in increasing order.
  void getTentativeInliersIdx(std::vector<int>& idx) override;
  // Records which local trackers supported the motion; feeds their Markov counters.
  void updateModels(std::vector<int>& inliers) override;

  void getNeighbourhood(int k, std::vector<LocalTracker*>& out);
  cv::Mat getCanonicalTransformation(BBox& region);
  // False when a neighbour's cell centre is strictly nearer to the tracked position.
  bool isInCell(LocalTracker& t);
  void updatePosition(BBox& region, bool force);
};
