#!/usr/bin/env bash
# Installs the build into a temporary prefix, builds the project in outside/
# against it through find_package(FusionTracker) and runs it.
# Usage: outside_project.sh BUILD_DIR
set -euo pipefail
build="$1"
here="$(cd "$(dirname "$0")" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$here/outside" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
# The installed library, not the build's. grep reads all of ldd's output:
# under pipefail, a grep that stopped early would fail the pipeline.
ldd "$scratch/build/outside" | grep "$scratch/prefix/lib/libfusiontracker.so" > /dev/null
"$scratch/build/outside"
