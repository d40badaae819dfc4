#pragma once

#include <opencv2/core.hpp>

struct ShapeParams {
    int patchSize = 41;
    float shapeSigma = 1.6f;      // kept with the settings; the upright patch does not use it
    float regionScale = 5.196152f; // 3 * sqrt(3): measured region half size per unit scale
};

// Receiver of normalised shapes (nothing in the tracker reports to it).
class SimShapeCallback {
public:
    virtual void onSimShapeFound(const cv::Mat& image, float x, float y, float s, float pixelDistance,
                                 int type, float response, int) = 0;

protected:
    ~SimShapeCallback() = default;
};

// Samples the upright square region of a keypoint into a fixed-size patch.
class SimShape {
public:
    explicit SimShape(const ShapeParams& par = ShapeParams());

    // Fills patch with the (2r + 1)-pixel square around (x, y), r = ceil(s *
    // regionScale); true when the square reached outside the image.
    bool normalize(const cv::Mat& image, float x, float y, float s);
    // What normalize would return, from its outermost samples alone.
    bool reachesOutside(const cv::Mat& image, float x, float y, float s) const;

    cv::Mat patch;
    ShapeParams shapePar;
    SimShapeCallback* shapeCallback = nullptr;
};
