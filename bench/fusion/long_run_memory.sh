#!/usr/bin/env bash
# Memory over a long run: the whole tracker on a long synthetic video of small
# frames (the object loops round, changes scale and every 1000 frames leaves
# the frame for a while and comes back). Prints the resident memory and its
# peak so far every 1000 frames, then the peak at the end against the peak at
# 2000 frames. A benchmark, not a test.
# Usage: bench/fusion/long_run_memory.sh [FRAMES] [CPUS]
#   FRAMES  length of the video (default 20000)
#   CPUS    processors to pin the tracker to, e.g. 2,3 (default: any)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${TRACKER_BIN:-$root/build/bin}"
frames="${1:-20000}"
cpus="${2:-}"
step=1000
for program in tracker make-sequence; do
  [ -x "$bin/$program" ] || { echo "long_run_memory.sh: build $bin/$program first" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "long_run_memory.sh: needs GNU time (/usr/bin/time)" >&2; exit 2; }

scratch="$(mktemp -d)"
timer=""
trap '[ -n "$timer" ] && kill "$timer" 2>/dev/null; rm -rf "$scratch"' EXIT
"$bin/make-sequence" "$scratch/sequence" --frames "$frames" --size 160x120 --period 400 \
  --leave "$step:150:$step"
head -n 1 "$scratch/sequence/groundtruth.txt" > "$scratch/region.txt"
ls "$scratch"/sequence/color/*.jpg > "$scratch/images.txt"
: > "$scratch/output.txt"

pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
(cd "$scratch" && exec "${pin[@]}" /usr/bin/time -f %M -o peak.txt "$bin/tracker" \
   > /dev/null 2> stderr.txt) &
timer=$!
tracker=""
while [ -z "$tracker" ] && kill -0 "$timer" 2>/dev/null; do
  tracker=$(pgrep -P "$timer" || true)
  sleep 0.01
done

kib() { awk -v key="$1:" '$1 == key { print $2 }' "/proc/$tracker/status" 2>/dev/null; }
printf "%8s %10s %10s\n" frames "RSS MiB" "peak MiB"
next=$step
peak2000=""
while kill -0 "$timer" 2>/dev/null; do
  done_frames=$(wc -l < "$scratch/output.txt")
  if [ "$done_frames" -ge "$next" ] && [ "$next" -lt "$frames" ]; then
    rss=$(kib VmRSS) hwm=$(kib VmHWM)
    if [ -n "$rss" ]; then
      awk -v n="$next" -v r="$rss" -v h="$hwm" 'BEGIN { printf "%8d %10.1f %10.1f\n", n, r / 1024, h / 1024 }'
      [ "$next" -eq 2000 ] && peak2000=$hwm
    fi
    next=$((next + step))
  fi
  sleep 0.02
done
wait "$timer" || { echo "long_run_memory.sh: the tracker failed:" >&2; cat "$scratch/stderr.txt" >&2; exit 1; }
timer=""
end=$(cat "$scratch/peak.txt")
awk -v n="$(wc -l < "$scratch/output.txt")" -v h="$end" 'BEGIN { printf "%8d %10s %10.1f\n", n, "-", h / 1024 }'
if [ -n "$peak2000" ]; then
  awk -v a="$peak2000" -v b="$end" 'BEGIN {
    printf "peak at the end / peak at 2000 frames: %.3f (%+.1f %%)\n", b / a, 100 * (b / a - 1) }'
fi
