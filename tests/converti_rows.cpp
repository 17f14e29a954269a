// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of tramuta converti: the built program in a fresh folder,
// its streams, exit status and the files it leaves.
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e.h"
#include "tests/tramuta_rows.h"

namespace {

using e2e::absent;
using e2e::exact;

using namespace tramuta_rows;

// n copies of s.
std::string times(std::string_view s, std::size_t n) {
  std::string r;
  // Takes the final length in one step, 3 * 600000 = 1800000 bytes for the longest source here, so
  // the appends below need not move the text as it grows. size() counts bytes, not characters,
  // which is what reserve wants.
  r.reserve(s.size() * n);
  // Appends by the view's length, not up to a null, so a piece holding a zero byte would be
  // repeated whole. With n at 0 the body does not run.
  for (std::size_t i = 0; i < n; ++i) r += s;
  // The row refused far in joins two such runs. 400000 cells are 1200000 bytes, so the letter a
  // stands at position 1200001. The second run takes another 1200000 bytes and puts the byte \xff
  // at 2400002. Both symbols would refuse the file, and the expected message names 1200001 alone,
  // so a reader that told the later one, or both, would fail the row.
  return r;
}

const std::vector<e2e::row> converti_rows = {
    {
        .name = "converti_results_on_stdout_errors_on_stderr",
        .files = {a_cod, b_cod, {"x.bra", "AB\r\nD"}, {"noext", "DDA"}},
        .input = std::nullopt,
        .out = "x.bra -> x-cnv.txt: 5 byte\nnoext -> noext-cnv.txt: 3 byte\n",
        .err = "tramuta converti: manca.brf: file non trovato\n",
        .files_after = {exact("x-cnv.txt", "!\"\r\n#"), exact("noext-cnv.txt", "##!"),
                        exact("a.cod", table_a), exact("b.cod", table_b), exact("x.bra", "AB\r\nD"),
                        exact("noext", "DDA")},
        .no_other_files = true,
        .status = 1,
        .args = {"converti", "--da", "a.cod", "--a", "b.cod", "x.bra", "manca.brf", "noext"},
    },
    {
        .name = "converti_notes_under_dettagli",
        .files = {a_cod, b_cod, {"x.bra", "xA"}},
        .out = "x.bra -> x-cnv.txt: 2 byte, 1 reso 0 (1 senza punti in a.cod)\n",
        .err = "tramuta converti: x.bra: nota: il byte 120 non ha punti in a.cod: 1 byte diventa "
               "0\n",
        .status = 1,  // a loss
        .args = {"converti", "-v", "-d", "a.cod", "-a", "b.cod", "x.bra"},
    },
    {
        // The host resolves x-cnv.txt to the existing X-CNV.TXT: that is the
        // name written, and the one told.
        .name = "converti_tells_the_name_written",
        .files = {a_cod, b_cod, {"x.bra", "A"}, {"X-CNV.TXT", "vecchio"}},
        .out = "x.bra -> X-CNV.TXT: 1 byte\n",
        .files_after = {exact("X-CNV.TXT", "!"), absent("x-cnv.txt")},
        .posix_only = true,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "x.bra"},
    },
    {
        .name = "converti_outputs_differing_only_in_case",
        .files = {a_cod, b_cod, {"x.bra", "A"}, {"X.brf", "B"}},
        .out = "x.bra -> x-cnv.txt: 1 byte\n",
        .err = "tramuta converti: X.brf: ha lo stesso file di uscita di x.bra\n",
        .files_after = {exact("x-cnv.txt", "!"), exact("a.cod", table_a), exact("b.cod", table_b),
                        exact("x.bra", "A"), exact("X.brf", "B")},
        .no_other_files = true,
        .status = 1,
        .args = {"converti", "--lavori", "1", "-d", "a.cod", "-a", "b.cod", "x.bra", "X.brf"},
    },
    {
        .name = "converti_into_a_folder",
        .files = {a_cod, b_cod, {"x.bra", "BAD"}, {"uscita/", ""}},
        .out = "x.bra -> uscita/x-cnv.txt: 3 byte\n",
        .files_after = {exact("uscita/x-cnv.txt", "\"!#"), absent("x-cnv.txt")},
        .args = {"converti", "--da", "a.cod", "--a", "b.cod", "--cartella", "uscita", "x.bra"},
    },
    {
        .name = "converti_irregular_table",
        .files = {a_cod, {"c.cod", "1 c\n33\n"}, {"x.bra", "A"}},
        .err = "tramuta converti: c.cod: formato irregolare alla riga 2\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 2,
        .args = {"converti", "--da", "a.cod", "--a", "c.cod", "x.bra"},
    },
    {
        .name = "converti_longest_name",
        .files = {a_cod, b_cod, {std::string(116, 'n') + ".bra", "B"}},
        .out = std::string(116, 'n') + ".bra -> " + std::string(116, 'n') + "-cnv.txt: 1 byte\n",
        .files_after = {exact(std::string(116, 'n') + "-cnv.txt", "\"")},
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", std::string(116, 'n') + ".bra"},
    },
    {
        .name = "converti_output_named_by_o",
        .files = {a_cod, b_cod, {"x.bra", "AB"}},
        .out = "x.bra -> fuori.dat: 2 byte\n",
        .files_after = {exact("fuori.dat", "!\""), absent("x-cnv.txt")},
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "-o", "fuori.dat", "x.bra"},
    },
    {
        .name = "converti_pipe",
        .files = {a_cod, b_cod},
        .input = "AB D\n",
        .out = "!\" #\n",
        .files_after = {exact("a.cod", table_a), exact("b.cod", table_b)},
        .no_other_files = true,
        .posix_only = true,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "-", "-o", "-"},
    },
    {
        .name = "converti_to_unicode",
        .files = {a_cod, {"x.bra", "AB D\r\nx"}},
        .out = "x.bra -> x-cnv.txt: 13 byte in UTF-8 (Braille Unicode), 1 reso 0 (1 senza punti "
               "in a.cod)\n",
        .files_after = {exact("x-cnv.txt", std::string("\u2801\u2803 \u2819\r\n\0", 13))},
        .status = 1,  // a loss
        .args = {"converti", "-d", "a.cod", "-a", "unicode", "x.bra"},
    },
    {
        .name = "converti_from_unicode",
        .files = {b_cod, {"x.txt", "\u2801\u2803 \u2819\u2809\u2800\n"}},
        .out = "x.txt -> x-cnv.txt: 7 byte da UTF-8 (Braille Unicode), 1 reso 0 (1 con punti "
               "assenti in b.cod)\n",
        .err = "tramuta converti: x.txt: avviso: la cella \u2809 (punti 14) senza corrispondenza "
               "in b.cod: 1 byte diventa 0\n",
        .files_after = {exact("x-cnv.txt", std::string("!\" #\0 \n", 7))},
        .status = 1,  // a loss
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "x.txt"},
    },
    {
        .name = "converti_from_unicode_what_is_not_braille",
        .files = {b_cod, {"x.txt", "\u2801a\xff\xe2\xa0\n"}},
        .out = "x.txt -> x-cnv.txt: 5 byte da UTF-8 (Braille Unicode), 3 resi spazio (3 non "
               "braille o non UTF-8)\n",
        .err = "tramuta converti: x.txt: avviso: un carattere che non è braille: 1 byte diventa "
               "spazio\n"
               "tramuta converti: x.txt: avviso: byte che non sono UTF-8: 2 byte diventano "
               "spazio\n",
        .files_after = {exact("x-cnv.txt", "!   \n")},
        .status = 1,  // a loss
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "--se-manca", "spazio", "x.txt"},
    },
    {
        // The block reader's rules hold for a Unicode source too: a byte 26
        // ends the data.
        .name = "converti_from_unicode_ends_at_26",
        .files = {b_cod, {"x.txt", "\u2801\x1a\u2803"}},
        .out = "x.txt -> x-cnv.txt: 1 byte da UTF-8 (Braille Unicode), i dati finiscono al byte 26 "
               "alla posizione 4: 4 byte restano fuori\n",
        .files_after = {exact("x-cnv.txt", "!")},
        .status = 1,  // a loss
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "x.txt"},
    },
    {
        // A source of several MiB is read in parts: the byte 26 far in ends
        // the data all the same, and what follows it is told.
        .name = "converti_from_unicode_ends_at_26_far_in",
        .files = {b_cod, {"x.txt", times("\u2801", 600000) + "\x1a\u2803\u2803"}},
        .out = "x.txt -> x-cnv.txt: 600000 byte da UTF-8 (Braille Unicode), i dati finiscono al "
               "byte 26 alla posizione 1800001: 7 byte restano fuori\n",
        .files_after = {exact("x-cnv.txt", std::string(600000, '!'))},
        .status = 1,  // a loss
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "x.txt"},
    },
    {
        // Of two symbols that refuse a source read in parts, the first.
        .name = "converti_from_unicode_refused_far_in_by_the_first",
        .files = {b_cod,
                  {"x.txt", times("\u2801", 400000) + "a" + times("\u2801", 400000) + "\xff"}},
        .err = "tramuta converti: x.txt: rifiutato (--se-manca errore): alla posizione 1200001 "
               "un carattere che non è braille\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "--se-manca", "errore", "x.txt"},
    },
    {
        .name = "converti_unicode_to_unicode_checks_a_file",
        .files = {{"buono.txt", "\u2801\u28ff\r\n\f"}, {"cattivo.txt", "\u2801 a\u2803"}},
        .out = "buono.txt -> buono-cnv.txt: 9 byte in UTF-8 (Braille Unicode)\n",
        .err = "tramuta converti: cattivo.txt: rifiutato (--se-manca errore): alla posizione 5 "
               "un carattere che non è braille\n",
        .files_after = {exact("buono-cnv.txt", "\u2801\u28ff\r\n\f"), absent("cattivo-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "unicode", "-a", "unicode", "--se-manca", "errore", "buono.txt",
                 "cattivo.txt"},
    },
    {
        .name = "converti_from_unicode_togli_78_and_what_is_not_braille",
        .files = {b_cod, {"x.txt", "\u2841a\u2809"}},
        .out = "x.txt -> x-cnv.txt: 3 byte da UTF-8 (Braille Unicode), 3 al ripiego (1 non "
               "braille o non UTF-8, 2 con punti assenti in b.cod): 1 senza i punti 7 e 8, 2 "
               "resi 0\n",
        .err = "tramuta converti: x.txt: avviso: la cella \u2809 (punti 14) senza corrispondenza "
               "in b.cod: 1 byte diventa 0\n"
               "tramuta converti: x.txt: avviso: la cella \u2841 (punti 17) senza corrispondenza "
               "in b.cod: 1 byte perde i punti 7 e 8\n"
               "tramuta converti: x.txt: avviso: un carattere che non è braille: 1 byte diventa "
               "0\n",
        .files_after = {exact("x-cnv.txt", std::string("!\0\0", 3))},
        .status = 1,  // a loss
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "--se-manca", "togli-78", "x.txt"},
    },
    {
        .name = "converti_unicode_is_the_exact_name",
        .files = {a_cod, {"x.bra", "A"}},
        .err = "tramuta converti: Unicode: file non trovato\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 2,
        .args = {"converti", "-d", "a.cod", "-a", "Unicode", "x.bra"},
    },
    {
        .name = "converti_se_manca_togli_78",
        .files = {{"c.cod", "3 c\n65 17\n66 178\n67 78\n"}, b_cod, {"x.bra", "ABC"}},
        .out = "x.bra -> x-cnv.txt: 3 byte, 3 al ripiego (3 con punti assenti in b.cod): 2 senza "
               "i punti 7 e 8, 1 reso 0\n",
        .err = "tramuta converti: x.bra: avviso: punti 17 del byte 65 di c.cod senza "
               "corrispondenza in b.cod: 1 byte perde i punti 7 e 8\n"
               "tramuta converti: x.bra: avviso: punti 178 del byte 66 di c.cod senza "
               "corrispondenza in b.cod: 1 byte perde i punti 7 e 8\n"
               "tramuta converti: x.bra: avviso: punti 78 del byte 67 di c.cod senza "
               "corrispondenza in b.cod: 1 byte diventa 0\n",
        .files_after = {exact("x-cnv.txt", std::string("!!\0", 3))},
        .status = 1,  // a loss
        .args = {"converti", "-d", "c.cod", "-a", "b.cod", "--se-manca", "togli-78", "x.bra"},
    },
    {
        .name = "converti_se_manca_errore_refuses_and_keeps_the_former_output",
        .files = {a_cod, b_cod, {"x.bra", "AAC"}, {"x-cnv.txt", "vecchio"}, {"y.bra", "AB"}},
        .out = "y.bra -> y-cnv.txt: 2 byte\n",
        .err = "tramuta converti: x.bra: rifiutato (--se-manca errore): alla posizione 3 punti 14 "
               "del byte 67 di a.cod senza corrispondenza in b.cod\n",
        .files_after = {exact("x-cnv.txt", "vecchio"), exact("y-cnv.txt", "!\"")},
        .status = 1,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "--se-manca", "errore", "x.bra",
                 "y.bra"},
    },
    {
        .name = "converti_se_manca_unknown_word",
        .files = {a_cod, b_cod, {"x.bra", "A"}},
        .err = "tramuta converti: valore non valido: --se-manca nulla: vale zero, togli-78, "
               "spazio o errore\n"
               "per l'aiuto: tramuta converti --help\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 2,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "--se-manca", "nulla", "x.bra"},
    },
};

}  // namespace

using e2e::RowTest;
// Makes one RowTest per row, run by the TEST_P body in tests/e2e.cpp and named like
// Converti/RowTest.Run/converti_pipe. The last part comes from row_name, so each name in the table
// must be unique and hold just letters, digits and underscores, or googletest stops at
// registration. ValuesIn is evaluated when InitGoogleTest registers the tests, after the table
// above has been built. There is no PacedRowTest for these rows: the one that gives input reads it
// as a pipe, not as replies to prompts, so it gets its input whole.
INSTANTIATE_TEST_SUITE_P(Converti, RowTest, testing::ValuesIn(converti_rows), e2e::row_name);
