// The tracker for Python, on NumPy frames as OpenCV's binding gives them:
//   tracker = fusiontracker.Tracker()
//   tracker.init(frame, (x, y, w, h))
//   result = tracker.update(frame)   # result.box, result.polygon, result.kcf.correct, ...
#include <mutex>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <fusiontracker/tracker.h>

namespace py = pybind11;

namespace {

// A NumPy frame seen as a cv::Mat, without a copy. It keeps the array alive.
struct Frame {
  py::array array;
  cv::Mat mat;
};

Frame frameOf(const py::object& object) {
  if (!py::isinstance<py::array>(object))
    throw py::value_error("a frame is a NumPy array, not " +
                          std::string(py::str(py::type::of(object).attr("__name__"))));
  py::array array = py::reinterpret_borrow<py::array>(object);
  if (!array.dtype().is(py::dtype::of<uint8_t>()))
    throw py::value_error("frames are uint8 arrays, not " + std::string(py::str(array.dtype())));
  const bool grey = array.ndim() == 2;
  const int channels = grey ? 1 : array.ndim() == 3 ? int(array.shape(2)) : 0;
  if (channels != 1 && channels != 3 && channels != 4)
    throw py::value_error("frames are H x W (grey) or H x W x 3 (BGR) or H x W x 4 arrays");
  Frame frame{py::array_t<uint8_t, py::array::c_style>::ensure(array), {}};
  if (!frame.array) throw py::error_already_set();
  frame.mat = cv::Mat(int(array.shape(0)), int(array.shape(1)), CV_8UC(channels),
                      frame.array.mutable_data());
  return frame;
}

// The numbers of a region argument, flat or as (x, y) pairs.
struct RegionNumbers {
  std::vector<float> numbers;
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
        given.pairs = given.pairs && given.numbers.size() == before + 2;
      } else {
        given.pairs = false;
        given.numbers.push_back(item.cast<float>());
      }
    }
  } catch (const py::error_already_set&) {
    given.flat = given.pairs = false;
  } catch (const py::cast_error&) {
    given.flat = given.pairs = false;
  }
  return given;
}

// (x, y, w, h); or four corners as x1, y1, ..., x4, y4 or as four (x, y) pairs.
fusiontracker::Region regionOf(const py::object& object) {
  const RegionNumbers given = numbersOf(object);
  const std::vector<float>& n = given.numbers;
  if (given.flat && n.size() == 4) return fusiontracker::Region::fromBox({n[0], n[1], n[2], n[3]});
  if ((given.flat || given.pairs) && n.size() == 8) {
    std::array<cv::Point2f, 4> corners;
    for (size_t k = 0; k < 4; ++k) corners[k] = {n[2 * k], n[2 * k + 1]};
    return fusiontracker::Region::fromCorners(corners);
  }
  throw py::value_error("a region is (x, y, w, h), or four corners as eight numbers or four pairs");
}

// (x, y, w, h) in whole pixels, as OpenCV's binding takes a box; other numbers
// are rounded as a cv::Rect2f converts to a cv::Rect.
cv::Rect rectOf(const py::object& object) {
  const RegionNumbers given = numbersOf(object);
  const std::vector<float>& n = given.numbers;
  if (!given.flat || n.size() != 4) throw py::value_error("a box is (x, y, w, h)");
  return cv::Rect(cv::Rect2f(n[0], n[1], n[2], n[3]));
}

py::tuple pointsOf(const fusiontracker::Region& region) {
  py::list corners;
  for (const cv::Point2f& p : region.corners) corners.append(py::make_tuple(p.x, p.y));
  return py::tuple(corners);
}

py::tuple boxOf(const fusiontracker::Region& region) {
  const cv::Rect2f box = region.boundingBox();
  return py::make_tuple(box.x, box.y, box.width, box.height);
}

// One tracker for each Python object; calls from several Python threads take
// turns, since the interpreter lock is released while the tracker works.
struct PyTracker {
  explicit PyTracker(const fusiontracker::Config& config) : tracker(config) {}
  fusiontracker::Tracker tracker;
  std::mutex busy;
};

// The same for the drop-in of OpenCV's trackers.
struct PyDropIn {
  explicit PyDropIn(const fusiontracker::Config& config)
      : tracker(fusiontracker::createTracker(config)) {}
  cv::Ptr<cv::Tracker> tracker;
  std::mutex busy;
};


// The profile first, whatever the order of the keywords, then the rest over it.
fusiontracker::Config configOf(const py::kwargs& settings) {
  fusiontracker::Config config;
  if (settings.contains("profile"))
    config = fusiontracker::Config::forProfile(settings["profile"].cast<std::string>());
  for (const auto& item : settings) {
    const std::string key = py::str(item.first);
    if (key == "component")
      config.component(item.second.cast<std::string>());
    else if (key != "profile")
      config.set(key, item.second.cast<double>());
  }
  return config;
}

}  // namespace

