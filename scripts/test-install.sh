#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Checks the installation and the Debian package:
#   1. builds the package (scripts/package.sh deb) and installs the same build
#      with cmake --install into a temporary prefix;
#   2. the installed files: both programs, both manual pages, the sample
#      tables byte for byte as in examples/;
#   3. the manual pages: man -l and groff say nothing with warnings on, man
#      finds them in the prefix, no placeholder is left, and every subcommand
#      and long option of tramuta (from its own --help) is in tramuta.1 and
#      the page names no option the program lacks;
#   4. the installed programs run: tramuta --version gives the package's
#      version and the licence, and tramutex and tramuta converti, run in a
#      folder holding the installed tables, make the same file; and a table
#      named without its folder is found among the installed ones; tramuta
#      speaks English with LANGUAGE=en or LANG=en_US.UTF-8, Italian by default;
#   5. the package: its fields (dpkg-deb -I) and its files (dpkg-deb -c), the
#      count of tables in its description, its copyright file and changelog,
#      lintian finds no error in it, and the programs unpacked from it run.
#   scripts/test-install.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
bash scripts/setup.sh >/dev/null
# tramuta's help is read in Italian, the language of the manual page.
unset LANGUAGE LC_ALL LC_MESSAGES
export LANG=C.UTF-8

tmp="$(mktemp -d "${TMPDIR:-/tmp}/tramutex-install-XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
  echo "test-install: $*" >&2
  failed=1
}

# --- 1. the package and an installation ---------------------------------------
pkg="${TRAMUTEX_PKG_DIR:-$root/build-pkg}"
deb="$(TRAMUTEX_PKG_DIR="$pkg" scripts/package.sh deb)"
prefix="$tmp/prefix"
cmake --install "$pkg" --prefix "$prefix" >/dev/null
version="$(dpkg-deb -f "$deb" Version)"
echo "test-install: $deb (version $version)"

# --- 2. what is installed ------------------------------------------------------
for p in tramutex tramuta; do
  [[ -x "$prefix/bin/$p" ]] || fail "bin/$p is missing or not executable"
done
pages=()
for p in tramutex tramuta; do
  page="$(ls "$prefix/share/man/man1/$p.1"* 2>/dev/null | head -n 1)"
  if [[ -z "$page" ]]; then
    fail "share/man/man1/$p.1 is missing"
  else
    pages+=("$page")
  fi
done
# tramuta's English page, where man looks for an English locale.
en_page="$(ls "$prefix/share/man/en/man1/tramuta.1"* 2>/dev/null | head -n 1)"
if [[ -z "$en_page" ]]; then
  fail "share/man/en/man1/tramuta.1 is missing"
else
  pages+=("$en_page")
fi
samples=(brf.cod francese.cod italiano.cod tedesco.cod dante.brf inglese.brf dante-it.bra SOURCES.md)
for f in "${samples[@]}"; do
  cmp -s "examples/$f" "$prefix/share/tramutex/esempi/$f" || fail "share/tramutex/esempi/$f differs from examples/$f"
