#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <fusiontracker/tracker.h>

namespace py = pybind11;

// A NumPy frame seen as a cv::Mat, without a copy; it keeps the array alive.
// Tracking never writes the frame, so read-only arrays serve as well.
struct Frame {
  py::array array;
  cv::Mat mat;
};

// The arguments of the module's calls, turned into the library's types; what
// cannot be turned throws fusiontracker::Error, Python's fusiontracker.Error.
Frame frameOf(const py::object& object);
// (x, y, w, h), or four corners as eight numbers or as four (x, y) pairs.
fusiontracker::Region regionOf(const py::object& object);
// (x, y, w, h) in whole pixels, as OpenCV's binding takes a box.
cv::Rect rectOf(const py::object& object);
// A frame's own size (width, height) in whole pixels; None: the frame's.
cv::Size frameSizeOf(const py::object& object, const Frame& frame);
// A number, or an Error naming what it is for.
double numberOf(const py::handle& object, const std::string& what);
// The name of an object's type, for messages.
std::string typeName(const py::handle& object);

// Results as Python gives them back.
py::tuple cornersOf(const fusiontracker::Region& region);
py::tuple boxOf(const fusiontracker::Region& region);
