#!/usr/bin/env bash
# The built-in default job: makes a synthetic sequence (textured object with
# known motion, scale change and a short occlusion), runs `tracker` on it under
# the file exchange in a scratch folder and prints how well it did.
# Usage: tools/demo.sh [make-sequence options, e.g. --frames 200 --seed 3]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/tools/build.sh" --target tracker make-sequence score-sequence >/dev/null
bin="$root/build/bin"

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$bin/make-sequence" "$scratch/sequence" "$@"
head -n 1 "$scratch/sequence/groundtruth.txt" > "$scratch/region.txt"
ls "$scratch"/sequence/color/*.jpg > "$scratch/images.txt"

start=$(date +%s%N)
(cd "$scratch" && "$bin/tracker" > tracker.log)
end=$(date +%s%N)

frames=$(wc -l < "$scratch/images.txt")
overlap=$("$bin/score-sequence" "$scratch/sequence/groundtruth.txt" "$scratch/output.txt" |
          awk '/^mean_overlap/ {print $2}')
awk -v f="$frames" -v o="$overlap" -v ns="$((end - start))" 'BEGIN {
  printf "frames: %d\nmean overlap: %.3f\nframes per second: %.1f\n", f, o, f / (ns / 1e9) }'
