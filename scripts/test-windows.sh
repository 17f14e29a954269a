#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Tests the Windows build under Wine:
#   1. installs what is missing (wine, wine64, the mingw-w64 C++ compiler),
#   2. builds build-windows/*.exe (scripts/build-windows.sh) and the native
#      end-to-end runner build/tests/tramutex_e2e,
#   3. makes a fresh Wine prefix in a temporary folder (once per run),
#   4. runs the record layer's checks (tramutex_win_test.exe), the PEF
#      reader's (tramutex_pef_win_test.exe, XmlLite), the console
#      checks below, the whole end-to-end table against tramutex.exe, the
#      rows of tramuta against tramuta.exe, tramuta.exe under cmd (wildcards,
#      UTF-8 bytes, the console's code page) and the Windows zip,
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
pef_check_exe="$root/build-windows/tramutex_pef_win_test.exe"
e2e="${TRAMUTEX_WINE_E2E:-}"
if [[ -z "$e2e" ]] && grep -q tramutex_e2e tests/CMakeLists.txt 2>/dev/null; then
  cmake -S . -B build >/dev/null
  cmake --build build -j"$(nproc)" --target tramutex_e2e >/dev/null
  e2e="$root/build/tests/tramutex_e2e"
fi
tramuta_e2e=""
if [[ -f "$root/build-windows/tramuta.exe" ]] && grep -q tramuta_e2e tests/CMakeLists.txt 2>/dev/null; then
  cmake --build build -j"$(nproc)" --target tramuta_e2e >/dev/null
  tramuta_e2e="$root/build/tests/tramuta_e2e"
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

# --- 4a'. the PEF reader with XmlLite ------------------------------------------
t=$(now)
mkdir -p "$work/pef-checks"
if ! (cd "$work/pef-checks" && "$wine_bin" "$pef_check_exe" 2>"$work/pef-checks.err"); then
  echo "test-windows: PEF reader checks FAILED" >&2
  cat "$work/pef-checks.err" >&2
  failed=1
fi
echo "test-windows: PEF reader checks $(took "$t")"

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
# Runs a table of rows under Wine. Under load Wine now and then fails to start
# a program at all (the row then sees no output, some 20 ms after the start):
# the rows that failed are run once more, on their own, and only a row that
# fails again fails the table. Each retried row is named.
run_rows() {
  local log="$work/rows.log"
  if "$@" --gtest_brief=1 2>&1 | tee "$log"; then return 0; fi
  local failed_rows
  failed_rows=$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$log" | grep -v '^[0-9]*$' | sort -u |
    paste -sd: - || true)
  [[ -n "$failed_rows" ]] || return 1
  echo "test-windows: running again, once: ${failed_rows//:/ }"
  "$@" --gtest_brief=1 --gtest_filter="$failed_rows"
}

if [[ -n "$e2e" ]]; then
  t=$(now)
  if ! TMPDIR="$work" TRAMUTEX_E2E_PROGRAM="$exe" TRAMUTEX_E2E_RUNNER="$wine_bin" \
    TRAMUTEX_E2E_HOST=windows run_rows "$e2e"; then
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
    TRAMUTEX_E2E_RUNNER="$wine_bin" TRAMUTEX_E2E_HOST=windows run_rows "$tramuta_e2e"; then
    echo "test-windows: tramuta rows FAILED" >&2
    failed=1
  fi
  echo "test-windows: tramuta rows $(took "$t")"
  # A pipe through converti carries the bytes unchanged, line feeds and CR LF
  # alike (the rows cannot tell: they expect CR LF on the console).
  pdir="$work/pipe"
  mkdir -p "$pdir"
  cp examples/brf.cod examples/italiano.cod "$pdir/"
  printf 'AB\nC\r\nD' >"$pdir/in.brf"
  (cd "$pdir" && "$root/build/tramuta" converti -d brf.cod -a italiano.cod in.brf -o want >/dev/null)
  if ! (cd "$pdir" && "$wine_bin" "$root/build-windows/tramuta.exe" converti -d brf.cod \
    -a italiano.cod - -o - <in.brf >got 2>/dev/null) || ! cmp -s "$pdir/got" "$pdir/want"; then
    echo "test-windows: tramuta pipe FAILED" >&2
    echo "  got:  $(od -An -c "$pdir/got" | tr -s ' ' | tr -d '\n')" >&2
    echo "  want: $(od -An -c "$pdir/want" | tr -s ' ' | tr -d '\n')" >&2
    failed=1
  fi
