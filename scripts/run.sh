#!/usr/bin/env bash
# Builds the suite and starts it on its embedded defaults: the program folder build/bin/ with
# its rule database, and a demo mail store in a private profile when none exists yet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
bin="$PWD/build/bin"
# A demo mail store for a profile that has none yet (the tool leaves an existing one alone).
"$bin/TavrinDemoStore" || echo "The demo mail store could not be written; starting without it."
# The add-in installer's part: its registration, and two button entries when there are none.
"$bin/TavrinMailClient" --register "$bin/OrbanelAddin.so" || echo "The mail-client add-in could not be registered."
"$bin/TavrinAddinSetup" || echo "The add-in's button entries could not be written."
echo "Program folder: $bin"
for f in "$bin"/*; do [ -f "$f" ] && echo "  $(basename "$f")"; done

main="$bin/TavrinAttachmentManagement"
if [ ! -x "$main" ]; then
  echo "The main window program is not built yet; the program folder above is ready."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the suite under Xvfb."
  exec xvfb-run -a "$main"
fi
exec "$main"
