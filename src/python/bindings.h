#pragma once

#include <string>

#include <pybind11/pybind11.h>

namespace py = pybind11;

// The module's classes, bound in this order: settings and configurations,
// then the trackers and their results.
void bindConfig(py::module_& module);
void bindTrackers(py::module_& module);

// Name(field=value, ...) over every public property of the object's class,
// in the order they were bound.
std::string propertiesRepr(const py::object& object);
