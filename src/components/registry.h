#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/exchange_runner.h"

using ComponentFactory = std::function<std::unique_ptr<FrameTracker>()>;

// The components the runner knows, by the name given on its command line.
std::map<std::string, ComponentFactory>& componentRegistry();

// A static instance of this in a component's adapter source makes it known.
struct ComponentRegistration {
  ComponentRegistration(const std::string& name, ComponentFactory factory) {
    componentRegistry()[name] = std::move(factory);
  }
};
