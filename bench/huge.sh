#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Inputs of any size, memory flat: one run of build/tramutex in a folder that
# holds a code table of 1 GiB without a line end (its header is read for the
# table list) and a code table of 1 GiB of code lines, used as the source
# table to convert a print file of 1 GiB; beside it, in the same run, the
# same dialogue over small files (a table of a few lines, 1 MiB to convert)
# and a durable copy of the large print file. Prints the time and the peak
# memory of each run, the ratio of the two peaks (flat memory: about 1) and
# of the large run's time to the durable copy's. The files are made here,
# at bench time, and removed afterwards.
#   bench/huge.sh            (HUGE_MIB=1024 to change the large size)
set -eu  # no pipefail: the generators end by a closed pipe
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mib=${HUGE_MIB:-1024}
prog=$root/build/tramutex

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" --target tramutex >/dev/null
[[ -x /usr/bin/time ]] || { echo "huge.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tramutex-huge-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/small" "$work/large"

# The target table: A (65) and a (97) share a cell, so A becomes a.
printf "2 'minuscole'\r\n97 1\r\n" | tee "$work/small/b.cod" >"$work/large/b.cod"
printf "1 'maiuscole'\r\n65 1\r\n66 2\r\n" >"$work/small/a.cod"
{
  printf "1 'maiuscole'\r\n"
  yes $'65 1\r' | head -c "$((mib << 20))"
} >"$work/large/a.cod"
# A table whose one line never ends: a header of 1 GiB.
{
  printf "3 'senza fine' "
  yes x | tr -d '\n' | head -c "$((mib << 20))"
} >"$work/large/lungo.cod"
yes AAAAAAA | head -c "$((1 << 20))" >"$work/small/testo.bra"
yes AAAAAAA | head -c "$((mib << 20))" >"$work/large/testo.bra"

# dir, then: seconds, peak KiB, and the check that the output is whole.
run() {
  local dir=$1 t0 t1
  cd "$work/$dir"
  rm -f tramutex.t12 testo-cnv.txt
  t0=$(date +%s%N)
  printf 'testo.bra\n1\n2\n\n' | /usr/bin/time -f '%M' -o mem.txt "$prog" >console.txt
  t1=$(date +%s%N)
  cmp -s <(tr A a <testo.bra) testo-cnv.txt || { echo "huge.sh: $dir: wrong output" >&2; exit 1; }
  grep -q 'lungo.cod *senza fine' console.txt || [[ $dir == small ]] ||
    { echo "huge.sh: the long table is not listed with its title" >&2; exit 1; }
  echo "$(((t1 - t0) / 1000000)) $(tail -n 1 mem.txt)"
}

copy_ms() {
  local t0 t1
  rm -f "$work/copy.bra"
  t0=$(date +%s%N)
  cp "$work/large/testo.bra" "$work/copy.bra"
  sync "$work/copy.bra"
  t1=$(date +%s%N)
  rm -f "$work/copy.bra"
  echo $(((t1 - t0) / 1000000))
}

read -r small_ms small_kib < <(run small)
read -r large_ms large_kib < <(run large)
copy=$(copy_ms)
echo "huge: small files           ${small_ms} ms, peak ${small_kib} KiB"
echo "huge: ${mib} MiB table, ${mib} MiB header, ${mib} MiB file ${large_ms} ms, peak ${large_kib} KiB"
echo "huge: durable copy of the ${mib} MiB file ${copy} ms"
awk -v a="$large_kib" -v b="$small_kib" -v t="$large_ms" -v c="$copy" \
  'BEGIN { printf "huge: peak large/small %.2f, time large/durable copy %.2f\n", a / b, t / c }'
