#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
TAVRIN_CMAKE_ARGS="-DTAVRIN_WERROR=ON ${TAVRIN_CMAKE_ARGS:-}" bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest -j"$(nproc)" --output-on-failure --timeout 600