fi

# True when file holds what tramuta --version writes on Windows: "tramuta
# VERSION", then the licence, every line ended by CR LF.
version_told() {
  perl -e 'local $/; my $t = <STDIN>; my $v = quotemeta($ARGV[0]);
    exit(($t =~ /\Atramuta $v\r\nLicenza LGPL-2\.1-or-later: / && $t !~ /[^\r]\n/ && $t =~ /\r\n\z/) ? 0 : 1)' \
    "$2" <"$1"
}

# --- 4e. tramuta.exe under cmd: wildcards, UTF-8, the console's code page -------
# Natively converted and shown files are the reference; under Windows every
# line end of standard output and standard error arrives as CR LF.
crlf() { perl -pe 's/\n/\r\n/g' "$1"; }
has_bytes() { grep -q -F "$(printf "$2")" "$1"; }
win_tramuta="$root/build-windows/tramuta.exe"
if [[ -f "$win_tramuta" ]]; then
  t=$(now)
  cmake --build build -j"$(nproc)" --target tramuta >/dev/null
  native="$root/build/tramuta"
  gdir="$work/glob"
  ndir="$work/glob-native"
  mkdir -p "$gdir" "$ndir"
  for d in "$gdir" "$ndir"; do
    cp examples/brf.cod examples/italiano.cod examples/dante.brf examples/inglese.brf "$d/"
    cp examples/dante.brf "$d/a b.brf"
    cp examples/inglese.brf "$d/x.txt"
    printf '1 prova\r\n65 1\r\n65 12\r\n' >"$d/doppio.cod"
  done
  cp "$win_tramuta" "$gdir/"
  (cd "$ndir" && "$native" converti --da brf.cod --a italiano.cod dante.brf inglese.brf 'a b.brf' >/dev/null)
  # cmd hands "*.brf" over as typed; the program expands it. A pattern that
  # matches nothing stays as it is and is reported as a missing file.
  printf '@tramuta.exe converti --da brf.cod --a italiano.cod *.brf nessuno*.brf\r\n' >"$gdir/glob.bat"
  status=0
  (cd "$gdir" && "$wine_bin" cmd /c glob.bat >glob.out 2>glob.err) || status=$?
  for f in dante-cnv.txt inglese-cnv.txt 'a b-cnv.txt'; do
    if ! cmp -s "$gdir/$f" "$ndir/$f"; then
      echo "test-windows: converti *.brf under cmd did not make $f as the native build does" >&2
      failed=1
    fi
  done
  if [[ -e "$gdir/x-cnv.txt" ]] || ((status != 1)) ||
    ! grep -q -F 'nessuno*.brf' "$gdir/glob.out" "$gdir/glob.err"; then
    echo "test-windows: converti *.brf nessuno*.brf under cmd FAILED (status $status, want 1)" >&2
    echo "  stdout: $(cat "$gdir/glob.out")" >&2
    echo "  stderr: $(cat "$gdir/glob.err")" >&2
    failed=1
  fi
  # Threads that end: converti on eight threads, run again and again, must end
  # every time with its own status (a crash as a thread ends says otherwise).
  mkdir -p "$gdir/many"
  for i in 1 2 3 4 5 6 7 8; do cp examples/dante.brf "$gdir/many/f$i.brf"; done
  bad=0
  for ((i = 0; i < 30; i++)); do
    status=0
    (cd "$gdir/many" && "$wine_bin" ../tramuta.exe converti -j 8 -d ../brf.cod -a ../italiano.cod \
      f1.brf f2.brf f3.brf f4.brf f5.brf f6.brf f7.brf f8.brf manca.brf >out 2>err) || status=$?
    ((status == 1)) || bad=$((bad + 1))
  done
  if ((bad)); then
    echo "test-windows: converti on eight threads ended $bad times in 30 with a status other than 1" >&2
    failed=1
  fi
  printf '@tramuta.exe converti --da brf.cod --a italiano.cod --cartella q ?ante.brf\r\n' >"$gdir/query.bat"
  mkdir -p "$gdir/q"
  status=0
  (cd "$gdir" && "$wine_bin" cmd /c query.bat >query.out 2>query.err) || status=$?
  if ((status != 0)) || ! cmp -s "$gdir/q/dante-cnv.txt" "$ndir/dante-cnv.txt"; then
    echo "test-windows: converti ?ante.brf under cmd FAILED (status $status)" >&2
    failed=1
  fi
  # Redirected output is the program's UTF-8, byte for byte: a braille cell
  # (mostra: "A" of brf.cod is dot 1, U+2801) and an accented letter
  # (verifica's report of a byte given twice).
  for run in 'mostra --tabella brf.cod inglese.brf' 'verifica doppio.cod'; do
    name="${run%% *}"
    printf '@tramuta.exe %s >%s.out 2>%s.err\r\n' "$run" "$name" "$name" >"$gdir/$name.bat"
    status=0
    (cd "$gdir" && "$wine_bin" cmd /c "$name.bat" >/dev/null 2>&1) || status=$?
    want=0
    # shellcheck disable=SC2086
    (cd "$ndir" && "$native" $run >"$name.out" 2>"$name.err") || want=$?
    if ((status != want)) || ! cmp -s "$gdir/$name.out" <(crlf "$ndir/$name.out") ||
      ! cmp -s "$gdir/$name.err" <(crlf "$ndir/$name.err"); then
      echo "test-windows: tramuta.exe $run >file: not the native bytes (status $status, want $want)" >&2
      failed=1
    fi
  done
  if ! has_bytes "$gdir/mostra.out" '\342\240\201'; then
    echo "test-windows: mostra's output lacks the cell U+2801 as UTF-8" >&2
    failed=1
  fi
  if ! cat "$gdir/verifica.out" "$gdir/verifica.err" | grep -q -F "$(printf '\303\250')"; then
    echo "test-windows: verifica's report lacks the UTF-8 letter e with grave accent" >&2
    failed=1
  fi
  # A name outside ASCII reaches the program in the ANSI code page (1252:
  # "caffè" as the byte 0xE8) and a title in a table's own bytes (Latin-1):
  # each line written is UTF-8 all through, as the native build writes it.
  cp examples/dante.brf "$gdir/caffè.brf"
  cp examples/dante.brf "$ndir/caffè.brf"
  printf "1 'Caff\350'\r\n65 1\r\n" >"$gdir/titolo.cod"
  cp "$gdir/titolo.cod" "$ndir/titolo.cod"
  for run in converti verifica; do
    case $run in
      converti) args=(converti --da brf.cod --a italiano.cod caffè.brf mancà.brf) ;;
      verifica) args=(verifica --dettagli titolo.cod) ;;
    esac
    status=0
    (cd "$gdir" && "$wine_bin" tramuta.exe "${args[@]}" >"$run-name.out" 2>"$run-name.err") || status=$?
    want=0
    (cd "$ndir" && "$native" "${args[@]}" >"$run-name.out" 2>"$run-name.err") || want=$?
    if ((status != want)) || ! cmp -s <(tr -d '\r' <"$gdir/$run-name.out") "$ndir/$run-name.out" ||
      ! cmp -s <(tr -d '\r' <"$gdir/$run-name.err") "$ndir/$run-name.err" ||
      ! cat "$gdir/$run-name.out" "$gdir/$run-name.err" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1; then
      echo "test-windows: tramuta.exe ${args[*]}: not the native UTF-8 lines (status $status, want $want)" >&2
      echo "  stdout: $(od -An -c "$gdir/$run-name.out" | head -3)" >&2
      echo "  stderr: $(od -An -c "$gdir/$run-name.err" | head -3)" >&2
      failed=1
    fi
  done
  if ! grep -q -F 'caffè.brf -> caffè-cnv.txt' "$gdir/converti-name.out" ||
    ! grep -q -F 'mancà.brf' "$gdir/converti-name.err" || ! cat "$gdir/verifica-name.out" "$gdir/verifica-name.err" | grep -q -F 'Caffè'; then
    echo "test-windows: a cp1252 name or a Latin-1 title is not shown in UTF-8" >&2
    failed=1
  fi
  # The console's output code page, seen through Wine's trace of the calls
  # (+relay) with script(1) giving the run a terminal: set to UTF-8 (0xfde9)
  # when standard output or standard error is the console, given back at the
  # end, and never touched when both go to files.
  if command -v script >/dev/null && script -qec true /dev/null </dev/null >/dev/null 2>&1; then
    cdir2="$work/codepage"
    mkdir -p "$cdir2"
    cp "$win_tramuta" "$cdir2/"
    # $1 runs in a terminal; $2 gets what the terminal showed.
    in_terminal() { (cd "$cdir2" && timeout 120 script -qec "$1" "$2" </dev/null >/dev/null); }
    set_utf8='Call KERNEL32.SetConsoleOutputCP(0000fde9)'
    in_terminal "WINEDEBUG=+relay '$wine_bin' tramuta.exe --version 2>relay-out.txt" /dev/null || true
    # Standard error on the console: the trace shows in the terminal.
    in_terminal "WINEDEBUG=+relay '$wine_bin' tramuta.exe --version >err-only.out" \
      "$cdir2/relay-err.txt" || true
    (cd "$cdir2" && WINEDEBUG=+relay "$wine_bin" tramuta.exe --version >files.out 2>relay-none.txt) || true
    # Standard output on the console: set, then the former page back.
    if ! grep -a -q -F "$set_utf8" "$cdir2/relay-out.txt" ||
      ! grep -a -F 'Call KERNEL32.SetConsoleOutputCP(' "$cdir2/relay-out.txt" | tail -n 1 |
      grep -q -v -F '0000fde9'; then
      echo "test-windows: with standard output on the console, the code page was not set to UTF-8 and given back" >&2
      failed=1
    fi
    if ! grep -a -q -F "$set_utf8" "$cdir2/relay-err.txt"; then
      echo "test-windows: with standard error on the console, the code page was not set to UTF-8" >&2
      failed=1
    fi
    if grep -a -q -F 'SetConsoleOutputCP' "$cdir2/relay-none.txt" ||
      ! grep -a -q -F 'GetConsoleMode' "$cdir2/relay-none.txt"; then
      echo "test-windows: with both streams in files, the code page was touched (or never looked at)" >&2
      failed=1
    fi
    if ! version_told "$cdir2/files.out" \
      "$(sed -n 's/^project(tramutex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"; then
      echo "test-windows: tramuta.exe --version >file: $(od -An -c "$cdir2/files.out")" >&2
      failed=1
    fi
  else
    echo "test-windows: script(1) is missing or gets no terminal; the console's code page is not checked"
  fi
  echo "test-windows: tramuta.exe under cmd $(took "$t")"
