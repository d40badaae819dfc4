#pragma once

#include <opencv2/core.hpp>

// The float image of a three-channel 8-bit frame's channel means, pixel by
// pixel (c0 + c1 + c2) / 3 in float: the Hessian keypoints' grey image.
void channelMean(const cv::Mat& frame, cv::Mat& mean);
