#pragma once

#include <utility>
#include <vector>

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
// input; pixelDistance is one octave pixel in input pixels.
class HessianKeypointCallback {
public:
    virtual void onHessianKeypointDetected(float x, float y, float s, float pixelDistance, int type,
                                           float response) = 0;

protected:
    ~HessianKeypointCallback() = default;
};

// Rows of an image of the octave held from row `first` on: row r of the
// octave is row r - first of image.
struct HeldRows {
    cv::Mat image;
    int first = 0;
    int end() const { return first + image.rows; }
    const float* row(int r) const { return image.ptr<float>(r - first); }
};

// Scale-space extrema of the scale-normalised determinant of the Hessian,
// refined to sub-pixel position and scale and handed to `callback`.
class HessianDetector {
public:
    explicit HessianDetector(const HessianParams& par);

    // image: one channel CV_32F, intensities 0..255. Keypoints arrive octave
    // by octave, level by level, row by row. Other image types give none.
    // The working images are views of storage kept for the next image.
    void detectPyramidKeypoints(const cv::Mat& image);
    // The octave whose first level is `source` smoothed by sourceSigma (a
    // sigma that is not positive takes source as it is); leaves the next
    // octave's first level in nextFirst, which has half the rows and columns.
    // The levels are made and searched a few bands of rows at a time, so
    // that each holds only the rows that the bands around them read.
    void detectOctaveKeypoints(const cv::Mat& source, float sourceSigma, float pixelDistance,
                               cv::Mat& nextFirst);

    // Rows of the responses below, at and above a detection level, and of
    // the smoothed detection level itself.
    struct ResponseLevels {
        HeldRows below, current, above;
        HeldRows level;
        int octaveRows = 0;
    };
    // A refined extremum, at octave pixel (r, c) plus the offset (ox, oy).
    struct RefinedKeypoint {
        int r, c;
        float ox, oy;
        float scale; // in octave pixels
        float response;
        int type;
    };
    // The rows [first, end) of an octave of `rows` rows in which extrema are
    // searched.
    std::pair<int, int> searchedRowRange(int rows) const;
    // The refined extrema of rows [first, end) of a level of scale curScale,
    // in row order, of which all are searched; `levels` holds the responses
    // and the smoothed level's rows that the search and refinement read.
    void findBandKeypoints(const ResponseLevels& levels, float curScale, int first, int end,
                           std::vector<RefinedKeypoint>& refined) const;
    // Refines and accepts the extremum at (r, c) of responseCurrent, between
    // responseBelow and responseAbove, with the type read on smoothed.
    void localizeKeypoint(int r, int c, float curScale, float pixelDistance);

    // The sub-pixel refinement of the extremum at (r, c); false when it is
    // rejected. Only reads the detector, so extrema can be refined at once.
    bool refineKeypoint(const ResponseLevels& levels, int r, int c, float curScale,
                        RefinedKeypoint& keypoint) const;
    // Per lane, whether a value of the 3 x 3 window of `level` around
    // (r, c + lane) is greater (or less) than the lane's value: all ones
    // where one is.
    enum class Order { greater, less };
    static cv::v_float32x4 anyInWindow(const HeldRows& level, const cv::v_float32x4& value, int r, int c,
                                       Order order);
    // Half size of the window an extremum must lead.
    int extremumWindowRadius() const;
    // Reports the keypoint unless its pixel was visited, and marks it.
    void acceptKeypoint(const RefinedKeypoint& keypoint, float pixelDistance);

    HessianKeypointCallback* callback = nullptr;
    HessianParams par;
    // Bands of rows made and searched in one step of an octave: enough for
    // the processors to share, few enough that a level holds little more.
    // Any number gives the same keypoints.
    int bandsPerStep = 2;
    float edgeScoreLimit;
    float minResponse;
    float positiveLimit;
    float negativeLimit;

    // 8-bit, per octave: 1 where a keypoint of this octave was accepted.
    cv::Mat visited;
    // The whole level and responses that localizeKeypoint reads.
    cv::Mat smoothed;
    cv::Mat responseBelow;
    cv::Mat responseCurrent;
    cv::Mat responseAbove;

private:
    // The rows held of each level of an octave, and of its responses.
    std::vector<ImageStorage> levelStorage;
    std::vector<ImageStorage> responseStorage;
    // This octave's first level and the next one's, turned round octave by
    // octave.
    ImageStorage firstLevelStorage[2];
    ImageStorage visitedStorage;
};

// True unless some value of the (2 radius + 1)^2 window around (r, c) is
// greater (isMax) or smaller (isMin) than value.
bool isMax(float value, const cv::Mat& image, int r, int c, int radius);
bool isMin(float value, const cv::Mat& image, int r, int c, int radius);

// 0 bright blob, 1 dark blob, 2 saddle; p points at the pixel of the
// smoothed image.
int getHessianPointType(const float* p, float response);
