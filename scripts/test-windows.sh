#!/usr/bin/env bash
# Tests the Windows build under Wine:
#   1. installs what is missing (wine, wine64, the mingw-w64 C++ compiler),
#   2. builds build-windows/*.exe (scripts/build-windows.sh) and the native
#      end-to-end runner build/tests/tramutex_e2e,
#   3. makes a fresh Wine prefix in a temporary folder (once per run),
#   4. runs the record layer's checks (tramutex_win_test.exe), the console
#      checks below, and the whole end-to-end table against tramutex.exe,
#   5. prints how long each part took.
#   scripts/test-windows.sh
# Environment: TRAMUTEX_WINE_KEEP=1 keeps the temporary folder (prefix and
# work folders) for a look afterwards; TRAMUTEX_WINE_E2E=<path> runs that
# end-to-end runner instead of building build/tests/tramutex_e2e.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }
t_all=$(now)

# --- 1. what the run needs ---------------------------------------------------
need=()
for p in wine wine64 g++-mingw-w64-x86-64 cmake; do
  dpkg -s "$p" >/dev/null 2>&1 || need+=("$p")
done
if ((${#need[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  echo "test-windows: installing ${need[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${need[@]}"
fi
# The native build of the end-to-end runner needs the project's own tools.
if [[ -z "${TRAMUTEX_WINE_E2E:-}" && -f scripts/setup.sh ]]; then
  bash scripts/setup.sh >/dev/null
fi
wine_bin="$(command -v wine || true)"
[[ -n "$wine_bin" ]] || { echo "test-windows: wine is missing" >&2; exit 1; }

# --- 2. builds -----------------------------------------------------------------
t=$(now)
scripts/build-windows.sh >/dev/null
exe="$root/build-windows/tramutex.exe"
check_exe="$root/build-windows/tramutex_win_test.exe"
e2e="${TRAMUTEX_WINE_E2E:-}"
if [[ -z "$e2e" ]] && grep -q tramutex_e2e tests/CMakeLists.txt 2>/dev/null; then
  cmake -S . -B build >/dev/null
  cmake --build build -j"$(nproc)" --target tramutex_e2e >/dev/null
  e2e="$root/build/tests/tramutex_e2e"
fi
tramuta_e2e=""
if [[ -f "$root/build-windows/tramuta.exe" ]] && grep -q tramuta_e2e tramuta/CMakeLists.txt 2>/dev/null; then
  cmake --build build -j"$(nproc)" --target tramuta_e2e >/dev/null
  tramuta_e2e="$root/build/tramuta_build/tramuta_e2e"
fi
echo "test-windows: builds $(took "$t")"

# --- 3. a fresh prefix -------------------------------------------------------
tmp="$(mktemp -d "${TMPDIR:-/tmp}/tramutex-wine-XXXXXX")"
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: the program needs neither, and nothing may be downloaded.
export WINEDLLOVERRIDES="mscoree=;mshtml="
# A UTF-8 host locale: Unix names map to the ANSI code page (1252) both ways.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
work="$tmp/work"
mkdir -p "$work"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [[ -n "${TRAMUTEX_WINE_KEEP:-}" ]]; then
    echo "test-windows: kept $tmp"
  else
    # A Wine process that the server's end has just killed may still be
    # writing into the prefix: try once more after a moment.
    rm -rf "$tmp" 2>/dev/null || { sleep 1; rm -rf "$tmp"; }
  fi
}
trap cleanup EXIT

t=$(now)
wine wineboot -i >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log" >&2; exit 1; }
wineserver -w
# Dates as an Italian Windows writes them; the listing's name column does
# not move as long as the date fits in 10 columns and the time in 8.
intl='HKCU\Control Panel\International'
wine reg add "$intl" /v sShortDate /d dd/MM/yyyy /f >/dev/null 2>&1
wine reg add "$intl" /v sTimeFormat /d HH:mm:ss /f >/dev/null 2>&1
# The work folder gets a drive letter of its own: on Z: (the whole Unix tree)
# cmd's "dir" cannot read the volume's label and Wine says so on the
# program's standard error.
ln -sfn "$work" "$WINEPREFIX/dosdevices/t:"
wineserver -w
# One server for the whole run spares each start of a program its set-up.
wineserver -p
echo "test-windows: prefix $(took "$t")"

failed=0

# --- 4a. the record layer's checks --------------------------------------------
t=$(now)
mkdir -p "$work/checks"
if ! (cd "$work/checks" && "$wine_bin" "$check_exe" 2>"$work/checks.err"); then
  echo "test-windows: record layer checks FAILED" >&2
  cat "$work/checks.err" >&2
  failed=1
fi
echo "test-windows: record layer checks $(took "$t")"

# --- 4b. the console under Wine ---------------------------------------------------
# Each case: standard input (printf format), then the expected standard output
# (printf format) of "tramutex_win_test echo", which writes " [line]" for each
# line read ("~" after a line without line end) and " fine" on standard error,
# and ends with exit status 3.
console_cases=(
  'a\r\nb\n'       ' [a]\r\n [b]\r\n'
  'a\nb\n'         ' [a]\r\n [b]\r\n'
  '\r\n\r\n'       ' []\r\n []\r\n'
  'ultima'         ' [ultima]~\r\n'
  ''               ''
  'a\rb\r\n'       ' [a\rb]\r\n'
  '\340\350\n'     ' [\340\350]\r\n'
  'a\032b\nc\n'    ' [a]~\r\n'
)
t=$(now)
cdir="$work/console"
mkdir -p "$cdir"
for ((i = 0; i < ${#console_cases[@]}; i += 2)); do
  printf -- "${console_cases[i]}" >"$cdir/in"
  printf -- "${console_cases[i + 1]}" >"$cdir/want"
  status=0
  (cd "$cdir" && "$wine_bin" "$check_exe" echo <in >out 2>err) || status=$?
  if ! cmp -s "$cdir/out" "$cdir/want" || [[ "$(od -An -c "$cdir/err" | tr -d ' \n')" != 'fine\r\n' ]] ||
    ((status != 3)); then
    echo "test-windows: console case '${console_cases[i]}' FAILED (status $status)" >&2
    echo "  stdout: $(od -An -c "$cdir/out" | tr -s ' ' | tr -d '\n')" >&2
    echo "  want:   $(od -An -c "$cdir/want" | tr -s ' ' | tr -d '\n')" >&2
    echo "  stderr: $(od -An -c "$cdir/err" | tr -s ' ' | tr -d '\n')" >&2
    failed=1
  fi
done
# No standard input at all reads as an input that has ended.
status=0
(cd "$cdir" && "$wine_bin" "$check_exe" echo <&- >out 2>err) || status=$?
if [[ -s "$cdir/out" ]] || ((status != 3)); then
  echo "test-windows: console without standard input FAILED (status $status)" >&2
  failed=1
fi
# The listing command in a folder without tables: cmd's "File not found"
# stays off the console, and standard error keeps its text mode afterwards.
ldir="$work/listing"
mkdir -p "$ldir"
status=0
(cd "$ldir" && "$wine_bin" "$check_exe" listing </dev/null >out 2>err) || status=$?
if [[ "$(od -An -c "$ldir/err" | tr -d ' \n')" != 'fine\r\n' ]] || [[ -s "$ldir/out" ]] ||
  [[ ! -f "$ldir/tabelle.txt" ]] || ((status != 3)); then
  echo "test-windows: listing without tables FAILED (status $status)" >&2
  echo "  stdout: $(od -An -c "$ldir/out" | tr -s ' ' | tr -d '\n')" >&2
  echo "  stderr: $(od -An -c "$ldir/err" | tr -s ' ' | tr -d '\n')" >&2
  failed=1
fi
echo "test-windows: console checks $(took "$t")"

# --- 4c. the end-to-end table ---------------------------------------------------
if [[ -n "$e2e" ]]; then
  t=$(now)
  if ! TMPDIR="$work" TRAMUTEX_E2E_PROGRAM="$exe" TRAMUTEX_E2E_RUNNER="$wine_bin" \
    TRAMUTEX_E2E_HOST=windows "$e2e" --gtest_brief=1; then
    echo "test-windows: end-to-end table FAILED" >&2
    failed=1
  fi
  echo "test-windows: end-to-end table $(took "$t")"
else
  echo "test-windows: no end-to-end runner in tests/; end-to-end table not run"
fi

# --- 4d. the companion command's rows ------------------------------------------
if [[ -n "$tramuta_e2e" ]]; then
  t=$(now)
  if ! TMPDIR="$work" TRAMUTEX_E2E_PROGRAM="$root/build-windows/tramuta.exe" \
    TRAMUTEX_E2E_RUNNER="$wine_bin" TRAMUTEX_E2E_HOST=windows "$tramuta_e2e" --gtest_brief=1; then
    echo "test-windows: tramuta rows FAILED" >&2
    failed=1
  fi
  echo "test-windows: tramuta rows $(took "$t")"
fi

echo "test-windows: total $(took "$t_all")"
if ((failed)); then
  echo "test-windows: FAILED" >&2
  exit 1
fi
echo "test-windows: all passed"