PYBIND11_MODULE(fusiontracker, m) {
  m.doc() =
      "A single-object visual tracker that fuses a correlation filter, a colour mean-shift\n"
      "tracker, a flock of optical-flow trackers and a keypoint detector.";
  py::register_exception<fusiontracker::Error>(m, "Error", PyExc_ValueError);

  py::class_<fusiontracker::Verdict>(m, "Verdict", "What the model says of one tracker on a frame.")
      .def_readonly("correct", &fusiontracker::Verdict::correct)
      .def_readonly("probability", &fusiontracker::Verdict::probability)
      .def("__repr__", [](const fusiontracker::Verdict& v) {
        return "Verdict(correct=" + std::string(v.correct ? "True" : "False") +
               ", probability=" + std::string(py::repr(py::float_(v.probability))) + ")";
      });

  py::class_<fusiontracker::Result>(m, "Result", "The object's region on a frame and the model's view of it.")
      .def_property_readonly("polygon", [](const fusiontracker::Result& r) { return pointsOf(r.region); },
                             "Corners top-left, top-right, bottom-right, bottom-left, as (x, y).")
      .def_property_readonly("box", [](const fusiontracker::Result& r) { return boxOf(r.region); },
                             "The upright bounding box (x, y, w, h) of the polygon.")
      .def_readonly("detection", &fusiontracker::Result::detection)
      .def_readonly("fot", &fusiontracker::Result::fot)
      .def_readonly("kcf", &fusiontracker::Result::kcf)
      .def_readonly("asms", &fusiontracker::Result::asms)
      .def_readonly("present", &fusiontracker::Result::present)
      .def_readonly("confidence", &fusiontracker::Result::confidence);

  py::class_<fusiontracker::Config>(m, "Config",
                             "Settings: Config(profile='specified', fot_klt_winSize=7, component='kcf'), or from_file.")
      .def(py::init(&configOf))
      .def_static("from_file", [](const std::string& path) { return fusiontracker::Config::fromFile(path); })
      .def_static("specified", &fusiontracker::Config::specified)
      .def_property_readonly("profile", &fusiontracker::Config::profile)
      .def_static("profile_names", &fusiontracker::Config::profileNames)
      .def("set", py::overload_cast<const std::string&, double>(&fusiontracker::Config::set),
           py::return_value_policy::reference_internal)
      .def("get", &fusiontracker::Config::get)
      .def_static("keys", &fusiontracker::Config::keys)
      .def_property(
          "component", [](const fusiontracker::Config& c) { return c.component(); },
          [](fusiontracker::Config& c, const std::string& name) { c.component(name); })
      .def_static("component_names", &fusiontracker::Config::componentNames);

  py::class_<PyTracker>(m, "Tracker", "Tracker(config=Config()): init(frame, region), update(frame).")
      .def(py::init<const fusiontracker::Config&>(), py::arg("config") = fusiontracker::Config())
      .def(
          "init",
          [](PyTracker& self, const py::object& frameObject, const py::object& regionObject) {
            const Frame frame = frameOf(frameObject);
            const fusiontracker::Region region = regionOf(regionObject);
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(self.busy);
            self.tracker.init(frame.mat, region);
          },
          py::arg("frame"), py::arg("region"))
      .def(
          "update",
          [](PyTracker& self, const py::object& frameObject) {
            const Frame frame = frameOf(frameObject);
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(self.busy);
            return self.tracker.update(frame.mat);
          },
          py::arg("frame"))
      .def_property_readonly("initialized", [](PyTracker& self) {
        std::lock_guard<std::mutex> lock(self.busy);
        return self.tracker.initialized();
      });

  py::class_<PyDropIn>(m, "DropInTracker",
                       "The tracker as OpenCV's trackers are used; made by create().")
      .def(
          "init",
          [](PyDropIn& self, const py::object& frameObject, const py::object& boxObject) {
            const Frame frame = frameOf(frameObject);
            const cv::Rect box = rectOf(boxObject);
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(self.busy);
            self.tracker->init(frame.mat, box);
          },
          py::arg("image"), py::arg("boundingBox"))
      .def(
          "update",
          [](PyDropIn& self, const py::object& frameObject) {
            const Frame frame = frameOf(frameObject);
            cv::Rect box;
            bool found = false;
            {
              py::gil_scoped_release released;
              std::lock_guard<std::mutex> lock(self.busy);
              found = self.tracker->update(frame.mat, box);
            }
            return py::make_tuple(found, py::make_tuple(box.x, box.y, box.width, box.height));
          },
          py::arg("image"));
  m.def(
      "create",
      [](const fusiontracker::Config& config) { return std::make_unique<PyDropIn>(config); },
      py::arg("config") = fusiontracker::Config());
}
