#include "detector/hesaff/sim_shape.h"

#include <cmath>

#include "detector/hesaff/pyramid.h"

SimShape::SimShape(const ShapeParams& par)
    : patch(par.patchSize, par.patchSize, CV_32F)
    , shapePar(par)
{
}

namespace {

// The step between samples of the region of scale s.
float sampleStep(const ShapeParams& par, float s)
{
    const int radius = int(std::ceil(s * par.regionScale));
    return float(2 * radius + 1) / float(par.patchSize);
}

} // namespace

bool SimShape::normalize(const cv::Mat& image, float x, float y, float s)
{
    const float step = sampleStep(shapePar, s);
    return interpolate(image, x, y, step, 0, 0, step, patch);
}

bool SimShape::reachesOutside(const cv::Mat& image, float x, float y, float s) const
{
    if (image.type() != CV_32FC1)
        return true;
    // The samples' coordinates grow with their column and row, so the first
    // and last of each are the outermost.
    const float step = sampleStep(shapePar, s);
    const int half = shapePar.patchSize / 2;
    const int last = shapePar.patchSize - 1 - half;
    const auto inside = [](float coordinate, int size) {
        return coordinate >= 0.0f && coordinate < float(size - 1);
    };
    return !(inside(x + step * float(-half), image.cols) && inside(x + step * float(last), image.cols) &&
             inside(y + step * float(-half), image.rows) && inside(y + step * float(last), image.rows));
}
