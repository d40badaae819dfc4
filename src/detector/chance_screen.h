#pragma once

#include <utility>
#include <vector>

#include <opencv2/core.hpp>

// Which frame rows could give a match that passes the chance test: 1 for a
// row whose L2 distance to some model row j < stats.size() is, allowing for
// the rounding of any way of computing it, unlike row j's typical distance
// (stats[j], mean and deviation); 0 for a row whose distance to every such
// model row is typical. A 0 row fails the chance test whichever model row a
// search finds for it, so it need not be searched at all. Fixed chunks of
// rows are screened in parallel.
std::vector<unsigned char> mayPassChanceTest(const cv::Mat& frameRows, const cv::Mat& modelRows,
                                             const std::vector<std::pair<double, double>>& stats);
