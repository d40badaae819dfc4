#!/usr/bin/env bash
# The whole tracker against OpenCV's CSRT on the same frames and processors.
# Usage: bench/speed.sh SEQUENCE [FRAMES] [CORES] [RUNS]
#   SEQUENCE  a VOT-format sequence folder (color/*.jpg, groundtruth.txt)
#   FRAMES    how many of its first frames (default: all)
#   CORES     how many processors to pin both to (default 2), or a list such as 2,3
#   RUNS      timed runs of each, taken in turn (default 3)
# With TRACKER_CONFIG=FILE in the environment the tracker reads its settings
# from FILE (tracker --config FILE).
# Prints, per program, the median wall milliseconds per frame of the whole
# process, the first-frame time (a whole run on the first two frames: start-up,
# initialisation and one tracked frame) and the peak resident memory; then the
# ratio of the medians. A benchmark, not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${TRACKER_BIN:-$root/build/bin}"
[ $# -ge 1 ] || { sed -n '2,13p' "$0" >&2; exit 2; }
sequence="$(cd "$1" && pwd)"
frames="${2:-0}"
cores="${3:-2}"
runs="${4:-3}"
[ -f "$sequence/groundtruth.txt" ] || { echo "speed.sh: no groundtruth.txt in $sequence" >&2; exit 2; }
for program in tracker peer-tracker; do
  [ -x "$bin/$program" ] || { echo "speed.sh: build $bin/$program first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "speed.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

if [[ "$cores" == *,* ]]; then
  cpus="$cores"
else
  # The first CORES processors this shell may use.
  cpus=$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
         awk -F- '{ if (NF == 2) for (c = $1; c <= $2; ++c) print c; else print $1 }' |
         head -n "$cores" | paste -sd,)
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
all=$(ls "$sequence"/color/*.jpg | sort)
[ "$frames" -gt 0 ] || frames=$(echo "$all" | wc -l)
for name in full first; do
  mkdir -p "$scratch/$name"
  head -n 1 "$sequence/groundtruth.txt" > "$scratch/$name/region.txt"
done
echo "$all" | head -n "$frames" > "$scratch/full/images.txt"
echo "$all" | head -n 2 > "$scratch/first/images.txt"
frames=$(wc -l < "$scratch/full/images.txt")

# One whole-process run in FOLDER: prints "wall-seconds peak-KiB".
timed() {
  local folder="$1"; shift
  (cd "$folder" && /usr/bin/time -f "%e %M" -o "$scratch/time" taskset -c "$cpus" "$@" \
     > /dev/null 2> /dev/null)
  cat "$scratch/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall first peak
names=(tracker csrt)
tracker="$bin/tracker"
if [ -n "${TRACKER_CONFIG:-}" ]; then
  [ -f "$TRACKER_CONFIG" ] || { echo "speed.sh: no configuration file $TRACKER_CONFIG" >&2; exit 2; }
  tracker+=" --config $(cd "$(dirname "$TRACKER_CONFIG")" && pwd)/$(basename "$TRACKER_CONFIG")"
fi
commands=("$tracker" "$bin/peer-tracker csrt")
for ((run = 0; run < runs; ++run)); do
  for i in 0 1; do
    read -r seconds kib <<< "$(timed "$scratch/full" ${commands[$i]})"
    wall[${names[$i]}]+="$seconds "
    peak[${names[$i]}]+="$kib "
    read -r seconds kib <<< "$(timed "$scratch/first" ${commands[$i]})"
    first[${names[$i]}]+="$seconds "
  done
done

echo "sequence $(basename "$sequence"), $frames frames, pinned to processors $cpus, median of $runs runs${TRACKER_CONFIG:+, tracker settings $TRACKER_CONFIG}"
printf "%-8s %14s %16s %14s\n" program "ms per frame" "first frame ms" "peak MiB"
for name in "${names[@]}"; do
  ms=$(tr ' ' '\n' <<< "${wall[$name]}" | grep . | median | awk -v f="$frames" '{ printf "%.1f", 1000 * $1 / f }')
  fm=$(tr ' ' '\n' <<< "${first[$name]}" | grep . | median | awk '{ printf "%.0f", 1000 * $1 }')
  mb=$(tr ' ' '\n' <<< "${peak[$name]}" | grep . | median | awk '{ printf "%.1f", $1 / 1024 }')
  printf "%-8s %14s %16s %14s\n" "$name" "$ms" "$fm" "$mb"
  eval "ms_$name=$ms; mb_$name=$mb"
done
awk -v a="$ms_tracker" -v b="$ms_csrt" -v c="$mb_tracker" -v d="$mb_csrt" \
  'BEGIN { printf "ratio tracker/csrt: time %.2f, peak memory %.2f\n", a / b, c / d }'
