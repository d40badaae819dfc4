#pragma once

#include <string>

#include <fusiontracker/tracker.h>

#include "base/properties.h"

struct fusiontracker::Config::Record {
  Properties properties;
  // Empty for the fusion.
  std::string component;
};
