#pragma once

#include <string>

#include <fusiontracker/tracker.h>

#include "base/properties.h"

struct ftrack::Config::Record {
  Properties properties;
  // Empty for the fusion.
  std::string component;
};
