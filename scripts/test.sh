#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the formatting check,
# the normal build's tests, then the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, then each fuzzer for a minute.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh
scripts/check-format.sh
ctest --preset default --parallel "$(nproc)"
scripts/test-sanitizers.sh
scripts/fuzz.sh 60
