#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Makes the packages of Tramutex:
#   scripts/package.sh [deb|zip|all]      (all by default)
# deb: build-pkg/tramutex_VERSION_ARCH.deb, from a Release build for /usr
#      (the programs, the manual pages, the sample tables under
#      /usr/share/tramutex); TRAMUTEX_PKG_DIR chooses another build folder.
# zip: build-windows/tramutex-VERSION-win64.zip, from the Windows build of
#      scripts/build-windows.sh (both executables, the sample tables beside
#      them, LEGGIMI.txt); TRAMUTEX_WIN_DIR chooses another build folder.
# Prints the path of each package made.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
what="${1:-all}"
case "$what" in
  deb | zip | all) ;;
  *)
    echo "package: unknown package '$what' (deb, zip or all)" >&2
    exit 2
    ;;
esac

if [[ $what != zip ]]; then
  pkg="${TRAMUTEX_PKG_DIR:-$root/build-pkg}"
  cmake -S "$root" -B "$pkg" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTRAMUTEX_TESTS=OFF -DTRAMUTEX_BENCH=OFF -DTRAMUTEX_FUZZ=OFF >/dev/null
  cmake --build "$pkg" -j"$(nproc)" >/dev/null
  rm -f "$pkg"/tramutex_*.deb
  (cd "$pkg" && cpack -G DEB >/dev/null)
  ls "$pkg"/tramutex_*.deb
fi

if [[ $what != deb ]]; then
  win="${TRAMUTEX_WIN_DIR:-$root/build-windows}"
  "$root/scripts/build-windows.sh" "$win" >/dev/null
  rm -f "$win"/tramutex-*-win64.zip
  (cd "$win" && cpack -G ZIP >/dev/null)
  ls "$win"/tramutex-*-win64.zip
fi
