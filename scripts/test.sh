#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds Tramutex with its tests in build/ and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TRAMUTEX_BUILD_DIR:-$root/build}

# The set-up only when something it installs is missing.
"$root/scripts/setup.sh" --check 2>/dev/null || "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -DTRAMUTEX_TESTS=ON "$@"
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$(nproc)"
