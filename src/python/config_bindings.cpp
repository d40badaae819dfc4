// Settings and configurations for Python: fusiontracker.Settings with one
// attribute per setting, grouped as in C++, and fusiontracker.Config, whose
// keywords are the settings' file keys.
#include <string>

#include <pybind11/stl.h>

#include <fusiontracker/tracker.h>

#include "arguments.h"
#include "bindings.h"

namespace {

using fusiontracker::Config;
using fusiontracker::Error;
using fusiontracker::Settings;

// The test also refuses bytes, which pybind11's own cast to std::string would accept.
std::string textOf(const py::handle& object, const std::string& what) {
  if (!py::isinstance<py::str>(object)) throw Error(what + " is a str, not " + typeName(object));
  return object.cast<std::string>();
}

// Gives a copy, so later changes to the Python record do not reach the configuration it was given
// to.
Settings settingsOf(const py::handle& object) {
  if (!py::isinstance<Settings>(object))
    throw Error("settings is a fusiontracker.Settings, not " + typeName(object));
  return object.cast<Settings>();
}

// The profile first, whatever the order of the keywords, then the settings
// record, then the single settings over them.
Config configOf(const py::kwargs& keywords) {
  Config config;
  // forProfile yields a whole new Config that replaces the one above, so it would wipe out
  // anything applied earlier. Config(fot_klt_winSize=7, profile="specified") therefore ends as the
  // specified profile with a window size of 7.
  if (keywords.contains("profile"))
    config = Config::forProfile(textOf(keywords["profile"], "profile"));
  if (keywords.contains("settings")) config.set(settingsOf(keywords["settings"]));
  // The two keywords taken above are skipped here. component holds text, so it has its own branch;
  // any other keyword is treated as a setting's file key and its value must pass numberOf.
  for (const auto& [name, value] : keywords) {
    const std::string key = py::str(name);
    if (key == "component")
      config.component(textOf(value, "component"));
    else if (key != "profile" && key != "settings")
      config.set(key, numberOf(value, key));
  }
  return config;
}

// None stands for the default configuration. Anything else must already be a Config, and the
// caller gets a copy, so the Python object given as base stays as it was.
Config baseOf(const py::object& base) {
  if (base.is_none()) return Config();
  if (!py::isinstance<Config>(base))
    throw Error("base is a fusiontracker.Config, not " + typeName(base));
  return base.cast<Config>();
}

}  // namespace

