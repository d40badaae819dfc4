#pragma once

#include <opencv2/core.hpp>
#include <opencv2/core/hal/intrin.hpp>

#include "detector/hesaff/pyramid.h"

// Settings of the Hessian detector; the defaults are the tracker's.
struct HessianParams {
    int doubleInput = 0;                 // > 0: upsample the input by 2 first
    int scalesPerOctave = 3;             // detection levels per octave
    float baseSigma = 1.6f;              // smoothing of each octave's first level
    float responseThreshold = 3.4133332f; // its square is the least accepted response
    float edgeRatio = 10.0f;             // largest accepted ratio of principal curvatures
    int border = 5;                      // margin without extrema, per octave; at least 2
    int extremumRadius = 0;              // half size of the extremum window, when used
    bool useExtremumRadius = false;      // otherwise the half size is 1
};

// Receiver of accepted keypoints. x, y and s are in pixels of the detector's
// input; image is the smoothed level below the detection level, at the
// octave's resolution; pixelDistance is one octave pixel in input pixels.
class HessianKeypointCallback {
public:
    virtual void onHessianKeypointDetected(const cv::Mat& image, float x, float y, float s,
                                           float pixelDistance, int type, float response) = 0;

protected:
    ~HessianKeypointCallback() = default;
};

// Scale-space extrema of the scale-normalised determinant of the Hessian,
// refined to sub-pixel position and scale and handed to `callback`.
class HessianDetector {
public:
    explicit HessianDetector(const HessianParams& par);

    // image: one channel CV_32F, intensities 0..255. Keypoints arrive octave
    // by octave, level by level, row by row. Other image types give none.
    // The working images are views of storage made for the image: the
    // levels' is given back when it is done, the marks' kept for the next.
    void detectPyramidKeypoints(const cv::Mat& image);
    // The octave whose first level is `smoothed`; leaves the next octave's
    // first level there.
    void detectOctaveKeypoints(float pixelDistance);

    // Rows of the responses below, at and above a detection level: row r of
    // the octave is row r - first of each.
    struct ResponseLevels {
        cv::Mat below, current, above;
        int first = 0;
        int octaveRows = 0;
        const float* row(const cv::Mat& level, int r) const { return level.ptr<float>(r - first); }
    };
    // The extrema of the level `smoothed`, between prevSmoothed and above,
    // smoothed by sigmas[0], [1] and [2]. Each band of rows takes the
    // responses of its rows and a margin only, so no level's whole response
    // is held.
    void findLevelKeypoints(const cv::Mat& above, const float sigmas[3], float pixelDistance);
    // Refines and accepts the extremum at (r, c) of responseCurrent, between
    // responseBelow and responseAbove.
    void localizeKeypoint(int r, int c, float curScale, float pixelDistance);

    // A refined extremum, at octave pixel (r, c) plus the offset (ox, oy).
    struct RefinedKeypoint {
        int r, c;
        float ox, oy;
        float scale; // in octave pixels
        float response;
        int type;
    };
    // The sub-pixel refinement of the extremum at (r, c); false when it is
    // rejected. Only reads the detector, so extrema can be refined at once.
    bool refineKeypoint(const ResponseLevels& levels, int r, int c, float curScale,
                        RefinedKeypoint& keypoint) const;
    // Per lane, whether a value of the 3 x 3 x 3 window around (r, c + lane)
    // is greater (or less) than the lane's value: all ones where one is.
    enum class Order { greater, less };
    static cv::v_float32x4 anyInWindow(const ResponseLevels& levels, const cv::v_float32x4& value, int r,
                                       int c, Order order);
    // Reports the keypoint unless its pixel was visited, and marks it.
    void acceptKeypoint(const RefinedKeypoint& keypoint, float pixelDistance);

    HessianKeypointCallback* callback = nullptr;
    HessianParams par;
    float edgeScoreLimit;
    float minResponse;
    float positiveLimit;
    float negativeLimit;

    // Working images of one octave, replaced level by level.
    cv::Mat visited; // 8-bit: 1 where a keypoint of this octave was accepted
    cv::Mat prevSmoothed;
    cv::Mat smoothed;
    // The whole responses that localizeKeypoint refines on.
    cv::Mat responseBelow;
    cv::Mat responseCurrent;
    cv::Mat responseAbove;

private:
    // Storage of the levels by role, turned round level by level:
    // prevSmoothed, smoothed and the one being made.
    ImageStorage levelStorage[3];
    ImageStorage visitedStorage;
};

// True unless some value of the (2 radius + 1)^2 window around (r, c) is
// greater (isMax) or smaller (isMin) than value.
bool isMax(float value, const cv::Mat& image, int r, int c, int radius);
bool isMin(float value, const cv::Mat& image, int r, int c, int radius);

// 0 bright blob, 1 dark blob, 2 saddle; p points at the pixel of the
// smoothed image.
int getHessianPointType(const float* p, float response);
