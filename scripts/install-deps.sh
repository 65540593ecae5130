#!/usr/bin/env bash
# Installs the Debian packages the suite builds, runs and tests with, only those missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config clang-format
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3 libgmime-3.0-dev zlib1g-dev
  libgtest-dev googletest
  xvfb xauth fonts-dejavu-core
  python3 zip unzip
  ripmime
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo="sudo"
fi
echo "install-deps: installing ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
