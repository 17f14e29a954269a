// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta analizza: its report and exit status from the
// built program.
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

const std::vector<e2e::row> analizza_rows = {
    {
        .name = "analizza_se_manca_tells_what_it_would_do",
        .files = {{"c.cod", "3 c\n65 17\n66 178\n67 78\n"}, b_cod, {"x.bra", "ABC"}},
        .out =
            "file: x.bra (3 byte)\n"
            "tabelle: c.cod -> b.cod\n"
            "invariati (da 0 a 32): 0\n"
            "convertiti: 0\n"
            "al ripiego, senza punti in c.cod: 0\n"
            "al ripiego, punti assenti in b.cod: 3\n"
            "  byte 65 (punti 17): 1 volta, alla posizione 1 (riga 1, colonna 1, pagina 1)\n"
            "  byte 66 (punti 178): 1 volta, alla posizione 2 (riga 1, colonna 2, pagina 1)\n"
            "  byte 67 (punti 78): 1 volta, alla posizione 3 (riga 1, colonna 3, pagina 1)\n"
            "ripiego togli-78: 2 senza i punti 7 e 8, 1 resi 0\n"
            "fine dei dati: alla fine del file\n"
            "byte finali 0 e 26 scartati: 0\n"
            "reversibile: no: alla posizione 1 (riga 1, colonna 1, pagina 1) il byte 65 torna come "
            "0\n"
            "pagine: 1 (divise dai salti pagina)\n"
            "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
            "celle per riga: al più 3; righe più lunghe di 40: 0\n"
            "righe vuote: 0\n"
            "prima riga più lunga di 40: nessuna\n"
            "esito: conversione con perdite (3 byte)\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 1,
        .args = {"analizza", "-d", "c.cod", "-a", "b.cod", "--se-manca", "togli-78", "x.bra"},
    },
    {
        .name = "analizza_se_manca_errore",
        .files = {a_cod, b_cod, {"x.bra", "AAC"}},
        .out =
            "file: x.bra (3 byte)\n"
            "tabelle: a.cod -> b.cod\n"
            "invariati (da 0 a 32): 0\n"
            "convertiti: 2\n"
            "da rifiutare, senza punti in a.cod: 0\n"
            "da rifiutare, punti assenti in b.cod: 1\n"
            "  byte 67 (punti 14): 1 volta, alla posizione 3 (riga 1, colonna 3, pagina 1)\n"
            "ripiego errore: il file è rifiutato, alla posizione 3 (riga 1, colonna 3, pagina 1)\n"
            "fine dei dati: alla fine del file\n"
            "byte finali 0 e 26 scartati: 0\n"
            "reversibile: non verificabile: il file è rifiutato (--se-manca errore)\n"
            "pagine: 1 (divise dai salti pagina)\n"
            "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
            "celle per riga: al più 3; righe più lunghe di 40: 0\n"
            "righe vuote: 0\n"
            "prima riga più lunga di 40: nessuna\n"
            "esito: conversione con perdite (1 byte)\n",
        .status = 1,
        .args = {"analizza", "-d", "a.cod", "-a", "b.cod", "--se-manca", "errore", "x.bra"},
    },
    {
        .name = "analizza_unicode_source",
        .files = {b_cod, {"x.txt", "\u2801a\u2809\n"}},
        .out =
            "file: x.txt (8 byte)\n"
            "tabelle: unicode -> b.cod\n"
            "invariati (da 0 a 32): 1\n"
            "convertiti: 1\n"
            "resi 0, non braille o non UTF-8: 1\n"
            "  caratteri non braille: 1 volta, alla posizione 4 (riga 1, colonna 2, pagina 1)\n"
            "resi 0, punti assenti in b.cod: 1\n"
            "  cella \u2809 (punti 14): 1 volta, alla posizione 5 (riga 1, colonna 3, pagina 1)\n"
            "fine dei dati: alla fine del file\n"
            "byte finali 0 e 26 scartati: 0\n"
            "reversibile: no: alla posizione 4 (riga 1, colonna 2, pagina 1) un carattere non "
            "braille torna come 0\n"
            "pagine: 1 (divise dai salti pagina)\n"
            "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
            "celle per riga: al più 3; righe più lunghe di 40: 0\n"
            "righe vuote: 0\n"
            "prima riga più lunga di 40: nessuna\n"
            "esito: conversione con perdite (2 byte)\n",
        .status = 1,
        .args = {"analizza", "-d", "unicode", "-a", "b.cod", "x.txt"},
    },
    {
        // The empty cell comes back as the blank: the same cell.
        .name = "analizza_unicode_reversible_by_cells",
        .files = {b_cod, {"x.txt", "\u2801\u2800\u2803\n"}},
        .out = "file: x.txt (10 byte)\n"
               "tabelle: unicode -> b.cod\n"
               "invariati (da 0 a 32): 1\n"
               "convertiti: 3\n"
               "resi 0, non braille o non UTF-8: 0\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: alla fine del file\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile per le celle: la cella \u2800 torna come 32 (1 volta)\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
               "celle per riga: al più 3; righe più lunghe di 40: 0\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 40: nessuna\n"
               "esito: nessuna perdita\n",
        .args = {"analizza", "-d", "unicode", "-a", "b.cod", "x.txt"},
    },
    {
        .name = "analizza_lossy_with_lines_and_pages",
        .files = {a_cod, b_cod, {"x.bra", "B\nAx\x0c"}},
        .out = "file: x.bra (5 byte)\n"
               "tabelle: a.cod -> b.cod\n"
               "invariati (da 0 a 32): 2\n"
               "convertiti: 2\n"
               "resi 0, senza punti in a.cod: 1\n"
               "  byte 120: 1 volta, alla posizione 4 (riga 2, colonna 2, pagina 1)\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: alla fine del file\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile: no: alla posizione 4 (riga 2, colonna 2, pagina 1) il byte 120 "
               "torna come 0\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 2, al più 2 in una pagina; pagine con più di 25 righe: 0\n"
               "celle per riga: al più 2; righe più lunghe di 40: 0\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 40: nessuna\n"
               "esito: conversione con perdite (1 byte)\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 1,
        .args = {"analizza", "--da", "a.cod", "--a", "b.cod", "x.bra"},
    },
    {
        // Standard input is read as bytes: a Ctrl-Z (26) does not end it.
        .name = "analizza_standard_input_whole",
        .files = {a_cod, b_cod},
        .input = "aB\x1a"
                 "B",
        .out = "file: - (4 byte)\n"
               "tabelle: a.cod -> b.cod\n"
               "invariati (da 0 a 32): 0\n"
               "convertiti: 2\n"
               "resi 0, senza punti in a.cod: 0\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: un byte 26 alla posizione 3 (riga 1, colonna 3, pagina 1): 2 byte "
               "restano fuori\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile: no: tornano 2 byte su 4 byte\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
               "celle per riga: al più 2; righe più lunghe di 40: 0\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 40: nessuna\n"
               "esito: conversione con perdite (2 byte)\n",
        .status = 1,
        .args = {"analizza", "-d", "a.cod", "-a", "b.cod", "-"},
    },
    {
        .name = "analizza_reversible_for_the_cells",
        .files = {a_cod, b_cod, {"x.bra", "AB\nA"}, {"y.bra", "aB"}},
        .out = "file: x.bra (4 byte)\n"
               "tabelle: a.cod -> b.cod\n"
               "invariati (da 0 a 32): 1\n"
               "convertiti: 3\n"
               "resi 0, senza punti in a.cod: 0\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: alla fine del file\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile per le celle: il byte 65 torna come 97 (2 volte)\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 2, al più 2 in una pagina; pagine con più di 25 righe: 0\n"
               "celle per riga: al più 2; righe più lunghe di 40: 0\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 40: nessuna\n"
               "esito: nessuna perdita\n"
               "\n"
               "file: y.bra (2 byte)\n"
               "tabelle: a.cod -> b.cod\n"
               "invariati (da 0 a 32): 0\n"
               "convertiti: 2\n"
               "resi 0, senza punti in a.cod: 0\n"
               "resi 0, punti assenti in b.cod: 0\n"
               "fine dei dati: alla fine del file\n"
               "byte finali 0 e 26 scartati: 0\n"
               "reversibile: sì\n"
               "pagine: 1 (divise dai salti pagina)\n"
               "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
               "celle per riga: al più 2; righe più lunghe di 40: 0\n"
               "righe vuote: 0\n"
               "prima riga più lunga di 40: nessuna\n"
               "esito: nessuna perdita\n",
        .args = {"analizza", "-d", "a.cod", "-a", "b.cod", "x.bra", "y.bra"},
    },
};

}  // namespace

using e2e::RowTest;
// The using declaration is needed because the macro pastes the suite name into identifiers, so the
// qualified e2e::RowTest could not be passed to it. Each row becomes a test of its own, and
// GoogleTest accepts from the name generator only unique, non-empty names made of ASCII letters,
// digits and underscores; keep to that when adding a row. The first argument must differ from that
// of any other instantiation of RowTest in the same program, since it is what tells the groups of
// rows apart.
INSTANTIATE_TEST_SUITE_P(Analizza, RowTest, testing::ValuesIn(analizza_rows), e2e::row_name);
