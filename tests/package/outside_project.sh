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
# The installed library, not the build's.
ldd "$scratch/build/outside" | grep -q "$scratch/prefix/lib/libfusiontracker.so"
"$scratch/build/outside"
