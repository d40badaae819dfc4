#pragma once

#include <string>
#include <utility>
#include <vector>

// A named configuration: the settings, by file key, that it gives other values
// than the record's built-in ones. The built-in values are the system as
// designed, so the profile "specified" lists nothing and its results never
// change; "default" is the best configuration measured so far, and each of its
// values says why it differs.
struct Profile {
  const char* name;
  std::vector<std::pair<const char*, double>> values;
};

extern const char* const kSpecifiedProfile;
extern const char* const kDefaultProfile;

// Every profile, the default first.
const std::vector<Profile>& profiles();
// The profile of that name, or nullptr.
const Profile* findProfile(const std::string& name);
// The profiles' names as a reader is told them: "default, specified".
std::string profileNamesText();
