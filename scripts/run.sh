#!/usr/bin/env bash
# Sets up, builds and runs the Kestrova app.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)" --target kestrova
exec build/src/app/kestrova
