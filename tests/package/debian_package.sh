#!/usr/bin/env bash
# Makes the Debian packages of the build and checks them as Debian has them:
# four packages of the changelog's version, each with its copyright and
# changelog, the library in the multiarch folder under its SONAME, programs
# named after the project with a manual page each, no search paths, and no
# error from lintian (when it is there). Then installs them with dpkg into a
# scratch root and uses them from it: the tracker on the synthetic sequence
# (the stored regions and commentary), the project in outside/ built through
# find_package and through pkg-config, and the Python module. Removing them
# must leave nothing behind, not even a package in state "rc".
# Usage: debian_package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
reference="$source/tests/fusion/reference/default/synthetic"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
fail() { echo "debian_package: $*" >&2; exit 1; }

version="$(dpkg-parsechangelog -l "$source/cmake/debian/changelog" -SVersion)"
major="${version%%.*}"
library_package="libfusiontracker$major"
packages=("$library_package" libfusiontracker-dev python3-fusiontracker fusiontracker-tools)

cpack --config "$build/CPackConfig.cmake" -B "$scratch/packages" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
made="$(cd "$scratch/packages" && ls ./*.deb | sed 's|^\./||' | sort)"
expected="$(for p in "${packages[@]}"; do echo "${p}_${version}_amd64.deb"; done | sort)"
[ "$made" = "$expected" ] || fail "packages made: $made"
deb() { echo "$scratch/packages/${1}_${version}_amd64.deb"; }

for package in "${packages[@]}"; do
  contents="$(dpkg-deb -c "$(deb "$package")")"
  for file in copyright changelog.gz; do
    grep -q " \./usr/share/doc/$package/$file$" <<<"$contents" || fail "$package has no $file"
  done
done
dependsOn() { dpkg-deb -f "$(deb "$1")" Depends | tr ',' '\n' | grep -qx " *$2"; }
dependsOn libfusiontracker-dev "libopencv-dev" || fail "the development files need OpenCV's"
for package in libfusiontracker-dev python3-fusiontracker fusiontracker-tools; do
  dependsOn "$package" "$library_package (= $version)" || fail "$package needs the library"
done
dependsOn python3-fusiontracker "python3-numpy" || fail "the module needs numpy"
# The library decodes plain JPEG frames with libjpeg and loads OpenCV's image
# codecs for the rest, which neither it nor the tracker links.
dependsOnAny() { dpkg-deb -f "$(deb "$1")" Depends | tr ',' '\n' | grep -Eq "^ *$2( \(.*\))?$"; }
dependsOnAny "$library_package" "libjpeg62-turbo" || fail "the library needs libjpeg"
dependsOnAny "$library_package" "libopencv-imgcodecs[0-9]+" || fail "the library needs OpenCV's image codecs"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$scratch"/packages/*.deb >&2 || fail "lintian reports errors"
fi

# A root that holds only dpkg's database; what OpenCV the built projects need
# is the machine's own.
root="$scratch/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
inRoot=(dpkg --root="$root" --force-not-root)
"${inRoot[@]}" --force-depends -i "$scratch"/packages/*.deb >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log" >&2; fail "dpkg -i failed"; }
usr="$root/usr"
libdir="$usr/lib/$(gcc -print-multiarch)"

readelf -d "$libdir/libfusiontracker.so.$version" | grep -q "SONAME.*\[libfusiontracker\.so\.$major\]" ||
  fail "the library is not libfusiontracker.so.$major in $libdir"
for program in "$usr"/bin/*; do
  name="$(basename "$program")"
  [[ "$name" =~ ^fusiontracker(-.+)?$ ]] || fail "program without the project's name: $name"
  zcat "$usr/share/man/man1/$name.1.gz" | grep -q "^$name \\\\- " || fail "no manual page of $name"
done
for binary in "$usr"/bin/* "$libdir"/libfusiontracker.so.* "$usr"/lib/python3/dist-packages/*.so; do
  if readelf -d "$binary" | grep -q "RPATH\|RUNPATH"; then fail "$binary has a search path"; fi
done
for binary in "$usr/bin/fusiontracker" "$libdir"/libfusiontracker.so.*; do
  if readelf -d "$binary" | grep -q "NEEDED.*libopencv_imgcodecs"; then fail "$binary links OpenCV's image codecs"; fi
done
for stub in "$source"/src/python/*.pyi; do
  [ ! -e "$stub" ] || [ -f "$usr/lib/python3/dist-packages/$(basename "$stub")" ] ||
    fail "$(basename "$stub") is not beside the module"
done

# The loader looks in the root's library folder as it would in /usr's.
export LD_LIBRARY_PATH="$libdir"
"$usr/bin/fusiontracker-make-sequence" "$scratch/sequence"
mkdir "$scratch/run"
(
  cd "$scratch/run"
  head -n 1 "$scratch/sequence/groundtruth.txt" > region.txt
  ls "$scratch"/sequence/color/*.jpg > images.txt
  ldd "$usr/bin/fusiontracker" | grep "libfusiontracker.so.* => $libdir/" >/dev/null
  "$usr/bin/fusiontracker" > stdout.txt
  cmp output.txt "$reference/output.txt"
  cmp stdout.txt "$reference/stdout.txt"
)

cmake -S "$source/tests/package/outside" -B "$scratch/outside" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_PREFIX_PATH="$usr" >/dev/null
cmake --build "$scratch/outside" >/dev/null
ldd "$scratch/outside/outside" | grep "$libdir/libfusiontracker.so" >/dev/null
"$scratch/outside/outside" >/dev/null
# pkg-config sees the root as the system it describes, OpenCV's headers in it.
mkdir -p "$usr/include"
ln -s /usr/include/opencv4 "$usr/include/opencv4"
flags="$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_PATH="$libdir/pkgconfig" \
         pkg-config --cflags --libs fusiontracker)"
# shellcheck disable=SC2086 # the flags are words
g++ -std=c++17 -O1 "$source/tests/package/outside/main.cpp" -o "$scratch/outside-pkg-config" $flags
"$scratch/outside-pkg-config" >/dev/null
rm "$usr/include/opencv4"

export PYTHONPATH="$usr/lib/python3/dist-packages"
/usr/bin/python3 -B -c "
import sys
import fusiontracker
modules, libraries = sys.argv[1:]
assert fusiontracker.__file__.startswith(modules), fusiontracker.__file__
maps = open('/proc/self/maps').read()
assert libraries + '/libfusiontracker.so' in maps, 'library not from the package'
" "$PYTHONPATH" "$libdir"
/usr/bin/python3 -B "$source/tests/python/exchange_lines.py" "$scratch/sequence" 21 > "$scratch/python.txt"
sed -n '2,21p' "$reference/output.txt" | cmp - "$scratch/python.txt"

"${inRoot[@]}" -r "${packages[@]}" >/dev/null
left="$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev} ${Package}\n' 2>/dev/null || true)"
[ -z "$left" ] || fail "packages left after dpkg -r: $left"
"${inRoot[@]}" -P "${packages[@]}" >/dev/null 2>&1
files="$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/lib" \
         -not -path "$admin" -not -path "$admin/*")"
[ -z "$files" ] || fail "left behind: $files"
