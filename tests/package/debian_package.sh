#!/usr/bin/env bash
# Makes the Debian package of the build, unpacks it into a temporary folder and
# runs the tracker and the Python module from there on the synthetic sequence:
# both must give the stored regions (and the tracker the stored commentary).
# Usage: debian_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
reference="$source/tests/fusion/reference/default/synthetic"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >/dev/null
package="$(ls "$scratch"/package/*.deb)"
dpkg-deb -f "$package" Depends | grep "libopencv-core406" >/dev/null
dpkg-deb -x "$package" "$scratch/root"
usr="$scratch/root/usr"

"$usr/bin/make-sequence" "$scratch/sequence"
mkdir "$scratch/run"
cd "$scratch/run"
head -n 1 "$scratch/sequence/groundtruth.txt" > region.txt
ls "$scratch"/sequence/color/*.jpg > images.txt
ldd "$usr/bin/tracker" | grep "libfusiontracker.so.* => $scratch/root/" >/dev/null
"$usr/bin/tracker" > stdout.txt
cmp output.txt "$reference/output.txt"
cmp stdout.txt "$reference/stdout.txt"

export PYTHONPATH="$usr/lib/python3/dist-packages"
/usr/bin/python3 -B -c "
import sys
import fusiontracker
root = sys.argv[1]
assert fusiontracker.__file__.startswith(root), fusiontracker.__file__
maps = open('/proc/self/maps').read()
assert root + '/lib/libfusiontracker.so' in maps, 'library not from the package'
" "$usr"
/usr/bin/python3 -B "$source/tests/python/exchange_lines.py" "$scratch/sequence" 21 > python.txt
sed -n '2,21p' "$reference/output.txt" | cmp - python.txt