fi

# --- 4f. the Windows zip -----------------------------------------------------------
# Its exact contents, LEGGIMI.txt in ASCII with CR LF, the samples as in
# examples/ and the tables of data/tables/ in a folder tabelle\ of their own, and both
# programs started from the unpacked folder: the version, and a dialogue that
# finds the tables beside the programs.
if [[ -f scripts/package.sh && -f "$win_tramuta" ]]; then
  t=$(now)
  zip="$(TRAMUTEX_WIN_DIR="$root/build-windows" scripts/package.sh zip)"
  version="$(sed -n 's/^project(tramutex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
  top="tramutex-$version-win64"
  samples=(brf.cod francese.cod italiano.cod tedesco.cod dante.brf inglese.brf dante-it.bra SOURCES.md)
  tabelle=()
  for f in data/tables/*.cod data/tables/PROVENIENZA.md; do tabelle+=("tabelle/${f##*/}"); done
  want="$(printf "$top/%s\n" tramutex.exe tramuta.exe LEGGIMI.txt LICENSE.txt tramutex-manuale.txt \
    tramuta-manuale.txt tramuta-manual.txt "${samples[@]}" "${tabelle[@]}" | sort)"
  got="$(cmake -E tar tf "$zip" | grep -v '/$' | sort)"
  if [[ $(basename "$zip") != "$top.zip" || $got != "$want" ]]; then
    echo "test-windows: the zip $zip holds:" >&2
    diff <(echo "$want") <(echo "$got") >&2 || true
    failed=1
  fi
  zdir="$work/zip"
  mkdir -p "$zdir"
  (cd "$zdir" && cmake -E tar xf "$zip")
  z="$zdir/$top"
  for f in "${samples[@]}"; do
    cmp -s "examples/$f" "$z/$f" || {
      echo "test-windows: $f in the zip differs from examples/$f" >&2
      failed=1
    }
  done
  for f in "${tabelle[@]}"; do
    cmp -s "data/tables/${f#tabelle/}" "$z/$f" || {
      echo "test-windows: $f in the zip differs from the source tree's" >&2
      failed=1
    }
  done
  if ! perl -e 'local $/; my $t = <>; exit(($t ne "" && $t !~ /[^\r]\n|\r[^\n]|^\n|[^\x0d\x0a\x20-\x7e]/ && $t =~ /\r\n\z/) ? 0 : 1)' \
    "$z/LEGGIMI.txt"; then
    echo "test-windows: LEGGIMI.txt is not ASCII text with CR LF after every line" >&2
    failed=1
  fi
  # The licence and the manuals as text, CR LF after every line.
  for f in LICENSE.txt tramutex-manuale.txt tramuta-manuale.txt tramuta-manual.txt; do
    if ! perl -e 'local $/; my $t = <>; exit(($t ne "" && $t !~ /[^\r]\n|\r[^\n]|\x1b|\x08/ && $t =~ /\r\n\z/) ? 0 : 1)' \
      "$z/$f"; then
      echo "test-windows: $f in the zip is not plain text with CR LF after every line" >&2
      failed=1
    fi
  done
  cmp -s <(tr -d '\r' <"$z/LICENSE.txt") LICENSE || {
    echo "test-windows: LICENSE.txt in the zip is not the project's LICENSE" >&2
    failed=1
  }
  grep -q "^NOME" "$z/tramuta-manuale.txt" && grep -q "LGPL" "$z/tramuta-manuale.txt" || {
    echo "test-windows: tramuta-manuale.txt is not the manual page of tramuta" >&2
    failed=1
  }
  grep -q "^NAME" "$z/tramuta-manual.txt" && grep -q "^SUBCOMMANDS" "$z/tramuta-manual.txt" &&
    grep -q "LGPL" "$z/tramuta-manual.txt" || {
    echo "test-windows: tramuta-manual.txt is not the English manual page of tramuta" >&2
    failed=1
  }
  status=0
  (cd "$z" && "$wine_bin" tramuta.exe --version >version.out 2>&1) || status=$?
  if ((status != 0)) || ! version_told "$z/version.out" "$version"; then
    echo "test-windows: tramuta.exe --version from the zip: status $status, $(od -An -c "$z/version.out")" >&2
    failed=1
  fi
  printf 'dante.brf\r\n1\r\n3\r\n\r\n' >"$zdir/dialogue.in"
  status=0
  (cd "$z" && "$wine_bin" tramutex.exe <"$zdir/dialogue.in" >"$zdir/dialogue.out" 2>&1) || status=$?
  if ((status != 0)) || ! cmp -s "$z/dante-cnv.txt" "$ndir/dante-cnv.txt"; then
    echo "test-windows: tramutex.exe in the zip's folder did not convert dante.brf (status $status)" >&2
    failed=1
  fi
  echo "test-windows: zip $(took "$t")"
fi

echo "test-windows: total $(took "$t_all")"
if ((failed)); then
  echo "test-windows: FAILED" >&2
  exit 1
fi
echo "test-windows: all passed"
