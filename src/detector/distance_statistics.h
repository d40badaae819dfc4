#pragma once

#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "fot/rand_generator.h"

// For every model descriptor (row of `modelDescriptors`): the mean and the
// standard deviation of its distances (OpenCV norm `normType`) to a random
// sample of the frame's descriptors. A match whose distance is typical of
// such arbitrary pairs is a chance match. One shuffle of the frame's index
// list, continued from row to row, draws each row's sample from `random`.
std::vector<std::pair<double, double>> distanceStatistics(const cv::Mat& modelDescriptors,
                                                          const cv::Mat& frameDescriptors,
                                                          int normType, RandGenerator& random);
