#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds the project in outside/
# against it through find_package(fusiontracker) and runs it; the installed
# tracker finds the library of that prefix by itself.
# Usage: outside_project.sh BUILD_DIR
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
cmake -S "$here/outside" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
# The installed library, not the build's. grep reads all of ldd's output:
# under pipefail, a grep that stopped early would fail the pipeline.
library="$prefix/lib/$(gcc -print-multiarch)/libfusiontracker.so"
ldd "$scratch/build/outside" | grep "$library" > /dev/null
"$scratch/build/outside"
ldd "$prefix/bin/fusiontracker" | grep "libfusiontracker.so.* => $prefix/bin/\.\./lib/" > /dev/null
"$prefix/bin/fusiontracker" --help > /dev/null
