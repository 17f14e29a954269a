#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# tramuta converti over many small files in one folder: 1,000 files, then
# 10,000, each output written beside its source, so that the folder holds
# twice as many entries at the end. Prints the median wall time of each, in
# turns in the same run, and their ratio: a batch whose cost grows with the
# number of files gives about 10, one that reads the folder again for every
# name about 100.
#
# Each round converts fresh copies of the two folders, all made before the
# first round, and nothing is removed until the end: on ext4 without a
# journal, an inode freed in the last minutes is passed over, one by one,
# by every file created in its group, under the lock of the folder being
# written, so outputs removed between rounds would make each later file
# cost more the more files were removed (a cost of the measurement, not of
# the batch).
#
#   bench/folder.sh [BUILD_DIR]     (default: build)
#   SMALL=1000 LARGE=10000 KIB=4 RUNS=3 bench/folder.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
small=${SMALL:-1000}
large=${LARGE:-10000}
kib=${KIB:-4}
runs=${RUNS:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tramuta-folder.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

cd "$work"
cp "$root"/examples/brf.cod "$root"/examples/italiano.cod .
: > base
while [ "$(wc -c < base)" -lt $((kib * 1024)) ]; do cat "$root/examples/dante.brf" >> base; done
head -c $((kib * 1024)) base > base.brf

# A folder of n sources named f1.brf ... fn.brf.
make_folder() {
  mkdir "$1"
  i=1
  while [ "$i" -le "$2" ]; do
    cp base.brf "$1/f$i.brf"
    i=$((i + 1))
  done
}
make_folder small "$small"
make_folder large "$large"
r=1
while [ "$r" -le "$runs" ]; do
  cp -r small "small$r"
  cp -r large "large$r"
  r=$((r + 1))
done

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

batch() {  # folder
  (cd "$1" && "$build/tramuta" converti --da ../brf.cod --a ../italiano.cod ./*.brf > /dev/null)
}
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }

: > small.times
: > large.times
r=1
while [ "$r" -le "$runs" ]; do
  t0=$(now); batch "small$r"; t1=$(now)
  elapsed "$t0" "$t1" >> small.times
  t0=$(now); batch "large$r"; t1=$(now)
  elapsed "$t0" "$t1" >> large.times
  r=$((r + 1))
done
ts=$(median < small.times)
tl=$(median < large.times)
awk -v s="$small" -v l="$large" -v ts="$ts" -v tl="$tl" -v k="$kib" -v runs="$runs" 'BEGIN {
  printf "tramuta converti, file di %d KiB in una cartella, %d giri\n", k, runs
  printf "%-28s %10s %10s\n", "file", "mediana s", "ms a file"
  printf "%-28d %10.3f %10.3f\n", s, ts, ts * 1000 / s
  printf "%-28d %10.3f %10.3f\n", l, tl, tl * 1000 / l
  printf "rapporto %d/%d: %.2f (a costo lineare %.0f)\n", l, s, tl / ts, l / s
}'
