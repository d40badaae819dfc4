#pragma once

#include <optional>
#include <string>

#include "base/vot.h"

namespace trax {

// The region forms and image kinds this server announces in its hello.
constexpr const char* regionForms = "rectangle,polygon";
constexpr const char* imageKinds = "path";

// A region argument: a rectangle x,y,w,h or a polygon x1,y1,x2,y2,... of at
// least three points, finite numbers separated by commas (or blanks or tabs,
// as a region line of the file exchange). Rectangles and four-point polygons
// read exactly as a region line of the exchange; any other polygon becomes
// its bounding rectangle. Nothing, with `error` set, for any other text.
std::optional<VOTPolygon> parseRegion(const std::string& text, std::string& error);

// The file of a path image argument: "file://" and an absolute path.
std::optional<std::string> parseImagePath(const std::string& text, std::string& error);

}  // namespace trax
