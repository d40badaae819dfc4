#pragma once

#include <vector>

#include <opencv2/core.hpp>

// One small optical-flow tracker of the flock, sitting in one grid cell.
struct LocalTracker {
  cv::Point2f position;           // start of the flow, previous frame
  cv::Point2f trackedPosition;    // result of the forward flow, current frame
  cv::Point2f backwardPosition;   // result of the backward flow, previous frame
  cv::Point2f canonicalPosition;  // cell centre in the unit square
  cv::Point2f cellCentre;         // cell centre in the current region
  float markovPrediction = 1;
  float nccValue = 1;
  float neighbourhoodValue = 1;
  float fbError = 0;  // squared forward-backward distance
  unsigned char status = 1;
  float flowError = 0;
  int state = 1;  // 1 if an inlier of the last motion estimate
  // Markov counters of the inlier/outlier history; count0 never starts at 0
  // so that the outlier branch of the prediction is defined.
  float count11 = 1;
  float count01 = 0;
  float count1 = 1;
  float count0 = 0.00001f;
  std::vector<unsigned int> history;  // 1 inlier / 0 outlier, oldest first, recent ones only
  std::vector<LocalTracker*> neighbours;
};
