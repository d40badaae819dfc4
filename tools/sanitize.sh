#!/usr/bin/env bash
# Builds with sanitizers and runs the tests of one label.
# Usage: tools/sanitize.sh SANITIZERS LABEL [TARGET...] [-- CTEST_ARGS...]
#   e.g. tools/sanitize.sh address,undefined unit
#        tools/sanitize.sh address,undefined e2e tracker tracker_end_to_end_test -- -R EndToEnd
# With targets, only those are built (their tests are the ones that run, with
# any others of the label built before); arguments after -- go to ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sanitizers="$1"
label="$2"
shift 2
targets=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do targets+=(--target "$1"); shift; done
[ $# -gt 0 ] && shift
build="$root/build-${sanitizers//,/-}"
"$root/tools/setup.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRACKER_SANITIZE="$sanitizers" \
      -DTRACKER_BUILD_BENCH=OFF -DTRACKER_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
# Leak checks are off unless ASAN_OPTIONS asks for them: at exit LeakSanitizer's
# own tracer now and then crashes ("Tracer caught signal 11") in processes
# that serve TraX over a socket, whatever they allocated. CI asks for them on
# the whole runs of the tracker under the file exchange, where it does not.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Our code never holds two locks at once (a worker thread's hand-over is its
# only lock), so lock-order checks could only report on the image codec
# libraries OpenCV loads (GDAL's mutexes around JPEG I/O); data races are
# still reported.
export TSAN_OPTIONS="halt_on_error=1 detect_deadlocks=0 suppressions=$root/tools/tsan.supp"
ctest --test-dir "$build" --output-on-failure -L "$label" -j"$(nproc)" "$@"
