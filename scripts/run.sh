#!/usr/bin/env bash
# Sets up, builds and runs the Kestrova app, which loads the real portal.
# With --demo, the app built against a demo portal on this computer
# (demo/run_demo.sh runs the two together), to see what it does.
set -euo pipefail
cd "$(dirname "$0")/.."

case "${1:-}" in
  "") demo=false ;;
  --demo) demo=true ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac

bash scripts/setup.sh
if $demo; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_BUILD_DEMO=ON
  cmake --build build -j "$(nproc)" --target kestrova-demo kestrova-demo-portal
  exec demo/run_demo.sh build/demo
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kestrova
exec build/src/app/kestrova
