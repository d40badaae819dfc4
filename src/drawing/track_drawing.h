#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

using Polygon = std::vector<cv::Point2f>;

// One set of regions drawn on the frames: its name, colour and a region per
// frame (none where the line held no region).
struct Track {
  std::string name;
  cv::Scalar colour;
  std::vector<std::optional<Polygon>> regions;
};

// A region line of the file exchange: 4 numbers (x, y, w, h) or 8 (corners),
// separated by commas or blanks; anything else, or a number that is not finite,
// is no region.
std::optional<Polygon> parseRegion(const std::string& line);

// "#rrggbb" as a BGR colour; grey for anything else.
cv::Scalar parseColour(const std::string& text);

// Every track's region of frame `index` (its coordinates multiplied by `zoom`
// for a resized frame), the frame number, and the legend if asked for.
void drawFrame(cv::Mat& image, const std::vector<Track>& tracks, size_t index, double zoom,
               bool legend);

// A short text in the bottom right corner, in the style of the frame number.
void drawCaption(cv::Mat& image, const std::string& text);

// A band as wide as `width` holding only the legend, for the top of a sheet.
cv::Mat legendBand(const std::vector<Track>& tracks, int width);
