#pragma once

#include <ostream>
#include <vector>

#include <opencv2/core.hpp>

#include "detector/hesaff/hessian_detector.h"
#include "detector/hesaff/sift_descriptor.h"
#include "detector/hesaff/sim_shape.h"

constexpr int siftDescriptorSize = 128;

// One described keypoint, in pixels of the detector's input image.
struct Keypoint {
    float x, y;
    float scale;
    float m11, m12, m21, m22; // shape; always zero for upright patches
    float response;
    int type; // 0 bright blob, 1 dark blob, 2 saddle
    unsigned char desc[siftDescriptorSize];
};

// Hessian detector that describes every keypoint it finds with SIFT on an
// upright patch, and collects the results in `keys` in detection order. It
// keeps its working storage from one image to the next.
class SimHessianDetector : public HessianDetector,
                           public SimShape,
                           public HessianKeypointCallback,
                           public SimShapeCallback {
public:
    // The detector reports to itself from the start.
    SimHessianDetector(const HessianParams& hessianPar, const ShapeParams& shapePar,
                       const SiftParams& siftPar);
    // A copy would report to the original.
    SimHessianDetector(const SimHessianDetector&) = delete;
    SimHessianDetector& operator=(const SimHessianDetector&) = delete;

    // Finds the keypoints of image (one channel, CV_32F; shared, not
    // copied), then describes them on the available processors; keys gets
    // the described ones, in detection order, in place of the last image's.
    void detectPyramidKeypoints(const cv::Mat& image);

    // Keeps the keypoint for the description that follows the detection.
    void onHessianKeypointDetected(float x, float y, float s, float pixelDistance, int type,
                                   float response) override;
    void onSimShapeFound(const cv::Mat& image, float x, float y, float s, float pixelDistance,
                         int type, float response, int) override;

    // Describes the keypoints found so far and appends those whose region
    // fits the image to keys, in the order found; with a keypoint bound, only
    // the strongest ones found.
    void describeFoundKeypoints();

    // At most this many keypoints of an image are described: those of the
    // largest response magnitude, the earlier found first among equals. 0
    // (the default) describes them all.
    int keypointBound = 0;

    // Text export: 128, the number of keys, then per key x, y, a, 0, a with
    // a = 1 / (regionScale * scale)^2 and the 128 descriptor values.
    void exportKeypoints(std::ostream& out) const;

    cv::Mat image; // the one being detected on, until its keypoints are described
    SIFTDescriptor descriptor; // copied by every thread that describes
    std::vector<Keypoint> keys;

    // Found and not yet described, with x, y and s in pixels of image.
    struct FoundKeypoint {
        float x, y, s;
        int type;
        float response;
    };
    std::vector<FoundKeypoint> found;
};
