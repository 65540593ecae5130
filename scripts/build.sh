#!/usr/bin/env bash
# Configures and builds the whole suite into build/ (programs in build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
launcher=()
# A compiler cache, where one is installed, makes rebuilds of a fresh tree quick.
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" ${TAVRIN_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
