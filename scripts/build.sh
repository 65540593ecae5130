#!/usr/bin/env bash
# Configures and builds the whole suite into build/ (programs in build/bin/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TAVRIN_CMAKE_ARGS:-} >/dev/null
cmake --build build -j"$(nproc)"
