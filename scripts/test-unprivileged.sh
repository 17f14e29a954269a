#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs every test a second time as the user nobody (65534), for whom a
# permission is a real refusal (root may write a read-only file or folder):
# the unit tests and the end-to-end tests of both programs, so that no new
# test that depends on a permission is left out. The tests run from copies of
# the built programs in a fresh folder that this user owns, with no standard
# input. Left out are only the tests that read BRLTTY's tables when these lie
# where nobody may not read them (scripts/setup.sh puts them in root's home).
#   scripts/test-unprivileged.sh [build folder]
# As a user who is not root there is nothing to add: the first run was
# already unprivileged.
set -euo pipefail
exec </dev/null
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-${TRAMUTEX_BUILD_DIR:-$root/build}}"

if [[ $(id -u) -ne 0 ]]; then
  echo "test-unprivileged: not root, the tests already ran as $(id -un)"
  exit 0
fi
if ! command -v setpriv >/dev/null; then
  echo "test-unprivileged: setpriv is missing (util-linux)" >&2
  exit 1
fi

# The tests that read BRLTTY's tables, from the folder the build found them in.
brltty=$(sed -n 's/^TRAMUTEX_BRLTTY_TABLES:[A-Z]*=//p' "$build/CMakeCache.txt")
unit='*'
if [[ -n "$brltty" ]] && ! setpriv --reuid=65534 --regid=65534 --clear-groups test -r "$brltty"; then
  echo "test-unprivileged: nobody may not read $brltty: the tests of BRLTTY's tables are left out"
  unit='*:-BrlttyTablesTest.*:TramutaImportaTest.ImportedTablesPassVerifica:IndovinaCorpusTest.*PublicTables*'
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tramutex-nobody-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$build/tramutex_test" "$build/tests/tramutex_e2e" "$build/tests/tramuta_e2e" "$build/tramutex" \
  "$build/tramuta" "$work/"
# The message catalogues, which tramuta finds beside itself before it is installed.
if [[ -d "$build/locale" ]]; then cp -r "$build/locale" "$work/"; fi
chown -R 65534:65534 "$work"
chmod 0755 "$work"
cd "$work"

as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH="$PATH" HOME="$work" TMPDIR="$work" "$@"
}
as_nobody id
as_nobody ./tramutex_test --gtest_filter="$unit" --gtest_brief=1
as_nobody TRAMUTEX_E2E_PROGRAM="$work/tramutex" ./tramutex_e2e --gtest_brief=1
as_nobody TRAMUTEX_E2E_PROGRAM="$work/tramuta" ./tramuta_e2e --gtest_brief=1
echo "test-unprivileged: all passed"