done
for f in data/tables/*.cod data/tables/PROVENIENZA.md; do
  cmp -s "$f" "$prefix/share/tramutex/tabelle/${f##*/}" || fail "share/tramutex/tabelle/${f##*/} differs from $f"
done
for lang in en it; do
  [[ -s "$prefix/share/locale/$lang/LC_MESSAGES/tramuta.mo" ]] ||
    fail "share/locale/$lang/LC_MESSAGES/tramuta.mo is missing"
done

# --- 3. the manual pages ------------------------------------------------------
text() { if [[ $1 == *.gz ]]; then gzip -dc "$1"; else cat "$1"; fi; }
for page in "${pages[@]}"; do
  name="$(basename "$page")"
  for loc in C.UTF-8 C; do
    said="$(LC_ALL=$loc MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)" || fail "man -l $name failed"
    [[ -z "$said" ]] || fail "man --warnings -l $name (LC_ALL=$loc) says: $said"
  done
  said="$(text "$page" | groff -man -ww -z -Tutf8 2>&1)" || fail "groff $name failed"
  [[ -z "$said" ]] || fail "groff -man -ww $name says: $said"
  text "$page" | grep -q '@[A-Z_]*@' && fail "$name keeps a placeholder: $(text "$page" | grep -o '@[A-Z_]*@' | head -n 1)"
  text "$page" | grep -q "^\.TH [A-Z]* 1 .*\"Tramutex $version\"" || fail "$name does not name Tramutex $version in .TH"
  lang=()
  [[ $page == */man/en/* ]] && lang=(-L en)
  found="$(MANPATH="$prefix/share/man" man "${lang[@]}" -w "${name%%.*}" 2>/dev/null || true)"
  [[ $found == "$page" ]] || fail "man ${lang[*]} -w ${name%%.*} finds '$found', not $page"
done
# Each page of tramuta (Italian and English) against the program's own help.
tramuta="$prefix/bin/tramuta"
for tramuta_page in "$prefix/share/man/man1/tramuta.1"* "${en_page:-}"; do
  [[ -n "$tramuta_page" ]] || continue
  page_text="$(text "$tramuta_page")"
  subs="$("$tramuta" --help | awk 'tolower($0) ~ /^sottocomandi:?$/ { on = 1; next }
    on && /^[^ ]/ { on = 0 } on { sub(/,$/, "", $1) } on && $1 ~ /^[a-z]+$/ { print $1 }')"
  [[ -n "$subs" ]] || fail "no subcommand found in tramuta --help"
  # Long options anywhere in the help; short ones where an option line begins.
  options_of() { grep -o -- '--[a-z][a-z-]*' || true; }
  shorts_of() { grep -o -E -- '^ +-[A-Za-z],' | tr -d ' ,' || true; }
  help_opts="$("$tramuta" --help | options_of)"
  help_shorts="$("$tramuta" --help | shorts_of)"
  for s in $subs; do
    grep -q "^\.SS \"\?$s\b" <<<"$page_text" || fail "${tramuta_page#"$prefix"/} has no section for the subcommand $s"
    help_opts+=$'\n'"$("$tramuta" "$s" --help | options_of)"
    help_shorts+=$'\n'"$("$tramuta" "$s" --help | shorts_of)"
  done
  while read -r o; do
    [[ -z "$o" ]] || grep -q -E -- "\\\\-${o#-}([^A-Za-z]|\$)" <<<"$page_text" || fail "${tramuta_page#"$prefix"/} does not name $o"
  done <<<"$(sort -u <<<"$help_shorts")"
  help_opts="$(sort -u <<<"$help_opts" | grep . || true)"
  # An option's name may hold escaped hyphens (\-\-se\-manca), as the page writes them.
  page_opts="$(grep -o -E -- '\\-\\-[a-z]([a-z-]|\\-)*' <<<"$page_text" | sed 's/\\-/-/g' | sort -u)"
  while read -r o; do
    [[ -z "$o" ]] || grep -qx -- "$o" <<<"$page_opts" || fail "${tramuta_page#"$prefix"/} does not describe $o"
  done <<<"$help_opts"
  while read -r o; do
    [[ -z "$o" ]] || grep -qx -- "$o" <<<"$help_opts" || fail "${tramuta_page#"$prefix"/} names $o, which tramuta does not have"
  done <<<"$page_opts"
done

# --- 4. the installed programs run ----------------------------------------------
# "tramuta VERSION", then the licence.
version_told() {
  [[ $(head -n 1 <<<"$1") == "tramuta $version" ]] && grep -q '^Licenza LGPL-2\.1-or-later: ' <<<"$1"
}
said="$("$tramuta" --version)" || fail "tramuta --version failed"
version_told "$said" || fail "tramuta --version says '$said', the package is $version"
run="$tmp/run"
mkdir -p "$run/uno" "$run/due"
cp "$prefix"/share/tramutex/esempi/* "$run/uno/"
cp "$prefix"/share/tramutex/esempi/* "$run/due/"
status=0
(cd "$run/uno" && printf 'dante.brf\n1\n3\n\n' | "$prefix/bin/tramutex" >out 2>err) || status=$?
((status == 0)) || fail "the installed tramutex ended with status $status: $(cat "$run/uno/err")"
status=0
(cd "$run/due" && "$tramuta" converti --da brf.cod --a italiano.cod dante.brf >out 2>err) || status=$?
((status == 0)) || fail "the installed tramuta converti ended with status $status: $(cat "$run/due/err")"
if [[ ! -s "$run/uno/dante-cnv.txt" ]] || ! cmp -s "$run/uno/dante-cnv.txt" "$run/due/dante-cnv.txt"; then
  fail "tramutex and tramuta converti, installed, do not make the same dante-cnv.txt"
fi
cmp -s "$run/uno/dante-cnv.txt" examples/dante.brf && fail "the installed tramutex left dante.brf unconverted"
# A table named without a folder is found among the installed ones.
mkdir -p "$run/tre"
cp examples/dante.brf "$run/tre/"
status=0
(cd "$run/tre" && "$tramuta" converti -d braille-ascii.cod -a italiano.cod dante.brf >out 2>err) || status=$?
((status == 0)) || fail "the installed tramuta does not find its tables by name: $(cat "$run/tre/err")"
(cd "$run/tre" && "$tramuta" tabelle) | grep -q "^braille-ascii.cod: \"Braille ASCII nordamericano\" (" ||
  fail "the installed tramuta tabelle does not list braille-ascii.cod"

# The catalogues are found from the installed program's own folder.
in_locale() { (cd "$run/tre" && env -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG -u TRAMUTEX_LOCALEDIR \
  "$@" "$tramuta" converti -d manca.cod -a italiano.cod dante.brf 2>&1 >/dev/null || true); }
said="$(in_locale)"
[[ $said == "tramuta converti: manca.cod: file non trovato" ]] || fail "the installed tramuta, by default, says '$said'"
for setting in LANGUAGE=en LANG=en_US.UTF-8; do
  said="$(in_locale "$setting")"
  [[ $said == "tramuta converti: manca.cod: file not found" ]] ||
    fail "the installed tramuta, with $setting, says '$said'"
done

# --- 5. the package -------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tramutex ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$(sed -n 's/^project(tramutex VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)" ]] ||
  fail "Version '$(field Version)' is not the project's"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
depends="$(field Depends)"
for lib in libc6 libstdc++6; do
  [[ ",$depends" == *", $lib ("* || ",$depends" == *",$lib ("* ]] || fail "Depends '$depends' lacks $lib"
done
description="$(field Description)"
[[ $(head -n 1 <<<"$description") == *Braille* ]] || fail "Description's first line: $(head -n 1 <<<"$description")"
(($(wc -l <<<"$description") > 1)) || fail "Description has no long text"
awk 'length > 80 { exit 1 }' <<<"$description" || fail "Description has lines over 80 characters"
listed="$(dpkg-deb -c "$deb" | awk '{ print $NF }')"
want=(./usr/bin/tramutex ./usr/bin/tramuta ./usr/share/man/man1/tramutex.1.gz ./usr/share/man/man1/tramuta.1.gz
  ./usr/share/man/en/man1/tramuta.1.gz
  ./usr/share/locale/en/LC_MESSAGES/tramuta.mo ./usr/share/locale/it/LC_MESSAGES/tramuta.mo)
for f in "${samples[@]}"; do want+=("./usr/share/tramutex/esempi/$f"); done
for f in data/tables/*.cod data/tables/PROVENIENZA.md; do want+=("./usr/share/tramutex/tabelle/${f##*/}"); done
want+=(./usr/share/doc/tramutex/copyright ./usr/share/doc/tramutex/changelog.gz)
for f in "${want[@]}"; do
  grep -qx -- "$f" <<<"$listed" || fail "the package lacks $f"
done
if grep -v -e '^\./usr/' -e '^\./$' <<<"$listed" | grep -q .; then
  fail "the package holds files outside /usr: $(grep -v -e '^\./usr/' -e '^\./$' <<<"$listed" | head -n 3)"
fi
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ && $2 != "root/root" { bad = 1 } END { exit bad }' ||
  fail "the package holds files not owned by root"
# The description counts the tables the package holds.
samples_cod=$(grep -c '^\./usr/share/tramutex/esempi/.*\.cod$' <<<"$listed")
tables_cod=$(grep -c '^\./usr/share/tramutex/tabelle/.*\.cod$' <<<"$listed")
grep -q "$samples_cod tabelle di esempio e $tables_cod tabelle dei codici" <<<"$description" ||
  fail "Description does not count $samples_cod sample tables and $tables_cod tables: $description"
dpkg-deb -x "$deb" "$tmp/deb"
# The copyright file in Debian's machine-readable form, with the licence and
# the tables' notes; the changelog names this version.
copyright="$tmp/deb/usr/share/doc/tramutex/copyright"
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable form"
for want_text in 'License: LGPL-2.1+' '/usr/share/common-licenses/LGPL-2.1' 'PROVENIENZA.md' 'BRLTTY' 'liblouis'; do
  grep -q -F -- "$want_text" "$copyright" || fail "the copyright file does not say $want_text"
done
[[ $(gzip -dc "$tmp/deb/usr/share/doc/tramutex/changelog.gz" | head -n 1) == "tramutex ($version) "* ]] ||
  fail "the changelog does not begin with version $version"
# lintian: errors fail, warnings are shown.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1; then
  fail "lintian finds errors: $(grep '^E:' "$tmp/lintian" || cat "$tmp/lintian")"
fi
grep '^[WE]:' "$tmp/lintian" || true
said="$("$tmp/deb/usr/bin/tramuta" --version)" || fail "tramuta from the package failed"
version_told "$said" || fail "tramuta from the package says '$said'"
# The page from the package names the folder the package puts the tables in.
gzip -dc "$tmp/deb/usr/share/man/man1/tramutex.1.gz" | grep -q '/usr/share/tramutex/esempi' ||
  fail "tramutex.1 of the package does not name /usr/share/tramutex/esempi"

if ((failed)); then
  echo "test-install: FAILED" >&2
  exit 1
fi
echo "test-install: all passed"
