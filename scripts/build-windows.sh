#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds the Windows executables in build-windows/ (tramutex.exe, and every
# other program target) with the mingw-w64 cross compiler. The unit tests and
# benchmarks need GoogleTest and Google Benchmark built for Windows, which the
# system does not have, so they are left out; the end-to-end tests run the
# executable under Wine (scripts/test-windows.sh).
#   scripts/build-windows.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build-windows}"

if ! command -v x86_64-w64-mingw32-g++ >/dev/null 2>&1; then
  echo "build-windows: x86_64-w64-mingw32-g++ is missing (apt-get install g++-mingw-w64-x86-64)" >&2
  exit 1
fi

cmake -S "$root" -B "$out" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DTRAMUTEX_TESTS=OFF -DTRAMUTEX_BENCH=OFF -DTRAMUTEX_FUZZ=OFF >/dev/null
cmake --build "$out" -j"$(nproc)"
ls -l "$out"/*.exe
