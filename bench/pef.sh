#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# The Unicode path and PEF at size: tramuta converti of a print file to
# `unicode` and back, and to `pef` and back, each row beside a durable copy
# of its own output (the bytes written, pushed to the disk) in the same run.
# The bound of each row is that copy: the goal is at most 1.2 times it, with
# tramuta's peak memory under 16 MiB whatever the size. Checks first that
# both ways back give the print file's cells, lines and pages again.
#
#   bench/pef.sh [BUILD_DIR]            (default: build)
#   MIB=256 RUNS=3 bench/pef.sh         MIB: the print file; its PEF is
#                                       about 3.1 times as large (MIB=340
#                                       gives a PEF of over 1 GiB)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
mib=${MIB:-256}
runs=${RUNS:-3}
prog=$build/tramuta
copy=$build/bench/durable_copy
[[ -x $prog ]] || { echo "pef.sh: build $prog first" >&2; exit 1; }
[[ -x $copy ]] || { echo "pef.sh: build $copy first" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "pef.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tramuta-pef-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
cd "$work"

# Every byte 33..255 a cell of its own: byte b has the cell whose bits are b.
{
  printf "1 'ogni byte una cella'\r\n"
  for b in $(seq 33 255); do
    d=''
    for k in 1 2 3 4 5 6 7 8; do ((b & (1 << (k - 1)))) && d+=$k; done
    printf '%d %s\r\n' "$b" "$d"
  done
} >celle.cod

# Random bytes 32..255 (no byte 0, 13 or 26), a line feed now and then, and
# one at the end: one page of rows.
{
  head -c "$((mib << 20))" /dev/urandom | tr '\000-\037' '\040-\077' | tr '\177' '\n'
  printf '\n'
} >fonte.bra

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
durable() { rm -rf copia && mkdir copia && timed "$copy" 1 copia "$1"; }

mkdir -p da-unicode da-pef
for row in to_unicode from_unicode to_pef from_pef; do : >"$row.times" && : >"$row.copy"; done
# Interleaved, so that the page cache and the disk treat each alike.
# Each output of the turn before is removed first, untimed, as the copy's
# folder is: a file put in the place of another of 762 MiB makes the file
# system drop the former one within the rename, which took from 0.1 to 1.9 s
# more on the machine of doc/bench.md (REPLACE=1 keeps them and times that).
fresh() { [[ ${REPLACE:-0} == 1 ]] || rm -f "$@"; }
for ((i = 1; i <= runs; i++)); do
  fresh fonte-cnv.txt
  timed "$prog" converti -q -d celle.cod -a unicode fonte.bra >>to_unicode.times
  durable fonte-cnv.txt >>to_unicode.copy
  fresh da-unicode/fonte-cnv-cnv.txt
  timed "$prog" converti -q -d unicode -a celle.cod -c da-unicode fonte-cnv.txt >>from_unicode.times
  durable da-unicode/fonte-cnv-cnv.txt >>from_unicode.copy
  fresh fonte.pef
  timed "$prog" converti -q -d celle.cod -a pef --titolo prova fonte.bra >>to_pef.times
  durable fonte.pef >>to_pef.copy
  fresh da-pef/fonte-cnv.txt
  timed "$prog" converti -q -d pef -a celle.cod -c da-pef fonte.pef >>from_pef.times
  durable da-pef/fonte-cnv.txt >>from_pef.copy
done

cmp -s da-unicode/fonte-cnv-cnv.txt fonte.bra || { echo "pef.sh: the way back from unicode differs" >&2; exit 1; }
# From PEF the lines end with CR LF and the page with a form feed.
tr -d '\r' <da-pef/fonte-cnv.txt | head -c -1 | cmp -s - fonte.bra ||
  { echo "pef.sh: the way back from PEF gives other cells or lines" >&2; exit 1; }
"$prog" verifica fonte.pef >/dev/null || { echo "pef.sh: the PEF written does not hold" >&2; exit 1; }

mb() { echo $(($(wc -c <"$1") >> 20)); }
row() {
  awk -v t="$1" -v a="$(median <"$2.times")" -v b="$(median <"$2.copy")" \
    'BEGIN { printf "%-40s %10.3f %10.3f %8.2f\n", t, a / 1e9, b / 1e9, a / b }'
}
echo "pef bench: $mib MiB di celle, $runs prove, $(nproc) core"
printf '%-40s %10s %10s %8s\n' "conversione" "mediana s" "copia s" "rapporto"
row "verso unicode ($(mb fonte-cnv.txt) MiB)" to_unicode
row "da unicode ($(mb da-unicode/fonte-cnv-cnv.txt) MiB)" from_unicode
row "verso PEF ($(mb fonte.pef) MiB)" to_pef
row "da PEF ($(mb da-pef/fonte-cnv.txt) MiB)" from_pef
echo "memoria di picco di tramuta: $((peak / 1024)) MiB (obiettivo: meno di 16)"
