// The trackers for Python: fusiontracker.Tracker with the rich results, and
// the drop-in for OpenCV's trackers that fusiontracker.create() makes. The
// interpreter lock is released while a tracker works; calls on one tracker
// from several Python threads take turns.
#include <memory>
#include <mutex>

#include <fusiontracker/tracker.h>

#include "arguments.h"
#include "bindings.h"

namespace {

using fusiontracker::Config;
using fusiontracker::Error;
using fusiontracker::Result;
using fusiontracker::Verdict;

// None stands for the default Config(). The type is checked here, so that a wrong object raises
// the module's Error and not pybind11's own TypeError. The caller gets a copy, which later changes
// to the Python object do not reach.
Config configArgument(const py::object& config) {
  if (config.is_none()) return Config();
  if (!py::isinstance<Config>(config))
    throw Error("config is a fusiontracker.Config, not " + typeName(config));
  return config.cast<Config>();
}

// A tracker with the mutex that serialises its calls; the interpreter lock cannot do that, as it
// is released while the tracker works. The mutex makes the struct neither copyable nor movable, so
// it is made on the heap.
struct PyTracker {
  explicit PyTracker(const Config& config) : tracker(config) {}
  fusiontracker::Tracker tracker;
  std::mutex busy;
};

// The same pairing behind OpenCV's own interface: the calls go through cv::Tracker, which takes
// whole-pixel boxes and has no place for a frame size.
struct PyDropIn {
  explicit PyDropIn(const Config& config) : tracker(fusiontracker::createTracker(config)) {}
  cv::Ptr<cv::Tracker> tracker;
  std::mutex busy;
};

// This and the next macro must stay plain string literals: the docstrings join them to their
// neighbours at compile time.
#define FUSIONTRACKER_FRAME_DOC                                                                \
  "frame: a uint8 NumPy array as OpenCV's binding gives it, H x W x 3 (BGR), H x W (grey)\n" \
  "or H x W x 4; read-only arrays serve, as tracking never writes the frame."

#define FUSIONTRACKER_FRAME_SIZE_DOC                                                            \
  "frame_size: (width, height) of the frame itself where `frame` is that frame decoded\n"       \
  "reduced (as cv2.imread(path, cv2.IMREAD_REDUCED_COLOR_4) decodes it); regions are in the\n"  \
  "frame's pixels. None: the frame's own size."

}  // namespace

