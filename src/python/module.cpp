// The tracker for Python, on NumPy frames as OpenCV's binding gives them:
//   tracker = fusiontracker.Tracker()
//   tracker.init(frame, (x, y, w, h))
//   result = tracker.update(frame)   # result.box, result.present, result.kcf.correct, ...
// or, as OpenCV's trackers are used:
//   tracker = fusiontracker.create()
//   tracker.init(frame, (x, y, w, h))
//   ok, box = tracker.update(frame)
#include <pybind11/pybind11.h>

#include <fusiontracker/tracker.h>

#include "bindings.h"

std::string propertiesRepr(const py::object& object) {
  const py::handle type = py::type::of(object);
  const py::handle property = py::module_::import("builtins").attr("property");
  std::string text = std::string(py::str(type.attr("__name__"))) + "(";
  bool first = true;
  for (const py::handle& item : type.attr("__dict__").attr("items")()) {
    const std::string name = py::str(item[py::int_(0)]);
    if (name[0] == '_' || !py::isinstance(item[py::int_(1)], property)) continue;
    text += (first ? "" : ", ") + name + "=" + std::string(py::repr(object.attr(name.c_str())));
    first = false;
  }
  return text + ")";
}

PYBIND11_MODULE(fusiontracker, module) {
  module.doc() =
      "A single-object visual tracker that fuses a correlation filter, a colour mean-shift\n"
      "tracker, a flock of optical-flow trackers and a keypoint detector through an online\n"
      "hidden Markov model.\n\n"
      "Tracker(config) is the whole tracker with what its model says of every frame;\n"
      "create(config) gives the same tracker in the shape of cv2.TrackerCSRT_create().\n"
      "Every bad argument raises fusiontracker.Error, a ValueError.";
  module.attr("__version__") = FUSIONTRACKER_VERSION;
  py::register_exception<fusiontracker::Error>(module, "Error", PyExc_ValueError)
      .doc() = "A bad frame, region, setting or call: a ValueError.";
  bindConfig(module);
  bindTrackers(module);
}
