#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-fuzz/) and runs each for SECONDS
# (default 60), starting from its seed corpus; prints the runs per target.
# A crash, hang (30 s), leak or sanitizer report stops the script with the input in
# build-fuzz/findings/TARGET/ and the target's log.
# Usage: tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift $(( $# > 0 ? 1 : 0 ))
build="$root/build-fuzz"
"$root/tools/setup.sh"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRACKER_SANITIZE=address,undefined -DTRACKER_BUILD_FUZZ=ON -DTRACKER_BUILD_TESTS=OFF \
  -DTRACKER_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz-targets
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in "$root"/fuzz/*/seeds/; do targets+=("$(basename "$(dirname "$folder")")"); done
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export OPENCV_LOG_LEVEL=ERROR
printf "%-16s %12s\n" target runs
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target" findings="$build/findings/$target" log="$build/$target.log"
  mkdir -p "$corpus" "$findings"
  # The grown corpus first (kept between runs), then the committed seeds.
  if ! "$build/bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
       -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" \
       "$corpus" "$root/fuzz/$target/seeds" > "$log" 2>&1; then
    echo "fuzz.sh: $target found a fault; input in $findings/, log $log:" >&2
    grep -E "ERROR|runtime error|Test unit written|SUMMARY" "$log" | head -n 20 >&2
    exit 1
  fi
  printf "%-16s %12s\n" "$target" "$(awk '/^stat::number_of_executed_units:/ { print $2 }' "$log")"
done