void bindTrackers(py::module_& module) {
  py::class_<Verdict>(module, "Verdict", "What the model says of one tracker on a frame.")
      .def_readonly("correct", &Verdict::correct,
                    "Whether the model's most probable state holds the tracker correct.")
      .def_readonly("probability", &Verdict::probability,
                    "The model's probability that the tracker is correct; NaN without a model.")
      .def("__repr__", &propertiesRepr);

  // propertiesRepr prints properties in the order of these definitions, so moving one changes the
  // repr. The polygon and box tuples are built anew from the region at each access.
  py::class_<Result>(module, "Result", "The object's region on a frame and what the tracker knows of it.")
      .def_property_readonly("polygon", [](const Result& r) { return cornersOf(r.region); },
                             "Corners top-left, top-right, bottom-right, bottom-left, as (x, y).")
      .def_property_readonly("box", [](const Result& r) { return boxOf(r.region); },
                             "The upright bounding box (x, y, w, h) of the polygon.")
      .def_readonly("present", &Result::present,
                    "Whether the object is in view: a verified detection was used, or the\n"
                    "confidence is at least one half; never for a region outside the frame.")
      .def_readonly("confidence", &Result::confidence,
                    "The probability that the region overlaps the object by more than 0.3, from\n"
                    "the model's probability that some tracker is correct, calibrated.")
      .def_readonly("detection", &Result::detection,
                    "Whether the region is a verified detection, which moved every tracker.")
      .def_readonly("fot", &Result::fot, "The model's verdict on the flock of optical-flow trackers.")
      .def_readonly("kcf", &Result::kcf, "The model's verdict on the correlation filter.")
      .def_readonly("asms", &Result::asms, "The model's verdict on the colour tracker.")
      .def("__repr__", &propertiesRepr);

  py::class_<PyTracker>(module, "Tracker",
                        "The whole tracker: init(frame, region) on the first frame, then\n"
                        "update(frame) for each later one.")
      .def(py::init([](const py::object& config) {
             return std::make_unique<PyTracker>(configArgument(config));
           }),
           py::arg("config") = py::none(),
           "A tracker of the given Config, by default Config() (the default profile).")
      .def(
          "init",
          [](PyTracker& self, const py::object& frameObject, const py::object& regionObject,
             const py::object& sizeObject) {
            // The arguments are converted first, while the interpreter lock is held, since that
            // reads Python objects, and a bad one throws before the tracker is touched. The frame
            // is declared ahead of the release so that it is destroyed after the lock is back:
            // dropping its reference to the array needs it.
            const Frame frame = frameOf(frameObject);
            const fusiontracker::Region region = regionOf(regionObject);
            const cv::Size size = frameSizeOf(sizeObject, frame);
            // The order matters. Leaving the scope, also by an exception, gives up busy first and
            // takes the interpreter lock back after. The other way round, this thread could hold
            // busy while waiting for the interpreter lock, and a thread holding that lock could
            // wait for busy, for instance in initialized: neither would go on.
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(self.busy);
            self.tracker.init(frame.mat, size, region);
          },
          py::arg("frame"), py::arg("region"), py::arg("frame_size") = py::none(),
          "Starts, or starts anew, on the frame with the object in the region:\n"
          "(x, y, w, h), or four corners as eight numbers or four (x, y) pairs.\n" FUSIONTRACKER_FRAME_DOC
          "\n" FUSIONTRACKER_FRAME_SIZE_DOC)
      .def(
          "update",
          [](PyTracker& self, const py::object& frameObject, const py::object& sizeObject) {
            const Frame frame = frameOf(frameObject);
            const cv::Size size = frameSizeOf(sizeObject, frame);
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(self.busy);
            // The Result is a plain C++ value here; pybind11 turns it into a Python object after
            // the lambda has returned, with the interpreter lock held again.
            return self.tracker.update(frame.mat, size);
          },
          py::arg("frame"), py::arg("frame_size") = py::none(),
          "The Result of the next frame, of the size of the first.\n" FUSIONTRACKER_FRAME_DOC
          "\n" FUSIONTRACKER_FRAME_SIZE_DOC)
      .def_property_readonly(
          "initialized",
          [](PyTracker& self) {
            // Waits with the interpreter lock held until a running init or update is done. Those
            // let go of busy before they ask for that lock, so the two do not block each other.
            std::lock_guard<std::mutex> lock(self.busy);
            return self.tracker.initialized();
          },
          "Whether init has started the tracker.")
      .def("__repr__", [](PyTracker& self) {
        std::lock_guard<std::mutex> lock(self.busy);
        return std::string("Tracker(initialized=") + (self.tracker.initialized() ? "True" : "False") +
               ")";
      });

  py::class_<PyDropIn>(module, "DropInTracker",
                       "The whole tracker in the shape of OpenCV's trackers; create() makes it.")
      .def(
          "init",
          [](PyDropIn& self, const py::object& frameObject, const py::object& boxObject) {
            const Frame frame = frameOf(frameObject);
            const cv::Rect box = rectOf(boxObject);
            py::gil_scoped_release released;
            std::lock_guard<std::mutex> lock(self.busy);
            self.tracker->init(frame.mat, box);
          },
          py::arg("image"), py::arg("boundingBox"),
          "Starts on the image with the object in the box (x, y, w, h) of whole pixels.")
      .def(
          "update",
          [](PyDropIn& self, const py::object& frameObject) {
            const Frame frame = frameOf(frameObject);
            cv::Rect box;
            bool found = false;
            {
              // The block ends the release before the result tuple is built, which needs the
              // interpreter lock; box and found are declared outside it to outlive it.
              py::gil_scoped_release released;
              std::lock_guard<std::mutex> lock(self.busy);
              found = self.tracker->update(frame.mat, box);
            }
            return py::make_tuple(found, py::make_tuple(box.x, box.y, box.width, box.height));
          },
          py::arg("image"),
          "(ok, (x, y, w, h)) in whole pixels, as OpenCV's trackers give it: ok is False where\n"
          "the tracker holds the object lost, and the box then (0, 0, 0, 0).")
      .def("__repr__", [](const PyDropIn&) { return std::string("DropInTracker()"); });

  // DropInTracker has no Python constructor, so this function is the way to get one. The
  // unique_ptr passes ownership to the Python object.
  module.def(
      "create",
      [](const py::object& config) { return std::make_unique<PyDropIn>(configArgument(config)); },
      py::arg("config") = py::none(),
      "The whole tracker as cv2.TrackerCSRT_create() gives CSRT: init(image, box), then\n"
      "update(image) -> (ok, box).");
}
