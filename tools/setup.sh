#!/usr/bin/env bash
# Installs every Debian package the project needs, once; safe to run again.
# Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git time util-linux
  libopencv-dev libopencv-contrib-dev libjpeg-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-numpy python3-matplotlib python3-pil
  pybind11-dev python3-dev python3-opencv python3-mypy dpkg-dev file help2man lintian
  ffmpeg
  clang libfuzzer-14-dev procps parallel slurm-wlm munge
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep "install ok installed" >/dev/null; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update >&2
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2
