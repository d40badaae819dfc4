#pragma once

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>

// For every row of `query`, the row of `train` nearest by Hamming distance
// (8-bit rows of equal width): the lowest train index among equal distances,
// the distance as a float, one match per query row in query order, and no
// match at all when either table is empty. These are the matches of
// cv::BFMatcher(cv::NORM_HAMMING).match. Fixed chunks of queries are searched
// in parallel; each query's match depends on nothing else, so the result does
// not depend on the thread count.
void matchHamming(const cv::Mat& query, const cv::Mat& train, std::vector<cv::DMatch>& matches);
