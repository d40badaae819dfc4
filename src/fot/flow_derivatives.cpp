#include "fot/flow_derivatives.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Pixels beyond each window's own reach that are made too, so that a point's
// window rounding differently here than in the flow still finds its values.
constexpr int kSafety = 2;

// Row or column i's neighbour at offset -1 or +1 within n, reflected at the
// ends without repeating the edge (as the flow's Scharr filter does).
int neighbour(int i, int step, int n) {
  const int j = i + step;
  if (j >= 0 && j < n) return j;
  if (n == 1) return 0;
  return j < 0 ? 1 : n - 2;
}

// The 3 x 3 Scharr derivatives of `image` at (x, y): a vertical [3 10 3] and
// [-1 0 1] pass, then the crossed horizontal pass, in whole numbers.
void scharrAt(const cv::Mat& image, int x, int y, int16_t out[2]) {
  const uchar* up = image.ptr<uchar>(neighbour(y, -1, image.rows));
  const uchar* row = image.ptr<uchar>(y);
  const uchar* down = image.ptr<uchar>(neighbour(y, +1, image.rows));
  const auto smooth = [&](int c) { return (up[c] + down[c]) * 3 + row[c] * 10; };
  const auto slope = [&](int c) { return down[c] - up[c]; };
  const int left = neighbour(x, -1, image.cols), right = neighbour(x, +1, image.cols);
  out[0] = int16_t(smooth(right) - smooth(left));
  out[1] = int16_t((slope(right) + slope(left)) * 3 + slope(x) * 10);
}

// The part of the bordered derivative image that the flow of `points` reads
// at a level of `size` scaled by `scale`, in the level's own coordinates.
cv::Rect readArea(const std::vector<cv::Point2f>& points, float scale, cv::Size size,
                  cv::Size window) {
  const cv::Rect bordered(-window.width, -window.height, size.width + 2 * window.width,
                          size.height + 2 * window.height);
  const float halfW = (window.width - 1) * 0.5f, halfH = (window.height - 1) * 0.5f;
  cv::Rect area;
  for (const cv::Point2f& p : points) {
    const float x = p.x * scale - halfW, y = p.y * scale - halfH;
    // Not finite or far outside: the flow gives up on such a point unread.
    if (!(x >= bordered.x - kSafety && x < bordered.br().x + kSafety &&
          y >= bordered.y - kSafety && y < bordered.br().y + kSafety))
      continue;
    const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    const cv::Rect reach(x0 - kSafety, y0 - kSafety, window.width + 1 + 2 * kSafety,
                         window.height + 1 + 2 * kSafety);
    area = area.empty() ? reach : (area | reach);
  }
  return area & bordered;
}

}  // namespace

std::vector<cv::Mat> withDerivativesAround(const std::vector<cv::Mat>& levels,
                                           const std::vector<cv::Point2f>& points,
                                           cv::Size window) {
  std::vector<cv::Mat> pyramid;
  pyramid.reserve(2 * levels.size());
  for (size_t level = 0; level < levels.size(); ++level) {
    const cv::Mat& image = levels[level];
    CV_Assert(image.type() == CV_8UC1);
    cv::Mat room(image.rows + 2 * window.height, image.cols + 2 * window.width, CV_16SC2);
    const cv::Rect area = readArea(points, float(1. / (1 << level)), image.size(), window);
    for (int y = area.y; y < area.br().y; ++y) {
      int16_t* out = room.ptr<int16_t>(y + window.height);
      for (int x = area.x; x < area.br().x; ++x) {
        int16_t* d = out + 2 * (x + window.width);
        if (x >= 0 && x < image.cols && y >= 0 && y < image.rows)
          scharrAt(image, x, y, d);
        else
          d[0] = d[1] = 0;
      }
    }
    pyramid.push_back(image);
    pyramid.push_back(room(cv::Rect(window.width, window.height, image.cols, image.rows)));
  }
  return pyramid;
}
