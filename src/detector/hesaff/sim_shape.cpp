#include "detector/hesaff/sim_shape.h"

#include <cmath>

#include "detector/hesaff/pyramid.h"

SimShape::SimShape(const ShapeParams& par)
    : patch(par.patchSize, par.patchSize, CV_32F)
    , shapePar(par)
{
}

bool SimShape::normalize(const cv::Mat& image, float x, float y, float s)
{
    const int radius = int(std::ceil(s * shapePar.regionScale));
    const float step = float(2 * radius + 1) / float(shapePar.patchSize);
    return interpolate(image, x, y, step, 0, 0, step, patch);
}
