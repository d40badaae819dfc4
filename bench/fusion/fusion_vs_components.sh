#!/usr/bin/env bash
# The gain of the fusion: runs the whole tracker and each of its components
# alone on every sequence of a VOT-format folder and prints, per sequence and
# over all, the mean overlap (no re-initialisation), the share of frames with
# zero overlap and the milliseconds per frame.
# Usage: bench/fusion/fusion_vs_components.sh [SEQUENCES_DIR [OUT_DIR]]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
sequences="${1:-$root/../shared/sequences}"
out="${2:-$root/out/fusion-vs-components}"
"$root/tools/build.sh" --target tracker component-tracker >/dev/null
bin="$root/build/bin"
# One run at a time, so that the times per frame are not shared.
"$root/tools/eval/evaluate" --sequences "$sequences" --out "$out" -j 1 --no-pictures \
  --tracker fused="$bin/tracker" \
  --tracker asms="$bin/component-tracker asms" \
  --tracker kcf="$bin/component-tracker kcf" \
  --tracker fot="$bin/component-tracker fot" \
  --tracker detector="$bin/component-tracker detector" >/dev/null
/usr/bin/python3 - "$out/results.csv" <<'PY'
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1])))
print(f"{'sequence':10} {'tracker':9} {'overlap':>8} {'lost':>7} {'ms/frame':>9}")
for r in rows:
    print(f"{r['sequence']:10} {r['tracker']:9} {float(r['average_overlap']):8.3f} "
          f"{100 * float(r['lost_frames']):6.1f}% {float(r['ms_per_frame']):9.1f}")
PY
