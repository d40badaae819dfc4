/*
 * A function-local static exists before the first static registration reaches it.
 */
#include "components/registry.h"

std::map<std::string, ComponentFactory>& componentRegistry() {
  static std::map<std::string, ComponentFactory> registry;
  return registry;
}
