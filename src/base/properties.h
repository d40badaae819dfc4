#pragma once

#include <iostream>
#include <string>

#include <opencv2/core.hpp>

#include "base/profiles.h"
#include "base/settings_table.h"

// The configuration record: one member per setting of the table in
// include/fusiontracker/settings.h, named after its file key, at its designed
// value (the profile "specified").
struct Properties {
#define FUSIONTRACKER_PROPERTIES_MEMBER(group, name, type, value, ...) type group##_##name = value;
  FUSIONTRACKER_SETTINGS(FUSIONTRACKER_PROPERTIES_MEMBER)
#undef FUSIONTRACKER_PROPERTIES_MEMBER

  // The profile the values started from: a file's `profile` key names it.
  std::string profile = kSpecifiedProfile;

  Properties() = default;
  // The built-in values with the profile's over them.
  static Properties ofProfile(const Profile& profile);
  // The default profile first, then every key found at the top level of an
  // OpenCV file-storage document (XML or YAML). A file that cannot be opened,
  // parsed or used keeps the defaults. Keys the file does not give are noted
  // on `notes`.
  explicit Properties(const std::string& file, std::ostream& notes = std::cout);

  // One member by its file key, as a file gives it: whole-number members take
  // the nearest whole number. Returns why the value cannot be set (an unknown
  // key, a value outside the setting's range), or "" once it is.
  std::string set(const std::string& key, double value);
  // The member of that key as a double; false for an unknown key.
  bool get(const std::string& key, double& value) const;

  // Reads every key of the record from `fs` over the current values: first
  // the profile, whose values then replace the current ones, then the keys in
  // the order of the table; designed keys that `fs` does not give are noted
  // on `notes`. Returns why the document cannot be used (an unknown profile,
  // a value that is not a number or is outside its range), or "". `text`,
  // the document's own text, lets a whole number beyond 32 bits, which
  // OpenCV's reader wraps into another one, be seen as what it is.
  std::string readKeys(cv::FileStorage& fs, std::ostream& notes, const std::string& text = "");

  // How reading a settings document went.
  enum class FileRead { read, unopened, unparsable, refused };
  // Reads every key of the existing document `file` over the current values,
  // as readKeys does, when OpenCV opens it as a map of keys (`read`); else the
  // values stay as they were and `why` says why it is `unparsable` or why its
  // values are `refused`. OpenCV's reader runs in a child process: it can
  // crash or loop for ever on a malformed document, and that must only make
  // the document unparsable.
  FileRead readFile(const std::string& file, std::ostream& notes, std::string* why = nullptr);

  // Calls visit(setting, member) for every member, in the order of
  // settingKeys().
  template <typename Visit>
  void visitAllKeys(Visit&& visit) {
    const SettingKey* setting = settingKeys().data();
#define FUSIONTRACKER_PROPERTIES_VISIT(group, name, ...) visit(*setting++, group##_##name);
    FUSIONTRACKER_SETTINGS(FUSIONTRACKER_PROPERTIES_VISIT)
#undef FUSIONTRACKER_PROPERTIES_VISIT
  }

 private:
  // One key of `fs` into `member`, as readKeys reads it.
  template <typename T>
  std::string readKey(const SettingKey& setting, T& member, cv::FileStorage& fs,
                      std::ostream& notes, const std::string& text);
  // The file's `profile` key, when it has one, as readKeys reads it.
  std::string readProfile(cv::FileStorage& fs);
  // readFile's work, done in the child: a tag and the values or the reason.
  std::string readInThisProcess(const std::string& file) const;
};
