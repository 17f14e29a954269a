#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Makes the code tables of data/tables/ from the public tables installed on this
# machine (liblouis-data, and BRLTTY's text tables that scripts/setup.sh takes
# from its package), with tramuta importa, and their provenance note.
#   scripts/tabelle.sh [OUT_DIR]     (default: data/tables/ of the source tree)
# TRAMUTA names the program (default build/tramuta), LOUIS_TABLES and
# BRLTTY_TABLES the folders of the public tables.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/data/tables}
tramuta=${TRAMUTA:-$root/build/tramuta}
brltty_cache=${TRAMUTEX_BRLTTY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tramutex/brltty}
louis=${LOUIS_TABLES:-/usr/share/liblouis/tables}
brltty=${BRLTTY_TABLES:-$brltty_cache/etc/brltty/Text}

[[ -x $tramuta ]] || { echo "tabelle: $tramuta missing: build first" >&2; exit 2; }
[[ -f $louis/en-us-brf.dis ]] || { echo "tabelle: liblouis-data not in $louis" >&2; exit 2; }
[[ -f $brltty/it.ttb ]] || { echo "tabelle: BRLTTY's tables not in $brltty (scripts/setup.sh)" >&2; exit 2; }
louis_version=$(dpkg-query -W -f='${Version}' liblouis-data)
brltty_version=$(cat "$brltty_cache/VERSION" 2>/dev/null || echo unknown)

# file, source package, source table, code page, title
tables=(
  "braille-ascii.cod|brltty|brf.ttb|ISO-8859-1|Braille ASCII nordamericano"
  "italiano.cod|brltty|it.ttb|ISO-8859-1|Braille informatico italiano"
  "francese.cod|brltty|fr.ttb|ISO-8859-1|Braille informatico francese"
  "tedesco.cod|brltty|de.ttb|ISO-8859-1|Braille informatico tedesco"
  "spagnolo.cod|brltty|es.ttb|ISO-8859-1|Braille informatico spagnolo"
  "portoghese.cod|brltty|pt.ttb|ISO-8859-1|Braille informatico portoghese"
  "olandese.cod|brltty|nl.ttb|ISO-8859-15|Braille informatico olandese"
  "svedese.cod|brltty|sv.ttb|ISO-8859-1|Braille informatico svedese"
  "norvegese.cod|brltty|no.ttb|ISO-8859-1|Braille informatico norvegese"
  "danese.cod|brltty|da.ttb|ISO-8859-1|Braille informatico danese"
  "finlandese.cod|brltty|fi.ttb|ISO-8859-1|Braille informatico finlandese"
  "polacco.cod|brltty|pl.ttb|ISO-8859-2|Braille informatico polacco"
  "ceco.cod|brltty|cs.ttb|ISO-8859-2|Braille informatico ceco"
  "inglese-uk.cod|brltty|en_GB.ttb|ISO-8859-1|Braille informatico inglese (UK)"
  "eurobraille6.cod|liblouis|de-eurobrl6.dis|ISO-8859-1|Eurobraille a 6 punti"
  "eurobraille8.cod|liblouis|de-de-comp8.ctb|ISO-8859-1|Eurobraille a 8 punti"
)

mkdir -p "$out"
note=$out/PROVENIENZA.md
tmp=$(mktemp "$out/.PROVENIENZA.XXXXXX")
trap 'rm -f "$tmp"' EXIT
{
  echo "# Da dove vengono queste tabelle"
  echo
  echo "Tabelle dei codici fatte da \`tramuta importa\` (scripts/tabelle.sh) dalle tabelle"
  echo "pubbliche dei pacchetti Debian liblouis-data $louis_version e brltty $brltty_version,"
  echo "pubblicate sotto la GNU LGPL 2.1 o successiva (LGPL-2.1-or-later): queste tabelle"
  echo "ne derivano e restano sotto la stessa licenza. Tenere questa nota con ogni copia."
  echo
  echo "| file | titolo | fonte | codifica | byte con una cella |"
  echo "|---|---|---|---|---|"
} >"$tmp"
for t in "${tables[@]}"; do
  IFS='|' read -r file pkg src cp title <<<"$t"
  if [[ $pkg == brltty ]]; then
    path=$brltty/$src
    version="brltty $brltty_version"
  else
    path=$louis/$src
    version="liblouis-data $louis_version"
  fi
  if ! "$tramuta" importa --codifica "$cp" --titolo "$title" -o "$out/$file" "$path" 2>"$out/.report"; then
    cat "$out/.report" >&2
    rm -f "$out/.report"
    echo "tabelle: $src: import failed" >&2
    exit 1
  fi
  rm -f "$out/.report"
  bytes=$(($(wc -l <"$out/$file") - 1))
  echo "| \`$file\` | $title | \`$src\` ($version) | $cp | $bytes |" >>"$tmp"
done
{
  echo
  echo "I byte da 0 a 32 passano sempre invariati e non sono nelle tabelle; i caratteri"
  echo "che la codifica non contiene, quelli con la cella senza punti e i codici di"
  echo "controllo C1 che hanno solo la cella di un alias restano fuori (il rapporto di"
  echo "\`tramuta importa\` li elenca). Le righe finiscono con CR LF: copiare i file così"
  echo "come sono."
} >>"$tmp"
mv "$tmp" "$note"
trap - EXIT
