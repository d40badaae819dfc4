/*
 * Turns the Python objects of a call into the library's types, and regions back into Python
 * tuples. Regions, boxes and frame sizes share one reader, which flattens the object into floats
 * and notes its shape; its callers accept the shapes and counts they know and throw Error for the
 * rest. All of it handles Python objects, so the interpreter lock must be held.
 */
#include "arguments.h"

#include <array>
#include <cmath>
#include <vector>

using fusiontracker::Error;

std::string typeName(const py::handle& object) {
  return py::str(py::type::of(object).attr("__name__"));
}

Frame frameOf(const py::object& object) {
  if (!py::isinstance<py::array>(object))
    throw Error("a frame is a NumPy array, not " + typeName(object));
  py::array array = py::reinterpret_borrow<py::array>(object);
  if (!array.dtype().is(py::dtype::of<uint8_t>()))
    throw Error("frames are uint8 arrays, not " + std::string(py::str(array.dtype())));
  const bool grey = array.ndim() == 2;
  // Other numbers of dimensions give 0 channels, which the next check refuses: shape (480, 640, 3)
  // gives 3, shape (480,) gives 0.
  const int channels = grey ? 1 : array.ndim() == 3 ? int(array.shape(2)) : 0;
  if (channels != 1 && channels != 3 && channels != 4)
    throw Error("frames are H x W (grey) or H x W x 3 (BGR) or H x W x 4 arrays");
  // A copy only where the rows are not laid out one after the other.
  Frame frame{py::array_t<uint8_t, py::array::c_style>::ensure(array), {}};
  if (!frame.array) throw py::error_already_set();
  // Without a row step the Mat assumes rows that follow one another, which c_style ensures. It
  // does not own the pixels, so frame.array has to outlive its use.
  frame.mat = cv::Mat(int(array.shape(0)), int(array.shape(1)), CV_8UC(channels),
                      const_cast<void*>(frame.array.data()));
  return frame;
}

namespace {

// The numbers of a region argument, flat or as (x, y) pairs.
struct RegionNumbers {
  std::vector<float> numbers;
  // Both stay true for an empty argument, so callers must check the count as well.
  bool flat = true, pairs = true;
};

RegionNumbers numbersOf(const py::object& object) {
  RegionNumbers given;
  try {
    for (const py::handle& item : py::iter(object)) {
      if (py::isinstance<py::iterable>(item) && !py::isinstance<py::str>(item)) {
        given.flat = false;
        const size_t before = given.numbers.size();
        for (const py::handle& coordinate : py::iter(item))
          given.numbers.push_back(coordinate.cast<float>());
        // In ((1, 2), (3, 4, 5)) the second item grows the list from 2 to 5, not 4, so pairs turns
        // false.
        given.pairs = given.pairs && given.numbers.size() == before + 2;
      } else {
        given.pairs = false;
        given.numbers.push_back(item.cast<float>());
      }
    }
  } catch (const py::error_already_set&) {
    // Numbers read before the failure stay in the list; callers refuse it by the flags.
    given.flat = given.pairs = false;
  } catch (const py::cast_error&) {
    given.flat = given.pairs = false;
  }
  return given;
}

}  // namespace

fusiontracker::Region regionOf(const py::object& object) {
  const RegionNumbers given = numbersOf(object);
  const std::vector<float>& n = given.numbers;
  if (given.flat && n.size() == 4) return fusiontracker::Region::fromBox({n[0], n[1], n[2], n[3]});
  if ((given.flat || given.pairs) && n.size() == 8) {
    std::array<cv::Point2f, 4> corners;
    for (size_t k = 0; k < 4; ++k) corners[k] = {n[2 * k], n[2 * k + 1]};
    return fusiontracker::Region::fromCorners(corners);
  }
  throw Error("a region is (x, y, w, h), or four corners as eight numbers or four pairs");
}

cv::Rect rectOf(const py::object& object) {
  const RegionNumbers given = numbersOf(object);
  const std::vector<float>& n = given.numbers;
  if (!given.flat || n.size() != 4) throw Error("a box is (x, y, w, h)");
  // Each value is rounded to the nearest integer on its own: (10.6, 5, 20.4, 8) becomes (11, 5,
  // 20, 8).
  return cv::Rect(cv::Rect2f(n[0], n[1], n[2], n[3]));
}

cv::Size frameSizeOf(const py::object& object, const Frame& frame) {
  if (object.is_none()) return frame.mat.size();
  const RegionNumbers given = numbersOf(object);
  const std::vector<float>& n = given.numbers;
  // NaN fails these comparisons and is refused; the upper bound keeps the later conversion to int
  // in range.
  const auto side = [](float v) { return v >= 1 && v <= 1e9f && v == std::floor(v); };
  if (!given.flat || n.size() != 2 || !side(n[0]) || !side(n[1]))
    throw Error("frame_size is (width, height) in whole pixels");
  return cv::Size(int(n[0]), int(n[1]));
}

double numberOf(const py::handle& object, const std::string& what) {
  // Python's own numbers and NumPy's; truth values and text are none.
  if (!py::isinstance<py::bool_>(object) && !py::isinstance<py::str>(object) &&
      !py::isinstance<py::bytes>(object)) {
    const double value = PyFloat_AsDouble(object.ptr());
    // PyFloat_AsDouble returns -1.0 both for the number -1 and for a failure; the pending Python
    // error tells them apart.
    if (!(value == -1.0 && PyErr_Occurred())) return value;
    PyErr_Clear();
  }
  throw Error(what + " is a number, not " + typeName(object));
}

py::tuple cornersOf(const fusiontracker::Region& region) {
  py::list corners;
  for (const cv::Point2f& p : region.corners) corners.append(py::make_tuple(p.x, p.y));
  return py::tuple(corners);
}

py::tuple boxOf(const fusiontracker::Region& region) {
  const cv::Rect2f box = region.boundingBox();
  return py::make_tuple(box.x, box.y, box.width, box.height);
}
