#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Checks that every message of tramuta's sources (the texts marked with _(),
# N_() and P_()) and of the engine's (tables/, the texts marked with TEXT_(),
# which tramuta shows through the catalogue) has its translation in each
# catalogue of po/, neither missing nor fuzzy nor empty, and that each
# catalogue compiles with msgfmt --check.
#   scripts/check-catalogue.sh
#   scripts/check-catalogue.sh --template FILE   only writes the template of
#                                                the messages (.pot) to FILE
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tramuta-po-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
sources=()
for f in tramuta/*.cpp tramuta/*.h tables/*.cpp; do
  case $f in *_test.cpp | *_rows.cpp) continue ;; esac
  sources+=("$f")
done
template="$tmp/tramuta.pot"
[[ ${1:-} == --template ]] && template="$2"
xgettext --language=C++ --from-code=UTF-8 -k_ -kN_ -kP_:1,2 -kTEXT_ --no-wrap --sort-output \
  --package-name=tramuta --package-version=1.0 -o "$template" "${sources[@]}"
[[ ${1:-} == --template ]] && exit 0
failed=0
for po in po/*.po; do
  msgfmt --check --statistics -o /dev/null "$po" || failed=1
  # msgcmp names each message of the sources that the catalogue lacks or
  # leaves untranslated or fuzzy.
  if ! msgcmp "$po" "$tmp/tramuta.pot" 2>"$tmp/said"; then
    echo "check-catalogue: $po lacks translations:" >&2
    cat "$tmp/said" >&2
    failed=1
  fi
done
if ((failed)); then
  echo "check-catalogue: FAILED (update po/*.po: msgmerge --update po/en.po with xgettext's template)" >&2
  exit 1
fi
echo "check-catalogue: every message translated"
