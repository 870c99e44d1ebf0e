#!/usr/bin/env bash
# Configures and builds Sarnivo into build/ (the "default" preset of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --parallel "$(nproc)"
