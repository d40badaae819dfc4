#!/usr/bin/env bash
# Builds with sanitizers and runs the tests of one label.
# Usage: tools/sanitize.sh SANITIZERS LABEL   (e.g. address,undefined unit)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitizers="$1"
label="$2"
build="$root/build-${sanitizers//,/-}"
"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACKER_SANITIZE="$sanitizers" \
      -DTRACKER_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tools/tsan.supp"
ctest --test-dir "$build" --output-on-failure -L "$label" -j"$(nproc)"
