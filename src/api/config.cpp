/*
 * Builds and edits a tracker configuration, kept as a Record of Properties plus a component name
 * that each Config owns through a pointer. A configuration starts from a named profile and can
 * then be changed by a file, by single keys or by a whole Settings struct. Properties does the
 * parsing and checking and answers with text or a status, which the methods here turn into Error.
 */
#include <fstream>

#include <fusiontracker/tracker.h>

#include "api/config_record.h"
#include "base/profiles.h"
#include "base/text_input.h"
#include "components/registry.h"

namespace fusiontracker {

Config::Config() : Config(forProfile(kDefaultProfile)) {}
Config::Config(std::unique_ptr<Record> record) : record_(std::move(record)) {}
Config::~Config() = default;
Config::Config(const Config& other) : record_(std::make_unique<Record>(*other.record_)) {}
// Assigns into the Record already owned, so no new one is allocated, and assigning a Config to
// itself just copies the record onto itself.
Config& Config::operator=(const Config& other) {
  *record_ = *other.record_;
  return *this;
}

Config Config::forProfile(const std::string& name) {
  const Profile* profile = findProfile(name);
  // findProfile answers an unknown name with null, which must be caught before the dereference
  // below.
  if (!profile) throw Error("unknown profile " + name + "; profiles are " + profileNamesText());
  return Config(std::make_unique<Record>(Record{Properties::ofProfile(*profile), ""}));
}

Config Config::specified() { return forProfile(kSpecifiedProfile); }

const std::string& Config::profile() const { return record_->properties.profile; }

std::vector<std::string> Config::profileNames() {
  std::vector<std::string> names;
  for (const Profile& profile : profiles()) names.push_back(profile.name);
  return names;
}

Config Config::fromFile(const std::string& path, std::ostream* notes) {
  return fromFile(path, Config(), notes);
}

Config Config::fromFile(const std::string& path, const Config& base, std::ostream* notes) {
  std::string unreadable;
  if (!readableAsFile(path, unreadable))
    throw Error("cannot open the configuration file " + path + ": " + unreadable);
  if (!std::ifstream(path).good()) throw Error("cannot open the configuration file " + path);
  std::ostream none(nullptr);
  // Reading goes into a copy: `base` stays as it was, and whatever a refused or unparsable file
  // had already set disappears with the copy when Error is thrown.
  Config config = base;
  std::string why;
  switch (config.record_->properties.readFile(path, notes ? *notes : none, &why)) {
    case Properties::FileRead::read:
      return config;
    case Properties::FileRead::unopened:
      throw Error("cannot parse the configuration file " + path);
    case Properties::FileRead::refused:
      throw Error("the configuration file " + path + " cannot be used: " + why);
    case Properties::FileRead::unparsable:
      break;
  }
  throw Error("cannot parse the configuration file " + path + ": " + why);
}

Config& Config::set(const std::string& key, double value) {
  const std::string problem = record_->properties.set(key, value);
  if (!problem.empty()) throw Error(problem);
  return *this;
}

double Config::get(const std::string& key) const {
  double value = 0;
  if (!record_->properties.get(key, value)) throw Error("unknown setting " + key);
  return value;
}

Settings Config::settings() const {
  const Properties& record = record_->properties;
  Settings settings;
#define FUSIONTRACKER_FROM_RECORD(group, name, ...) settings.group.name = record.group##_##name;
  FUSIONTRACKER_SETTINGS(FUSIONTRACKER_FROM_RECORD)
#undef FUSIONTRACKER_FROM_RECORD
  return settings;
}

Config& Config::set(const Settings& settings) {
  // Values go into a copy that is written back only after the whole list was accepted, so a
  // rejected value leaves this Config unchanged.
  Properties record = record_->properties;
  std::string problem;
// Builds the key as text, "group_name". After the first rejected value the remaining ones are
// skipped, so Error carries the first problem.
#define FUSIONTRACKER_TO_RECORD(group, name, ...) \
  if (problem.empty()) problem = record.set(#group "_" #name, double(settings.group.name));
  FUSIONTRACKER_SETTINGS(FUSIONTRACKER_TO_RECORD)
#undef FUSIONTRACKER_TO_RECORD
  if (!problem.empty()) throw Error(problem);
  record_->properties = record;
  return *this;
}

std::vector<std::string> Config::keys() {
  std::vector<std::string> names;
  for (const SettingKey& setting : settingKeys()) names.push_back(setting.key);
  return names;
}

Config& Config::component(const std::string& name) {
  // An empty name selects the fusion and needs no lookup. Rejecting unregistered names here keeps
  // the at() in makeEngine from throwing on them.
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
