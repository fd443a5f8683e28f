#!/usr/bin/env bash
# Installs the Debian packages Kelvarin needs to build and test, only those that are missing.
#   --list  prints the packages, one a line, and installs nothing (scripts/check-deps.sh reads it)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev
  clang libclang-rt-14-dev
  libmpfr-dev libgmp-dev libssl-dev zlib1g-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-charts-dev libqt6charts6 libqt6opengl6-dev
  fonts-liberation fonts-dejavu-core
  xvfb openbox x11-utils libxcb1-dev
  locales
  python3-sphinx python3-myst-parser
  lintian
  pybind11-dev python3-dev python3-numpy python3-pandas python3-distributed python3-pytest
  python3-ase python3-hypothesis python3-psutil python3-mypy
  python3-venv python3-pip python3-setuptools python3-wheel
  python3-nbclient python3-ipykernel python3-matplotlib python3-pil
)

if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
