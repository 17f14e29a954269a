#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Unicode braille at size: tramuta converti of a print file of 256 MiB to
# `unicode` (768 MiB of UTF-8) and back, against iconv converting UTF-8 to
# ISO-8859-1 for a file of the same number of characters (the same print
# file read as Latin-1 text), all in the same run. Prints the median wall
# times, their ratios to iconv and tramuta's peak memory, after checking that
# the way back gives the print file again and that iconv gives it too.
#
#   bench/unicode.sh [BUILD_DIR]        (default: build)
#   MIB=256 RUNS=3 bench/unicode.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mib=${MIB:-256}
runs=${RUNS:-3}
prog=$build/tramuta
[[ -x $prog ]] || { echo "unicode.sh: build $prog first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "unicode.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }
command -v iconv >/dev/null || { echo "unicode.sh: needs iconv" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tramuta-unicode-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# A code table that gives every byte 33..255 a cell of its own: byte b has
# the cell whose bits are b (dots in ascending digits).
{
  printf "1 'ogni byte una cella'\r\n"
  for b in $(seq 33 255); do
    d=''
    for k in 1 2 3 4 5 6 7 8; do ((b & (1 << (k - 1)))) && d+=$k; done
    printf '%d %s\r\n' "$b" "$d"
  done
} >celle.cod

# The print file: random bytes 32..255 (no 0 and no 26), a line feed now and
# then. As Latin-1 text it has as many characters as the Unicode file cells.
head -c "$((mib << 20))" /dev/urandom | tr '\000-\037' '\040-\077' | tr '\177' '\n' >fonte.bra
iconv -f ISO-8859-1 -t UTF-8 fonte.bra >latino.txt

now() { date +%s%N; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
peak=0
timed() {  # runs the command, prints its wall time in ns; keeps tramuta's peak memory
  local t0 t1 kib
  t0=$(now)
  /usr/bin/time -f %M -o mem.txt "$@" >/dev/null
  t1=$(now)
  kib=$(tail -n 1 mem.txt)
  if [[ $1 == "$prog" ]] && ((kib > peak)); then peak=$kib; fi
  echo $((t1 - t0))
}

to_unicode() { timed "$prog" converti -q --da celle.cod --a unicode fonte.bra; }
from_unicode() { timed "$prog" converti -q --da unicode --a celle.cod --cartella ritorno fonte-cnv.txt; }
with_iconv() { t0=$(now); iconv -f UTF-8 -t ISO-8859-1 latino.txt >latino.bra; t1=$(now); echo $((t1 - t0)); }
with_iconv_sync() { t0=$(now); iconv -f UTF-8 -t ISO-8859-1 latino.txt >latino.bra; sync; t1=$(now); echo $((t1 - t0)); }

mkdir ritorno
: >to.times
: >from.times
: >iconv.times
: >sync.times
# Interleaved, so that the page cache and the disk treat each alike.
for ((i = 1; i <= runs; i++)); do
  to_unicode >>to.times
  from_unicode >>from.times
  with_iconv >>iconv.times
  with_iconv_sync >>sync.times
done

cmp -s ritorno/fonte-cnv-cnv.txt fonte.bra || { echo "unicode.sh: the way back differs" >&2; exit 1; }
cmp -s latino.bra fonte.bra || { echo "unicode.sh: iconv gives other bytes" >&2; exit 1; }
cells=$(wc -c <fonte.bra)
[[ $(wc -c <fonte-cnv.txt) -gt $((2 * cells)) ]] || { echo "unicode.sh: short Unicode file" >&2; exit 1; }

ti=$(median <iconv.times)
row() { awk -v t="$1" -v ns="$2" -v base="$ti" 'BEGIN { printf "%-46s %10.3f %8.2f\n", t, ns / 1e9, ns / base }'; }
echo "unicode bench: $mib MiB ($cells caratteri), $runs prove, $(nproc) core"
printf '%-46s %10s %8s\n' "metodo" "mediana s" "rapporto"
row "tramuta converti verso unicode ($(($(wc -c <fonte-cnv.txt) >> 20)) MiB)" "$(median <to.times)"
row "tramuta converti da unicode" "$(median <from.times)"
row "iconv UTF-8 -> ISO-8859-1 ($(($(wc -c <latino.txt) >> 20)) MiB)" "$ti"
row "iconv UTF-8 -> ISO-8859-1, e sync" "$(median <sync.times)"
echo "memoria di picco di tramuta: $((peak / 1024)) MiB"
