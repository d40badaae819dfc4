#include "base/profiles.h"

const char* const kSpecifiedProfile = "specified";
const char* const kDefaultProfile = "default";

const std::vector<Profile>& profiles() {
  static const std::vector<Profile> all = {
      // Each value: the key, the value, and the measurement that chose it.
      {kDefaultProfile,
       {
           // The designed model's densities never leave their priors and its
           // all-wrong state is absorbing; the learning model lifts the shared
           // sequences' pooled mean overlap from 0.467 to 0.523 and the AUC of
           // its marginals from 0.73 to 0.92.
           {"hmm_model", 1},
       }},
      {kSpecifiedProfile, {}},
  };
  return all;
}

const Profile* findProfile(const std::string& name) {
  for (const Profile& profile : profiles())
    if (name == profile.name) return &profile;
  return nullptr;
}

std::string profileNamesText() {
  std::string text;
  for (const Profile& profile : profiles()) text += (text.empty() ? "" : ", ") + std::string(profile.name);
  return text;
}
