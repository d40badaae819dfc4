#include "drawing/track_drawing.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "base/region_numbers.h"

namespace {

const int font = cv::FONT_HERSHEY_SIMPLEX;

// Lines and letters grow with the frame, so small and large frames look alike.
double scaleOf(const cv::Mat& image) { return std::max(0.4, image.rows / 720.0); }

struct LegendMetrics {
  double textScale;
  int thickness, lineHeight, swatch, entryWidth;
};

LegendMetrics legendMetrics(const std::vector<Track>& tracks, double size) {
  LegendMetrics m{0.55 * size, std::max(1, int(std::lround(size))), int(24 * size),
                  int(28 * size), 0};
  int widest = 0;
  for (const auto& track : tracks)
    widest = std::max(widest, cv::getTextSize(track.name, font, m.textScale, m.thickness, nullptr).width);
  m.entryWidth = m.swatch + widest + 3 * m.lineHeight / 2;
  return m;
}

// One track's name beside a stroke of its colour; `corner` is the entry's top left.
void drawEntry(cv::Mat& image, const Track& track, cv::Point corner, const LegendMetrics& m) {
  const int y = corner.y + m.lineHeight;
  const cv::Point from(corner.x + m.lineHeight / 2, y - m.lineHeight / 3);
  cv::line(image, from, from + cv::Point(m.swatch, 0), track.colour, 2 * m.thickness, cv::LINE_AA);
  cv::putText(image, track.name, {from.x + m.swatch + m.lineHeight / 2, y}, font, m.textScale,
              cv::Scalar::all(255), m.thickness, cv::LINE_AA);
}

// The legend in the top left corner of a frame, one track a line, on a darkened box.
void drawLegend(cv::Mat& image, const std::vector<Track>& tracks, double size) {
  const LegendMetrics m = legendMetrics(tracks, size);
  const cv::Rect box(0, 0, m.entryWidth, m.lineHeight * int(tracks.size()) + m.lineHeight / 2);
  cv::Mat shade = image(box & cv::Rect(0, 0, image.cols, image.rows));
  shade *= 0.35;  // darken behind the legend so every colour reads
  for (size_t k = 0; k < tracks.size(); ++k)
    drawEntry(image, tracks[k], {0, m.lineHeight * int(k)}, m);
}

int lineThickness(const cv::Mat& image) { return std::max(1, int(std::lround(2 * scaleOf(image)))); }

// White letters on a dark outline, readable on any frame; `right` aligns the
// text's end instead of its start with the margin.
void drawLabel(cv::Mat& image, const std::string& text, bool right) {
  const int thickness = lineThickness(image);
  const double scale = 0.7 * scaleOf(image);
  const int pad = int(10 * scaleOf(image));
  const int width = cv::getTextSize(text, font, scale, thickness, nullptr).width;
  const cv::Point origin(right ? image.cols - pad - width : pad, image.rows - pad);
  cv::putText(image, text, origin, font, scale, cv::Scalar::all(0), 4 * thickness, cv::LINE_AA);
  cv::putText(image, text, origin, font, scale, cv::Scalar::all(255), thickness, cv::LINE_AA);
}

}  // namespace

std::optional<Polygon> parseRegion(const std::string& line) {
  std::vector<float> numbers;
  if (!readRegionNumbers(line, numbers)) return std::nullopt;
  if (numbers.size() == 4) {
    const float x = numbers[0], y = numbers[1], w = numbers[2], h = numbers[3];
    return Polygon{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  }
  if (numbers.size() == 8) {
    Polygon corners;
    for (size_t k = 0; k < 8; k += 2) corners.emplace_back(numbers[k], numbers[k + 1]);
    return corners;
  }
  return std::nullopt;
}

cv::Scalar parseColour(const std::string& text) {
  unsigned value = 0;
  if (text.size() != 7 || text[0] != '#' ||
      std::sscanf(text.c_str() + 1, "%6x", &value) != 1)
    return cv::Scalar::all(128);
  return cv::Scalar(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

void drawFrame(cv::Mat& image, const std::vector<Track>& tracks, size_t index, double zoom,
               bool legend) {
  const int thickness = lineThickness(image);
  // Subpixel corners: OpenCV draws with fixed-point coordinates of this many fraction bits.
  const int shift = 4;
  for (const auto& track : tracks) {
    if (index >= track.regions.size() || !track.regions[index]) continue;
    std::vector<cv::Point> corners;
    for (const auto& p : *track.regions[index])
      corners.emplace_back(int(std::lround(p.x * zoom * (1 << shift))),
                           int(std::lround(p.y * zoom * (1 << shift))));
    cv::polylines(image, corners, true, track.colour, thickness, cv::LINE_AA, shift);
  }
  if (legend) drawLegend(image, tracks, scaleOf(image));
  drawLabel(image, "frame " + std::to_string(index + 1), false);
}

void drawCaption(cv::Mat& image, const std::string& text) { drawLabel(image, text, true); }

cv::Mat legendBand(const std::vector<Track>& tracks, int width) {
  const LegendMetrics m = legendMetrics(tracks, 1.0);
  const int columns = std::max(1, std::min(int(tracks.size()), width / m.entryWidth));
  const int rows = (int(tracks.size()) + columns - 1) / columns;
  cv::Mat band(m.lineHeight * rows + m.lineHeight / 2, width, CV_8UC3, cv::Scalar::all(20));
  for (size_t k = 0; k < tracks.size(); ++k)
    drawEntry(band, tracks[k], {int(k % columns) * m.entryWidth, int(k / columns) * m.lineHeight}, m);
  return band;
}
