#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "base/exchange_runner.h"
#include "base/properties.h"

// A component made with the given settings, writing its commentary to the
// given stream.
using ComponentFactory =
    std::function<std::unique_ptr<FrameTracker>(const Properties&, std::ostream&)>;

// The components the runner knows, by the name given on its command line.
std::map<std::string, ComponentFactory>& componentRegistry();

// A static instance of this in a component's adapter source makes it known.
struct ComponentRegistration {
  ComponentRegistration(const std::string& name, ComponentFactory factory) {
    componentRegistry()[name] = std::move(factory);
  }
};
