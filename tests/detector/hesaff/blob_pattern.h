#pragma once

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>

// A grey 64 x 64 image with two bright and two dark Gaussian blobs on the
// diagonals of a square: blob centres, and a saddle in the middle.
struct BlobPattern {
    struct Blob {
        float x, y;
        float sign; // +1 bright, -1 dark
    };
    static constexpr int size = 64;
    static constexpr float centre = (size - 1) / 2.0f;
    static constexpr float offset = 10.0f;
    static constexpr float sigma = 3.0f;
    static constexpr float amplitude = 60.0f;

    std::vector<Blob> blobs{{centre - offset, centre - offset, 1},
                            {centre + offset, centre + offset, 1},
                            {centre - offset, centre + offset, -1},
                            {centre + offset, centre - offset, -1}};

    cv::Mat image() const
    {
        cv::Mat out(size, size, CV_32F);
        for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) {
                float v = 128.0f;
                for (const Blob& b : blobs)
                    v += b.sign * amplitude *
                         std::exp(-((c - b.x) * (c - b.x) + (r - b.y) * (r - b.y)) / (2 * sigma * sigma));
                out.at<float>(r, c) = v;
            }
        return out;
    }
};
