#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds the fuzz targets in build-fuzz/ and runs each: first over its kept
# regression inputs (fuzz/regressions/<target>/), then fuzzing from its seeds
# (fuzz/corpus/<target>/) for a bounded time, with the words of its format
# (fuzz/<target>.dict) where it has them. Any input that crashes a target
# or breaks one of its checks is copied to fuzz/regressions/<target>/, and the
# script fails.
#   fuzz/run.sh [seconds per target, default 30] [target...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-fuzz
seconds=${1:-30}
shift || true
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=(block_reader_fuzzer load_table_fuzzer settings_fuzzer unicode_source_fuzzer pef_reader_fuzzer
  louis_table_fuzzer brltty_table_fuzzer)

cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTRAMUTEX_FUZZ=ON \
  -DTRAMUTEX_SANITIZE=address,undefined -DTRAMUTEX_TESTS=OFF -DTRAMUTEX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# The targets lay their files in scratch folders under TMPDIR; one that
# crashes leaves its folder behind, here rather than in /tmp.
export TMPDIR=$build/tmp
mkdir -p "$TMPDIR"
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
for t in "${targets[@]}"; do
  bin=$build/fuzz/$t
  seeds=$root/fuzz/corpus/$t
  kept=$root/fuzz/regressions/$t
  work=$build/corpus/$t
  findings=$build/findings/$t
  log=$build/$t.log
  mkdir -p "$seeds" "$kept" "$work" "$findings"
  rm -f "$findings"/*

  mapfile -t old < <(find "$kept" -type f | sort)
  if [[ ${#old[@]} -gt 0 ]]; then
    echo "fuzz: $t over ${#old[@]} regression inputs"
    if ! "$bin" -artifact_prefix="$findings/" "${old[@]}" >"$log" 2>&1; then
      tail -n 40 "$log"
      echo "fuzz: $t FAILED on a regression input" >&2
      failed=1
      continue
    fi
  fi

  echo "fuzz: $t for ${seconds}s"
  # The words of the format, where the target has them (fuzz/<target>.dict).
  dict=()
  [[ -f $root/fuzz/$t.dict ]] && dict=(-dict="$root/fuzz/$t.dict")
  # -close_fd_mask=1: what a target writes to the console is of no interest.
  if "$bin" -max_total_time="$seconds" -timeout=10 -close_fd_mask=1 -artifact_prefix="$findings/" \
    "${dict[@]}" "$work" "$seeds" "$kept" >"$log" 2>&1; then
    grep -E '^(Done|#[0-9]+ +DONE)' "$log" | tail -n 1 || true
  else
    tail -n 40 "$log"
    for f in "$findings"/*; do
      [[ -f $f ]] || continue
      cp "$f" "$kept/"
      echo "fuzz: $t finding kept as fuzz/regressions/$t/$(basename "$f")" >&2
    done
    echo "fuzz: $t FAILED (log: $log)" >&2
    failed=1
  fi
done
exit $failed
