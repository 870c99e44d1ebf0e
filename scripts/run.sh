#!/usr/bin/env bash
# Installs what is missing, builds, and starts Sarnivo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
scripts/build.sh
if [[ -x build/src/app/sarnivo ]]; then
  exec build/src/app/sarnivo "$@"
fi
# Until the window exists, show what the command-line tool can do.
exec build/src/cli/sarnivo-cli sources
