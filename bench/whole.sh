#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Whole-program benchmark: converts a print file of 256 MiB (and one of
# 1 MiB) with build/tramutex, driven through its dialogue, maps the same file
# with tr and the equivalent 256-byte mapping, and makes a durable copy of it
# (copied, then pushed to the disk with fsync, as the program does with its
# output), in turns, several times each in the same run. Prints the three
# medians, the ratios program/durable copy and program/tr, the program's own
# CPU time (user, median) and its peak memory, and checks that the program's
# output is tr's.
#   bench/whole.sh [runs, default 5]       (BIG_MIB=256 to change the large size)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-5}
big_mib=${BIG_MIB:-256}
prog=$root/build/tramutex

cmake -S "$root" -B "$root/build" >/dev/null
cmake --build "$root/build" --target tramutex >/dev/null
[[ -x /usr/bin/time ]] || { echo "whole.sh: needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tramutex-whole-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# Two code tables whose mapping is a permutation of 33..255: in a.cod byte b
# has dot code b, in b.cod byte perm(b) has dot code b, so b converts to
# perm(b). Bytes 0 to 32 pass unchanged.
mapfile -t perm < <(shuf -i 33-255 --random-source=<(yes tramutex))
{
  printf "1 'sorgente'\r\n"
  for b in $(seq 33 255); do printf '%d %d\r\n' "$b" "$b"; done
} >a.cod
{
  printf "1 'destinazione'\r\n"
  for b in $(seq 33 255); do printf '%d %d\r\n' "${perm[b - 33]}" "$b"; done
} >b.cod
set1='' set2=''
for b in $(seq 0 255); do
  set1+=$(printf '\\%03o' "$b")
  if ((b < 33)); then set2+=$(printf '\\%03o' "$b"); else set2+=$(printf '\\%03o' "${perm[b - 33]}"); fi
done

now() { date +%s%N; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

measure() {  # name, size in MiB
  local name=$1 mib=$2 i t0 t1 peak=0 kib user
  head -c "$((mib << 20))" /dev/urandom | tr '\032' '\033' >"$name.bra"  # no byte 26
  : >prog.times
  : >prog.user
  : >tr.times
  : >copy.times
  for ((i = 1; i <= runs; i++)); do
    # A first run each time: no settings files, so the table list is shown.
    rm -f tramutex.t12 tramutex.pth "$name-cnv.txt"
    t0=$(now)
    printf '%s\n1\n2\n\n' "$name.bra" | /usr/bin/time -f '%M %U' -o mem.txt "$prog" >console.txt
    t1=$(now)
    echo $((t1 - t0)) >>prog.times
    read -r kib user < <(tail -n 1 mem.txt)
    echo "$user" >>prog.user
    ((kib > peak)) && peak=$kib

    t0=$(now)
    tr "$set1" "$set2" <"$name.bra" >"$name.tr"
    t1=$(now)
    echo $((t1 - t0)) >>tr.times

    rm -f "$name.copy"
    t0=$(now)
    dd if="$name.bra" of="$name.copy" bs=1M conv=fsync status=none
    t1=$(now)
    echo $((t1 - t0)) >>copy.times
  done
  if ! cmp -s "$name-cnv.txt" "$name.tr"; then
    echo "whole.sh: $name: the program's output differs from tr's" >&2
    tail -n 5 console.txt >&2
    exit 1
  fi
  cmp -s "$name.bra" "$name.copy" || { echo "whole.sh: $name: the copy differs" >&2; exit 1; }
  local pm tm cm um
  pm=$(median <prog.times)
  tm=$(median <tr.times)
  cm=$(median <copy.times)
  um=$(median <prog.user)
  awk -v n="$name" -v mib="$mib" -v runs="$runs" -v pm="$pm" -v tm="$tm" -v cm="$cm" -v um="$um" \
    -v peak="$peak" 'BEGIN {
    printf "%-6s %5d MiB  runs %d  tramutex %7.3f s  tr %7.3f s  durable copy %7.3f s  tramutex/copy %5.2f  tramutex/tr %5.2f  tramutex user %6.3f s  peak memory %5.1f MiB\n",
      n, mib, runs, pm / 1e9, tm / 1e9, cm / 1e9, pm / cm, pm / tm, um, peak / 1024 }'
  rm -f "$name.bra" "$name.tr" "$name.copy" "$name-cnv.txt"
}

measure small 1
measure big "$big_mib"
