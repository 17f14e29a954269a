// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta indovina: the ranking of the tables as the
// built program writes it.
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

const std::vector<e2e::row> indovina_rows = {
    {
        .name = "indovina_sample_in_braille_ascii",
        .files = {{"brf.cod", e2e::source_file("examples/brf.cod")},
                  {"francese.cod", e2e::source_file("examples/francese.cod")},
                  {"italiano.cod", e2e::source_file("examples/italiano.cod")},
                  {"tedesco.cod", e2e::source_file("examples/tedesco.cod")},
                  {"dante.brf", e2e::source_file("examples/dante.brf")}},
        .out = "brf.cod: punteggio 96, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "italiano.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "tedesco.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte, "
               "stesse celle di italiano.cod per il 100,0 % dei byte\n"
               "francese.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "unicode: punteggio 0, byte con una cella 22,7 %, persi convertendo 266 byte\n"
               "Sulla carta, il file letto in brf.cod:\n"
               "  pagine: 1 (divise dai salti pagina)\n"
               "  righe: 11, al più 11 in una pagina; pagine con più di 25 righe: 0\n"
               "  celle per riga: al più 39; righe più lunghe di 40: 0\n"
               "  righe vuote: 2\n"
               "  prima riga più lunga di 40: nessuna\n",

        .args = {"indovina", "dante.brf"},
    },
    {
        .name = "indovina_binary_file_fits_no_table",
        .files = {{"t/brf.cod", e2e::source_file("examples/brf.cod")},
                  {"t/italiano.cod", e2e::source_file("examples/italiano.cod")},
                  {"dante.brf", e2e::source_file("examples/dante.brf")},
                  {"bin.bra",
                   [] {
                     // A std::string is needed here, not a C string: the sequence reaches the
                     // value 0 at i = 239, and a null-terminated text would end there instead of
                     // after 3000 bytes.
                     std::string b;
                     // The step 151 is odd, so it shares no factor with 256 and any 256 rounds in
                     // a row give every byte value exactly once, in a scattered order: 7, 158, 53,
                     // 204 and so on. Over 3000 rounds (11 times 256, plus 184) each value comes
                     // 11 or 12 times, which resembles no text. The bytes are the same on every
                     // run, and the percentages and losses expected for bin.bra rest on them: a
                     // change of step, offset or length means working those figures out again.
                     for (int i = 0; i < 3000; ++i) b += static_cast<char>((i * 151 + 7) % 256);
                     return b;
                   }()}},
        .out = "==> bin.bra <==\n"
               "t/brf.cod: punteggio 0, byte con una cella 48,9 %, persi convertendo 117 byte\n"
               "unicode: punteggio 0, byte con una cella 13,2 %, persi convertendo 190 byte\n"
               "t/italiano.cod: punteggio 0, byte con una cella 86,5 %, persi convertendo 31 "
               "byte\n" +
               e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line +
               e2e::any_line +
               "==> dante.brf <==\n"
               "t/brf.cod: punteggio 96, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "t/italiano.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 "
               "byte\n"
               "unicode: punteggio 0, byte con una cella 22,7 %, persi convertendo 266 byte\n" +
               e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line +
               e2e::any_line,
        .err = "tramuta indovina: bin.bra: avviso: nessuna tabella dà celle che sembrino testo "
               "Braille\n",
        .status = 1,
        .args = {"indovina", "--tabelle", "t", "bin.bra", "dante.brf"},
    },
    {
        .name = "indovina_empty_file",
        .files = {{"brf.cod", e2e::source_file("examples/brf.cod")}, {"vuoto.bra", ""}},
        .out = "brf.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "Sulla carta, il file letto in brf.cod:\n"
               "  pagine: 0 (divise dai salti pagina)\n"
               "  righe: 0, al più 0 in una pagina; pagine con più di 25 righe: 0\n"
               "  celle per riga: al più 0; righe più lunghe di 40: 0\n"
               "  righe vuote: 0\n"
               "  prima riga più lunga di 40: nessuna\n",
        .err = "tramuta indovina: vuoto.bra: avviso: il file è vuoto: nessuna tabella si "
               "riconosce\n",
        .status = 1,
        .args = {"indovina", "vuoto.bra", "brf.cod"},
    },
    {
        .name = "indovina_severo_line_over_the_width",
        .files = {{"a.cod", table_a}, {"x.bra", "ABD\nABDDAB\n"}},
        .out = e2e::any_line + e2e::any_line +
               "Sulla carta, il file letto in a.cod:\n"
               "  pagine: 1 (divise dai salti pagina)\n"
               "  righe: 2, al più 2 in una pagina; pagine con più di 25 righe: 0\n"
               "  celle per riga: al più 6; righe più lunghe di 4: 1\n"
               "  righe vuote: 0\n"
               "  prima riga più lunga di 4: pagina 1, riga 2, oltre il margine dal byte 9\n",
        .err = "tramuta indovina: x.bra: avviso: il file non sta sulla carta: 1 righe più lunghe "
               "di 4, 0 pagine con più di 25 righe\n",
        .status = 1,
        .args = {"indovina", "--severo", "--larghezza", "4", "x.bra"},
    },
    {
        .name = "indovina_no_table_loads",
        .files = {{"x.bra", "AB"}, {"c.cod", "1 c\n\n"}},
        .err = "tramuta indovina: c.cod: avviso: formato irregolare alla riga 2: la tabella resta "
               "fuori\n"
               "tramuta indovina: nessuna tabella dei codici da confrontare\n",
        .status = 2,
        .args = {"indovina", "x.bra", "c.cod"},
    },
    {
        .name = "indovina_empty_folder_leaves_unicode",
        .files = {{"x.bra", "AB"}, {"vuota/", ""}},
        .out = "unicode: punteggio 0, byte con una cella 0,0 %, persi convertendo 2 byte\n" +
               e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line +
               e2e::any_line,
        .err =
            "tramuta indovina: avviso: nessuna tabella dei codici (file .cod) trovata in: vuota; "
            "si confronta solo unicode\n"
            "tramuta indovina: x.bra: avviso: nessuna tabella dà celle che sembrino testo "
            "Braille\n",
        .status = 1,
        .args = {"indovina", "--tabelle", "vuota", "x.bra"},
    },
    {
        .name = "indovina_missing_file",
        .files = {{"a.cod", table_a}},
        .err = "tramuta indovina: manca.bra: file non trovato\n",
        .status = 2,
        .args = {"indovina", "manca.bra"},
    },
    {
        // Two tables that differ only in the cells of x and q, and a file that
        // uses both in the same places as often.
        .name = "indovina_best_cannot_be_told_apart",
        .files = {{"a.cod", letters_table(false)},
                  {"b.cod", letters_table(true)},
                  {"f.bra",
                   [] {
                     // None of these words holds an x or a q, the two letters whose cells differ
                     // between the tables. The words therefore read the same in a.cod and b.cod,
                     // and the whole difference comes from the pairs added in the loop. A new word
                     // must keep to this.
                     const char* words[] = {"the",  "old", "man",  "and", "a",     "dog",
                                            "went", "to",  "town", "in",  "spring"};
                     std::string t;
                     // The length is tested before a round, not within it, so the text ends with a
                     // whole word and may run a few bytes past 3000.
                     for (int i = 0; t.size() < 3000; ++i) {
                       // The divisor must equal the number of words: a smaller one would leave the
                       // last words out, a larger one would read past the array. The std::string
                       // is there because two C strings cannot be joined with +.
                       t += std::string(words[i % 11]) + " ";
                       // After every third word comes one x and one q, both behind "za", so
                       // neither table gains from how often or where its letter stands. The text
                       // begins "the old man zax zaq and a dog zax zaq". Adding only one of the
                       // two words would give the ranking something to tell the tables apart by,
                       // and the expected warning could go.
                       if (i % 3 == 2) t += "zax zaq ";
                       // Breaks the line after ten words of the list, not counting the added
                       // pairs: the first break follows "in", at i = 9. That line is 62 characters
                       // long, over the default width of 40, yet the row expects no warning about
                       // the paper, since its arguments do not include --severo.
                       if (i % 10 == 9) t += "\n";
                     }
                     return t;
                   }()}},
        .out = e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line +
               e2e::any_line + e2e::any_line + e2e::any_line,
        .err = "tramuta indovina: f.bra: avviso: a.cod e b.cod non si distinguono da ciò che il "
               "file contiene: leggono diversamente alcuni byte, ma ogni lettura sembra testo "
               "Braille\n",
        .status = 1,
        .args = {"indovina", "f.bra", "a.cod", "b.cod"},
    },
    {
        .name = "indovina_unicode_braille_text",
        .files = {{"brf.cod", e2e::source_file("examples/brf.cod")},
                  {"u.txt", e2e::source_file("tests/data/dante-brf-unicode.txt")}},
        .out = "unicode: punteggio 96, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "brf.cod: punteggio 0, byte con una cella 8,9 %, persi convertendo 798 byte\n"
               "Sulla carta, il file letto in unicode:\n"
               "  pagine: 1 (divise dai salti pagina)\n"
               "  righe: 11, al più 11 in una pagina; pagine con più di 25 righe: 0\n"
               "  celle per riga: al più 39; righe più lunghe di 40: 0\n"
               "  righe vuote: 2\n"
               "  prima riga più lunga di 40: nessuna\n",
        .args = {"indovina", "u.txt"},
    },
    {
        .name = "indovina_from_standard_input",
        .files = {{"t/brf.cod", e2e::source_file("examples/brf.cod")}},
        .input = "ABC\n",
        .out = "t/brf.cod: punteggio 74, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "Sulla carta, il file letto in t/brf.cod:\n"
               "  pagine: 1 (divise dai salti pagina)\n"
               "  righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
               "  celle per riga: al più 3; righe più lunghe di 40: 0\n"
               "  righe vuote: 0\n"
               "  prima riga più lunga di 40: nessuna\n",
        .args = {"indovina", "-", "t/brf.cod"},
    },
};

}  // namespace

using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Indovina, RowTest, testing::ValuesIn(indovina_rows), e2e::row_name);
