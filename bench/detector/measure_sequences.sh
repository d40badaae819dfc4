#!/bin/sh
# Runs `component-tracker detector` on every shared sequence and reports the
# share of frames with an accepted detection and how many of those are right.
# usage: bench/detector/measure_sequences.sh BUILD_DIR [SEQUENCES_DIR]
set -e
build=$(cd "${1:?usage: measure_sequences.sh BUILD_DIR [SEQUENCES_DIR]}" && pwd)
sequences=${2:-/work/shared/sequences}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for folder in "$sequences"/*/; do
  name=$(basename "$folder")
  [ -f "$folder/groundtruth.txt" ] || continue
  mkdir -p "$work/$name"
  head -n 1 "$folder/groundtruth.txt" > "$work/$name/region.txt"
  ls "$folder"color/*.jpg > "$work/$name/images.txt"
  (cd "$work/$name" && "$build/bin/component-tracker" detector > log.txt)
  echo "== $name"
  "$build/bin/detection-report" "$folder/groundtruth.txt" "$work/$name/output.txt"
done
