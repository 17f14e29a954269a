#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds build/tramutex and starts it in examples/, where the sample code
# tables and print files are. Try: file dante.brf, tables 1 (brf.cod) and 3
# (italiano.cod); the result is dante-cnv.txt beside it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The set-up only when something it installs is missing.
"$root/scripts/setup.sh" --check 2>/dev/null || "$root/scripts/setup.sh"
echo "Building build/tramutex ..."
mkdir -p "$root/build"
log=$root/build/demo-build.log
if ! { cmake -S "$root" -B "$root/build" && cmake --build "$root/build" --target tramutex -j "$(nproc)"; } \
  >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

cd "$root/examples"
exec "$root/build/tramutex"
