#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Batch conversion with tramuta against a durable copy of the same files with
# the same number of threads (each copy synced to the disk, as each output
# of the batch is), against one start of the interactive program per file
# and against one tr process per file, on the same files, the same table
# pair (brf.cod -> italiano.cod) and the same machine. The batch and the
# copy run in turns. Prints the median wall time of each and its ratio to
# the batch, and the batch's ratio to the durable copy.
#
#   bench/tramuta.sh [BUILD_DIR]     (default: build)
#   FILES=1000 MIB=1 RUNS=3 THREADS=$(nproc) bench/tramuta.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
files=${FILES:-1000}
mib=${MIB:-1}
runs=${RUNS:-3}
threads=${THREADS:-$(nproc)}
work=$(mktemp -d "${TMPDIR:-/tmp}/tramuta-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

cd "$work"
cp "$root"/examples/brf.cod "$root"/examples/francese.cod "$root"/examples/italiano.cod \
   "$root"/examples/tedesco.cod .

# One print file of MIB MiB made of the sample text, then FILES copies of it.
# No byte 26 inside and no byte 0 at the end, so tr's plain mapping gives
# the same bytes as the block reader's rule.
bytes=$((mib * 1024 * 1024))
: > base
while [ "$(wc -c < base)" -lt "$bytes" ]; do cat "$root/examples/dante.brf" >> base; done
head -c "$bytes" base > base.brf
rm base
mkdir src
i=1
while [ "$i" -le "$files" ]; do
  cp base.brf "src/f$i.brf"
  i=$((i + 1))
done

# The tr sets that do what the map of brf.cod -> italiano.cod does: each
# byte 33..255 to the highest byte of italiano.cod with its cell, or 0.
mkdir trsets
awk '
  FNR == 1 { next }
  { sub(/\r$/, "") }
  FILENAME == "brf.cod" { src[$1] = $2 }
  FILENAME == "italiano.cod" { tgt[$1] = $2 }
  END {
    for (b = 33; b <= 255; b++) {
      out = 0
      if (b in src) for (j = 33; j <= 255; j++) if ((j in tgt) && tgt[j] == src[b]) out = j
      s1 = s1 sprintf("\\%03o", b); s2 = s2 sprintf("\\%03o", out)
    }
    print s1 > "trsets/set1"; print s2 > "trsets/set2"
  }
' brf.cod italiano.cod
set1=$(cat trsets/set1)
set2=$(cat trsets/set2)

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

batch() {
  rm -rf out-batch && mkdir out-batch
  "$build/tramuta" converti --lavori "$threads" --da brf.cod --a italiano.cod --cartella out-batch \
    src/*.brf > /dev/null
}

durable_copy() {
  rm -rf out-copy && mkdir out-copy
  "$build/bench/durable_copy" "$threads" out-copy src/*.brf
}

interactive() {
  rm -rf out-int && mkdir out-int && cp ./*.cod out-int/
  (
    cd out-int
    printf 'x\n1\n3\n\n' > in && printf 'x' > x.bra && "$build/tramutex" < in > /dev/null
    i=1
    while [ "$i" -le "$files" ]; do
      # The pair is remembered after the first run: Enter confirms it.
      printf '../src/f%s.brf\n\n\n' "$i" | "$build/tramutex" > /dev/null
      i=$((i + 1))
    done
  )
}

with_tr() {
  rm -rf out-tr && mkdir out-tr
  i=1
  while [ "$i" -le "$files" ]; do
    LC_ALL=C tr "$set1" "$set2" < "src/f$i.brf" > "out-tr/f$i-cnv.txt"
    i=$((i + 1))
  done
}

# tramuta and tramutex push each output to the disk before they rename it
# into place; tr leaves its outputs in the page cache. This row makes tr's
# outputs as durable, with one sync at the end.
with_tr_sync() {
  with_tr
  sync
}

elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }

time_of() {
  r=1
  while [ "$r" -le "$runs" ]; do
    t0=$(now); "$1"; t1=$(now)
    elapsed "$t0" "$t1"
    r=$((r + 1))
  done | median
}

echo "tramuta bench: $files file da $mib MiB, brf.cod -> italiano.cod, $runs prove, $threads thread, $(nproc) core"
# The batch and the durable copy in turns.
: > batch.times
: > copy.times
r=1
while [ "$r" -le "$runs" ]; do
  t0=$(now); batch; t1=$(now)
  elapsed "$t0" "$t1" >> batch.times
  t0=$(now); durable_copy; t1=$(now)
  elapsed "$t0" "$t1" >> copy.times
  r=$((r + 1))
done
tb=$(median < batch.times)
tc=$(median < copy.times)
ti=$(time_of interactive)
tt=$(time_of with_tr)
ts=$(time_of with_tr_sync)

# The three give the same bytes.
i=1
while [ "$i" -le "$files" ]; do
  cmp -s "out-batch/f$i-cnv.txt" "src/f$i-cnv.txt" || { echo "diverso: f$i (interattivo)"; exit 1; }
  cmp -s "out-batch/f$i-cnv.txt" "out-tr/f$i-cnv.txt" || { echo "diverso: f$i (tr)"; exit 1; }
  cmp -s "src/f$i.brf" "out-copy/f$i.brf" || { echo "diverso: f$i (copia)"; exit 1; }
  i=$((i + 1))
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '%-38s %10s %8s\n' "metodo" "mediana s" "rapporto"
printf '%-38s %10.3f %8.2f\n' "tramuta converti (un processo)" "$tb" 1
printf '%-38s %10.3f %8.2f\n' "copia durevole, $threads thread" "$tc" "$(ratio "$tc" "$tb")"
printf '%-38s %10.3f %8.2f\n' "tramutex, un avvio per file" "$ti" "$(ratio "$ti" "$tb")"
printf '%-38s %10.3f %8.2f\n' "tr, un processo per file" "$tt" "$(ratio "$tt" "$tb")"
printf '%-38s %10.3f %8.2f\n' "tr, un processo per file, e sync" "$ts" "$(ratio "$ts" "$tb")"
echo "tramuta converti / copia durevole: $(ratio "$tb" "$tc")"
