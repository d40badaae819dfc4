#!/usr/bin/env bash
# The whole tracker against OpenCV's CSRT on the same frames and processors.
# Usage: bench/speed.sh SEQUENCE [FRAMES] [CORES] [RUNS] [SCALE]
#   SEQUENCE  a VOT-format sequence folder (color/*.jpg, groundtruth.txt)
#   FRAMES    how many of its first frames (default: all)
#   CORES     how many processors to pin both to (default 2), or a list such as 2,3
#   RUNS      timed runs of each, taken in turn (default 3)
#   SCALE     size factor of the frames (default 1): other than 1, the frames
#             and the first region are scaled by it (OpenCV's linear resize,
#             JPEG quality 95) before the runs, so that 1.5 makes 1920 x 1080
#             of 1280 x 720 and 3 makes 3840 x 2160
# With TRACKER_CONFIG=FILE in the environment the tracker reads its settings
# from FILE (tracker --config FILE).
# Prints, per program, the median wall and processor (user + system)
# milliseconds per frame of the whole process, the first-frame time (a whole
# run on the first two frames: start-up, initialisation and one tracked frame)
# and the peak resident memory; then the ratios of the medians. A benchmark,
# not a test.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${TRACKER_BIN:-$root/build/bin}"
[ $# -ge 1 ] || { sed -n '2,19p' "$0" >&2; exit 2; }
sequence="$(cd "$1" && pwd)"
frames="${2:-0}"
cores="${3:-2}"
runs="${4:-3}"
scale="${5:-1}"
awk -v s="$scale" 'BEGIN { exit !(s + 0 > 0 && s + 0 <= 16) }' ||
  { echo "speed.sh: the scale must be a number above 0 and at most 16" >&2; exit 2; }
[ -f "$sequence/groundtruth.txt" ] || { echo "speed.sh: no groundtruth.txt in $sequence" >&2; exit 2; }
for program in tracker peer-tracker scale-frames; do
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
all=$(echo "$all" | head -n "$frames")
region=$(head -n 1 "$sequence/groundtruth.txt")
if [ "$scale" != 1 ]; then
  mkdir -p "$scratch/scaled"
  all=$(echo "$all" | "$bin/scale-frames" "$scratch/scaled" "$scale")
  region=$(awk -F'[,[:space:]]+' -v s="$scale" \
    '{ for (i = 1; i <= NF; ++i) printf "%s%.4f", (i > 1 ? "," : ""), $i * s; print "" }' <<< "$region")
fi
for name in full first; do
  mkdir -p "$scratch/$name"
  echo "$region" > "$scratch/$name/region.txt"
done
echo "$all" > "$scratch/full/images.txt"
echo "$all" | head -n 2 > "$scratch/first/images.txt"
frames=$(wc -l < "$scratch/full/images.txt")

# One whole-process run in FOLDER: prints "wall-seconds peak-KiB cpu-seconds".
timed() {
  local folder="$1"; shift
  (cd "$folder" && /usr/bin/time -f "%e %M %U %S" -o "$scratch/time" taskset -c "$cpus" "$@" \
     > /dev/null 2> /dev/null)
  awk '{ print $1, $2, $3 + $4 }' "$scratch/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A wall cpu first peak
names=(tracker csrt)
tracker="$bin/tracker"
if [ -n "${TRACKER_CONFIG:-}" ]; then
  [ -f "$TRACKER_CONFIG" ] || { echo "speed.sh: no configuration file $TRACKER_CONFIG" >&2; exit 2; }
  tracker+=" --config $(cd "$(dirname "$TRACKER_CONFIG")" && pwd)/$(basename "$TRACKER_CONFIG")"
fi
commands=("$tracker" "$bin/peer-tracker csrt")
for ((run = 0; run < runs; ++run)); do
  for i in 0 1; do
    read -r seconds kib processor <<< "$(timed "$scratch/full" ${commands[$i]})"
    wall[${names[$i]}]+="$seconds "
    cpu[${names[$i]}]+="$processor "
    peak[${names[$i]}]+="$kib "
    read -r seconds kib processor <<< "$(timed "$scratch/first" ${commands[$i]})"
    first[${names[$i]}]+="$seconds "
  done
done

size=$("$bin/scale-frames" --size "$(head -n 1 "$scratch/full/images.txt")" || true)
scaled=""
[ "$scale" = 1 ] || scaled=", scaled by $scale"
echo "sequence $(basename "$sequence")${size:+ ($size$scaled)}, $frames frames, pinned to processors $cpus, median of $runs runs${TRACKER_CONFIG:+, tracker settings $TRACKER_CONFIG}"
printf "%-8s %14s %18s %16s %10s\n" program "ms per frame" "cpu ms per frame" "first frame ms" "peak MiB"
per_frame() { tr ' ' '\n' | grep . | median | awk -v f="$frames" '{ printf "%.1f", 1000 * $1 / f }'; }
for name in "${names[@]}"; do
  ms=$(per_frame <<< "${wall[$name]}")
  cm=$(per_frame <<< "${cpu[$name]}")
  fm=$(tr ' ' '\n' <<< "${first[$name]}" | grep . | median | awk '{ printf "%.0f", 1000 * $1 }')
  mb=$(tr ' ' '\n' <<< "${peak[$name]}" | grep . | median | awk '{ printf "%.1f", $1 / 1024 }')
  printf "%-8s %14s %18s %16s %10s\n" "$name" "$ms" "$cm" "$fm" "$mb"
  eval "ms_$name=$ms; cm_$name=$cm; mb_$name=$mb"
done
awk -v a="$ms_tracker" -v b="$ms_csrt" -v p="$cm_tracker" -v q="$cm_csrt" -v c="$mb_tracker" -v d="$mb_csrt" \
  'BEGIN { printf "ratio tracker/csrt: wall time %.2f, processor time %.2f, peak memory %.2f\n", a / b, p / q, c / d }'
