#!/usr/bin/env bash
# Installs what is needed, builds the editor (Release) and starts it in a demo game folder,
# ./demo, made on the first run. Later runs keep the demo's statistics file as you saved it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DEDITOR_TESTS=OFF -DEDITOR_BENCH=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target userstats-editor

[ -e demo/sys/stats/userstats.dat ] || bash scripts/make-demo.sh demo
# A copy, not a link: the editor works in the folder that holds its executable file.
cp build/run/src/ui/userstats-editor demo/
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: start demo/userstats-editor from a desktop session." >&2
  exit 1
fi
exec demo/userstats-editor
