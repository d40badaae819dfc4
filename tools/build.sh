#!/usr/bin/env bash
# Installs what is missing and builds the project into build/ (Release).
# Extra arguments are passed to the build, e.g. `--target tracker`.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" "$@"
