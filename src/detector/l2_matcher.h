#pragma once

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

// For every row of `query`, the row of `train` nearest by L2 distance (float
// rows of equal width, CV_32F): the exact nearest neighbour, where the k-d
// trees find an approximate one. One match per query row in query order,
// its distance the square root of the squared distance, the lowest train
// index among equal distances; none when either table is empty. Fixed chunks
// of queries are searched in parallel, so the result does not depend on the
// thread count.
void matchL2(const cv::Mat& query, const cv::Mat& train, std::vector<cv::DMatch>& matches);