// The group classes are bound before the settings table is expanded, because each expanded line
// adds an attribute to one of these variables. The order of the table becomes the order in which
// propertiesRepr prints the attributes.
void bindConfig(py::module_& module) {
  py::class_<Settings> settings(module, "Settings", R"(Every setting as a typed attribute, at its designed value (the profile "specified").

Grouped by component as in C++: settings.fot.klt_winSize is the file key
fot_klt_winSize. Config.settings gives those of a configuration; assigning
them to it checks every value against its range.)");
  py::class_<Settings::Fot> fot(settings, "Fot", "The flock of optical-flow trackers.");
  py::class_<Settings::Hmm> hmm(settings, "Hmm", "The model of which trackers are correct.");
  py::class_<Settings::Detector> detector(settings, "Detector", "The keypoint detector.");
  py::class_<Settings::Fusion> fusion(settings, "Fusion", "The fusion's rules.");
  py::class_<Settings::Kcf> kcf(settings, "Kcf", "The correlation filter.");
// group serves twice, as the local py::class_ variable and as the member of Settings: the entry
// fot, klt_winSize becomes fot.def_readwrite("klt_winSize", ...). A new group in the table
// therefore needs a variable of the same name above. The range is not used here, so assigning to
// an attribute of a bare Settings record checks the type but not the limits.
#define FUSIONTRACKER_BIND_SETTING(group, name, type, value, lowest, highest, kind, summary, why) \
  group.def_readwrite(#name, &decltype(Settings::group)::name, summary);
  FUSIONTRACKER_SETTINGS(FUSIONTRACKER_BIND_SETTING)
#undef FUSIONTRACKER_BIND_SETTING
  fot.def(py::init<>()).def("__repr__", &propertiesRepr);
  hmm.def(py::init<>()).def("__repr__", &propertiesRepr);
  detector.def(py::init<>()).def("__repr__", &propertiesRepr);
  fusion.def(py::init<>()).def("__repr__", &propertiesRepr);
  kcf.def(py::init<>()).def("__repr__", &propertiesRepr);
  // These attributes hand out references into the record, so settings.fot.klt_winSize = 7 changes
  // the record itself and not a copy of its group.
  settings.def(py::init<>())
      .def_readwrite("fot", &Settings::fot, "The flock of optical-flow trackers.")
      .def_readwrite("hmm", &Settings::hmm, "The model of which trackers are correct.")
      .def_readwrite("detector", &Settings::detector, "The keypoint detector.")
      .def_readwrite("fusion", &Settings::fusion, "The fusion's rules.")
      .def_readwrite("kcf", &Settings::kcf, "The correlation filter.")
      .def("__repr__", &propertiesRepr);

  // Reading Config.settings gives a copy, since its getter returns by value. Changing an attribute
  // of that copy leaves the Config as it was until the record is assigned back through the
  // property.
  py::class_<Config>(module, "Config", R"(The tracker's settings: a profile, with settings over it.

Config(profile="default", component="", settings=None, **values): the
profile's settings ("default", our best measured configuration, or
"specified", the system exactly as designed); then a Settings record's;
then single settings by their file keys, e.g. fot_klt_winSize=7. component
names one component to run alone instead of the fusion (component_names()).
A value that is not a number or lies outside its range raises Error.)")
      .def(py::init(&configOf))
      .def_static("specified", &Config::specified,
                  "The settings of the profile \"specified\", the system as designed.")
      .def_static(
          "from_file",
          [](const std::string& path, const py::object& base) {
            // baseOf runs before the file is read, so a wrong base raises its own Error whatever
            // the path is.
            return Config::fromFile(path, baseOf(base));
          },
          py::arg("path"), py::arg("base") = py::none(),
          "Settings from an OpenCV file-storage document (XML or YAML) over those of base\n"
          "(by default the default profile); a profile key in it picks the profile instead.")
      .def_property_readonly("profile", &Config::profile, "The profile the settings started from.")
      .def_static("profile_names", &Config::profileNames, "Every profile's name.")
      .def(
          "set",
          [](Config& config, const std::string& key, const py::object& value) -> Config& {
            // The lambda names Config& as its return type because a deduced type would copy. With
            // the reference policy Python gets the same object back, so calls can be chained.
            // numberOf throws before the configuration is touched.
            return config.set(key, numberOf(value, key));
          },
          py::arg("key"), py::arg("value"), py::return_value_policy::reference_internal,
          "Sets one setting by its file key; whole-number settings take the nearest whole\n"
          "number. Returns the configuration.")
      .def("get", &Config::get, py::arg("key"), "One setting by its file key.")
      .def_static("keys", &Config::keys, "Every setting's file key.")
      .def_property(
          "component", [](const Config& c) { return c.component(); },
          [](Config& c, const py::object& name) { c.component(textOf(name, "component")); },
          "The one component that runs alone, or \"\" for the whole tracker.")
      .def_static("component_names", &Config::componentNames,
                  "The names of the components that can run alone.")
      .def_property(
          "settings", [](const Config& c) { return c.settings(); },
          [](Config& c, const py::object& settings) { c.set(settingsOf(settings)); },
          "Every setting as a Settings record; assigning one checks and takes all its values.")
      .def("__repr__", [](const Config& c) {
        // Only the profile and the component are shown, so two configurations that differ in
        // single settings print alike. repr puts the quotes around the names and escapes them.
        return "Config(profile=" + std::string(py::repr(py::str(c.profile()))) +
               ", component=" + std::string(py::repr(py::str(c.component()))) + ")";
      });
}
