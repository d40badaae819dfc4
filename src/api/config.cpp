#include <cmath>
#include <fstream>
#include <limits>
#include <type_traits>

#include <fusiontracker/tracker.h>

#include "api/config_record.h"
#include "components/registry.h"

namespace fusiontracker {

Config::Config() : record_(std::make_unique<Record>()) {}
Config::~Config() = default;
Config::Config(const Config& other) : record_(std::make_unique<Record>(*other.record_)) {}
Config& Config::operator=(const Config& other) {
  *record_ = *other.record_;
  return *this;
}

Config Config::fromFile(const std::string& path, std::ostream* notes) {
  if (!std::ifstream(path).good()) throw Error("cannot open the configuration file " + path);
  std::ostream none(nullptr);
  Config config;
  std::string why;
  switch (config.record_->properties.readFile(path, notes ? *notes : none, &why)) {
    case Properties::FileRead::read:
      return config;
    case Properties::FileRead::unopened:
      throw Error("cannot parse the configuration file " + path);
    case Properties::FileRead::unparsable:
      break;
  }
  throw Error("cannot parse the configuration file " + path + ": " + why);
}

Config& Config::set(const std::string& key, double value) {
  if (!std::isfinite(value)) throw Error("setting " + key + " must be a finite number");
  bool known = false;
  record_->properties.visitAllKeys([&](const char* name, auto& member) {
    if (key != name) return;
    known = true;
    if constexpr (std::is_same_v<std::decay_t<decltype(member)>, int>) {
      const double rounded = std::nearbyint(value);
      if (std::fabs(rounded) > std::numeric_limits<int>::max())
        throw Error("setting " + key + " is out of the range of integers");
      member = int(rounded);
    } else {
      member = value;
    }
  });
  if (!known) throw Error("unknown setting " + key);
  return *this;
}

double Config::get(const std::string& key) const {
  Properties properties = record_->properties;
  double value = 0;
  bool known = false;
  properties.visitAllKeys([&](const char* name, auto& member) {
    if (key != name) return;
    known = true;
    value = double(member);
  });
  if (!known) throw Error("unknown setting " + key);
  return value;
}

std::vector<std::string> Config::keys() {
  std::vector<std::string> names;
  Properties().visitAllKeys([&](const char* name, auto&) { names.push_back(name); });
  return names;
}

Config& Config::component(const std::string& name) {
  if (!name.empty() && !componentRegistry().count(name)) throw Error("unknown component " + name);
  record_->component = name;
  return *this;
}

const std::string& Config::component() const { return record_->component; }

std::vector<std::string> Config::componentNames() {
  std::vector<std::string> names;
  for (const auto& entry : componentRegistry()) names.push_back(entry.first);
  return names;
}

}  // namespace fusiontracker
