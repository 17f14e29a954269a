#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs the platform and fault tests a second time as the user nobody (65534),
# for whom a permission is a real refusal (root may write a read-only file or
# folder). The tests run from copies of the built programs in a fresh folder
# that this user owns, with no standard input.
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

unit='OsNameTest.*:FolderMemoTest.*:HostNamesTest.*:RewriteTest.*:PlatformTest.*:OpenReadTest.*'
unit+=':OpenWriteTest.*:CloseTest.*:InterruptCleanupTest.*:CatalogueTest.*:SettingsTest.*:ConvertFileTest.*'
unit+=':OutputNameTest.*'
e2e='Faults/*:SpecialFileTest.*:WriteFailureTest.*:DurabilityTest.*:ConsoleWriteTest.*'
e2e+=':InterruptTest.*:ListingFileTest.*'

work="$(mktemp -d "${TMPDIR:-/tmp}/tramutex-nobody-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cp "$build/tramutex_test" "$build/tests/tramutex_e2e" "$build/tramutex" "$work/"
chown -R 65534:65534 "$work"
chmod 0755 "$work"
cd "$work"

as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env -i PATH="$PATH" HOME="$work" TMPDIR="$work" TRAMUTEX_E2E_PROGRAM="$work/tramutex" "$@"
}
as_nobody id
as_nobody ./tramutex_test --gtest_filter="$unit" --gtest_brief=1
as_nobody ./tramutex_e2e --gtest_filter="$e2e" --gtest_brief=1
echo "test-unprivileged: all passed"
