#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs, with apt-get, the tools that build, test and benchmark Tramutex,
# and only those that are missing: on a ready machine it changes nothing.
#   scripts/setup.sh           install what is missing
#   scripts/setup.sh --check   only look: status 0 when nothing is missing,
#                              1 (with the missing things on standard error)
#                              otherwise; installs nothing, compiles nothing
set -euo pipefail

# The build (compilers, CMake, CLI11, liblouis through pkg-config), the unit
# tests and the benchmarks (GoogleTest, Google Benchmark, /usr/bin/time), the
# formatting check, the sanitizer and fuzz builds (clang).
required=(cmake g++ clang libgtest-dev libbenchmark-dev libcli11-dev time
  clang-format pkg-config liblouis-data liblouis-bin liblouis-dev python3-louis)
# expat reads PEF documents.
required+=(libexpat1-dev)
# The end-to-end runs that watch the system calls (a folder synced after each
# rename, no reading after a failed write).
required+=(strace)
# tramuta's message catalogues: xgettext, msgfmt, msginit and msgen make and
# check them (the C library has gettext itself).
required+=(gettext)
# The installation check: man and groff read the manual pages, dpkg-dev and
# file make and inspect the Debian package, lintian judges it.
required+=(man-db groff-base dpkg-dev file gzip lintian)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "setup: need root (or sudo) to run: $*" >&2
    return 1
  fi
}

updated=0
apt_install() {
  if [[ $updated -eq 0 ]]; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
    updated=1
  fi
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "$@"
}

missing=()
for p in "${required[@]}"; do installed "$p" || missing+=("$p"); done

# libFuzzer's runtime ships apart from clang on some releases; it is looked
# for among clang's runtime libraries, and linked once when it is missing.
fuzzer_runtime() {
  local dir
  dir=$(clang++ -print-resource-dir 2>/dev/null) || return 1
  compgen -G "$dir/lib/*/libclang_rt.fuzzer*.a" >/dev/null
}
brltty_cache=${TRAMUTEX_BRLTTY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tramutex/brltty}
brltty_taken() { [[ -f $brltty_cache/etc/brltty/Text/it.ttb && -f $brltty_cache/VERSION ]]; }

if [[ ${1:-} == --check ]]; then
  command -v clang++ >/dev/null && fuzzer_runtime || missing+=("libFuzzer runtime")
  brltty_taken || missing+=("BRLTTY's text tables in $brltty_cache")
  if [[ ${#missing[@]} -gt 0 ]]; then
    printf 'setup: missing: %s\n' "${missing[@]}" >&2
    exit 1
  fi
  exit 0
fi
if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}"
  apt_install "${missing[@]}"
fi

fuzzer_links() {
  local dir
  dir=$(mktemp -d)
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$dir/probe.cpp"
  clang++ -fsanitize=fuzzer "$dir/probe.cpp" -o "$dir/probe" >/dev/null 2>&1
  local rc=$?
  rm -rf "$dir"
  return $rc
}
if ! fuzzer_runtime && ! fuzzer_links; then
  echo "setup: installing libclang-rt-dev (libFuzzer runtime)"
  apt_install libclang-rt-dev
  fuzzer_links || { echo "setup: clang++ -fsanitize=fuzzer still does not link" >&2; exit 1; }
fi

# BRLTTY's text tables, for the import tests and scripts/tabelle.sh: taken
# from its package into a cache folder, without installing the service.
if ! brltty_taken; then
  echo "setup: taking BRLTTY's text tables into $brltty_cache"
  deb_dir=$(mktemp -d)
  debs=(/tmp/brltty-deb/brltty_*.deb)
  if [[ ! -f ${debs[0]} ]]; then
    [[ $updated -eq 1 ]] || { as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q; updated=1; }
    (cd "$deb_dir" && apt-get download brltty)
    debs=("$deb_dir"/brltty_*.deb)
  fi
  mkdir -p "$brltty_cache.new"
  dpkg-deb -x "${debs[0]}" "$brltty_cache.new"
  dpkg-deb -f "${debs[0]}" Version >"$brltty_cache.new/VERSION"
  rm -rf "$brltty_cache"
  mv "$brltty_cache.new" "$brltty_cache"
  rm -rf "$deb_dir"
fi
