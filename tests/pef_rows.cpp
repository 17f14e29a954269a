// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows of PEF in tramuta (converti, verifica, mostra), of
// impagina, and of a Unicode braille source that holds other text.
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using e2e::absent;
using e2e::exact;
using e2e::present;

// A, B and C on the cells 1, 12 and 14; the blank is 32.
const e2e::file t_cod{"t.cod", "1 t\n65 1\n66 12\n67 14\n"};

const std::string pef_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\"><head><meta "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>application/x-pef+xml</dc:format>"
    "<dc:identifier>x</dc:identifier></meta></head>\n";

// Two sections of a duplex volume: the second starts on a front page.
const std::string duplex_pef = pef_head +
                               "<body><volume cols=\"3\" rows=\"2\" rowgap=\"0\" "
                               "duplex=\"true\"><section><page><row>\u2801\u2803</row><row>"
                               "\u2809</row></page></section><section><page><row>\u2801</row>"
                               "</page></section></volume></body></pef>\n";

// A letter in a row, on line 4, column 7.
const std::string broken_pef = pef_head +
                               "<body><volume cols=\"3\" rows=\"2\" rowgap=\"0\" "
                               "duplex=\"false\"><section><page>\n"
                               "<row>\u2801x</row></page></section></volume></body></pef>\n";

// Two volumes; the second breaks a rule in the broken one.
const std::string volume = "<volume cols=\"3\" rows=\"2\" rowgap=\"0\" duplex=\"false\">";
// The string volume is just an opening tag, so each use needs its own closing tag. The cells
// differ between the volumes so that a swap or a merge of the outputs would show: U+2801 and
// U+2803 are dots 1 and 12, which t.cod maps to A and B, and U+2809 is dots 14, which it maps to
// C. With --volumi the first file is AB, CR, LF and a form feed, 5 bytes, and the second is C with
// the same ending, 4 bytes, which gives the 9 bytes reported. The unused third cell and second row
// are not padded in the output.
const std::string two_volumes = pef_head + "<body>" + volume +
                                "<section><page><row>\u2801\u2803</row></page></section>"
                                "</volume>" +
                                volume +
                                "<section><page><row>\u2809</row></page></section></volume>"
                                "</body></pef>\n";
const std::string two_volumes_broken = pef_head + "<body>" + volume +
                                       "<section><page><row>\u2801</row></page></section>"
                                       "</volume>" +
                                       volume + "</volume></body></pef>\n";

// Designated initializers must follow the order in which the row type declares its fields, so
// .args stays last. In duplex_pef the second section must open on a front page: page 1 holds AB
// and C, page 2 is a lone form feed and A is on page 3, giving 4+3+1+1+3+1 = 13 bytes. Hence
// mostra ends three pages while verifica counts the two in the source. For impagina at width 5,
// "AAA BB" needs 6 cells and "BB CCCC" 7, so two lines are broken, and with two rows a page CCCC
// moves to page 2. A NUL in expected content needs an explicit length, as in std::string("A\0",
// 2).
const std::vector<e2e::row> pef_rows = {
    {
        .name = "converti_from_pef_one_file_per_volume",
        .files = {t_cod, {"v.pef", two_volumes}},
        .out = "v.pef -> v-cnv.txt: 9 byte da PEF, 2 volumi: v-cnv-1.txt ... v-cnv-2.txt\n",
        .files_after = {exact("v-cnv-1.txt", "AB\r\n\f"), exact("v-cnv-2.txt", "C\r\n\f"),
                        absent("v-cnv.txt")},
        .args = {"converti", "-d", "pef", "-a", "t.cod", "--volumi", "v.pef"},
    },
    {
        .name = "converti_from_pef_per_volume_a_break_writes_no_volume",
        .files = {t_cod, {"v.pef", two_volumes_broken}},
        .err = "v.pef:3:" + e2e::any_line,
        .files_after = {absent("v-cnv-1.txt"), absent("v-cnv-2.txt"), absent("v-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "pef", "-a", "t.cod", "--volumi", "v.pef"},
    },
    {
        .name = "converti_volumi_only_from_pef",
        .files = {t_cod, {"f.txt", "A"}},
        .err = "tramuta converti: --volumi vale con -d pef, e non con --uscita -\n",
        .status = 2,
        .args = {"converti", "-d", "t.cod", "-a", "t.cod", "--volumi", "f.txt"},
    },
    {
        .name = "converti_from_pef_rows_pages_and_a_duplex_blank",
        .files = {t_cod, {"x.pef", duplex_pef}},
        .out = "x.pef -> x-cnv.txt: 13 byte da PEF\n",
        .files_after = {exact("x-cnv.txt", "AB\r\nC\r\n\f\fA\r\n\f")},
        .args = {"converti", "-d", "pef", "-a", "t.cod", "x.pef"},
    },
    {
        .name = "converti_from_broken_pef_line_and_column_nothing_written",
        .files = {t_cod, {"x.pef", broken_pef}},
        .err = "x.pef:4:7: errore: il carattere U+0078 in <row> non è una cella braille\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "pef", "-a", "t.cod", "x.pef"},
    },
    {
        .name = "converti_to_pef_named_dot_pef",
        .files = {t_cod, {"f.txt", "AAA BB CCCC\r\n"}},
        .out = "f.txt -> f.pef: 588 byte in PEF\n",
        .files_after = {present("f.pef"), absent("f-cnv.txt")},
        .args = {"converti", "-d", "t.cod", "-a", "pef", "--titolo", "Prova", "f.txt"},
    },
    {
        .name = "converti_to_pef_that_does_not_fit_the_width_nothing_written",
        .files = {t_cod, {"f.txt", "AB\r\nABC\r\n"}},
        .err = "f.txt:2:3: errore: la riga è più lunga di 2 celle\n",
        .files_after = {absent("f.pef")},
        .status = 1,
        .args = {"converti", "-d", "t.cod", "-a", "pef", "--larghezza", "2", "f.txt"},
    },
    {
        .name = "converti_unicode_other_text_is_an_error_with_its_place",
        .files = {t_cod, {"u.txt", "\u2801\n\u2801a\n"}},
        .err = "u.txt:2:2: errore: un carattere che non è una cella braille né impaginazione (con "
               "--se-manca zero diventa 0)\n",
        .files_after = {absent("u-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "unicode", "-a", "t.cod", "u.txt"},
    },
    {
        .name = "converti_unicode_bytes_not_utf8_are_an_error",
        .files = {t_cod, {"v.txt", "\u2801\xff"}},
        .err = "v.txt:1:2: errore: byte che non sono UTF-8 (con --se-manca zero diventa 0)\n",
        .files_after = {absent("v-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "unicode", "-a", "t.cod", "v.txt"},
    },
    {
        .name = "converti_pef_given_as_unicode_is_named",
        .files = {t_cod, {"x.pef", duplex_pef}},
        .err = "x.pef:1:1: errore: un carattere che non è una cella braille né impaginazione (con "
               "--se-manca zero diventa 0); il file è un documento PEF: si legge con -d pef\n",
        .files_after = {absent("x-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "unicode", "-a", "t.cod", "x.pef"},
    },
    {
        .name = "converti_unicode_other_text_with_se_manca_falls_back",
        .files = {t_cod, {"u.txt", "\u2801a"}},
        .files_after = {exact("u-cnv.txt", std::string("A\0", 2))},
        // The character made 0 is a loss, as any byte made 0 is.
        .status = 1,
        .args = {"converti", "-q", "-d", "unicode", "-a", "t.cod", "--se-manca", "zero", "u.txt"},
    },
    {
        .name = "verifica_pef_holds",
        .files = {{"x.pef", duplex_pef}},
        .out = "x.pef: in regola (PEF: 1 volume, 2 sezioni, 2 pagine, 3 righe)\n",
        .args = {"verifica", "x.pef"},
    },
    {
        .name = "verifica_pef_breaks_a_rule",
        .files = {{"x.pef", broken_pef}},
        .out = "x.pef:4:7: errore: il carattere U+0078 in <row> non è una cella braille\n"
               "x.pef: 1 errore\n",
        .status = 1,
        .args = {"verifica", "x.pef"},
    },
    {
        .name = "mostra_pef_as_its_cells",
        .files = {{"x.pef", duplex_pef}},
        .out = "\u2801\u2803\n\u2809\n── fine della pagina 1 ──\n── fine della pagina 2 ──\n"
               "\u2801\n── fine della pagina 3 ──\n",
        .args = {"mostra", "-t", "pef", "--senza-legenda", "x.pef"},
    },
    // --- impagina
    {
        .name = "impagina_breaks_at_the_last_blank_and_splits_pages",
        .files = {t_cod, {"f.txt", "AAA BB CCCC\r\n"}},
        .out = "f.txt -> f-cnv.txt: 17 byte; righe spezzate 2, parole tagliate 0, pagine 1 -> 2\n"
               "I numeri di pagina scritti nel testo restano dove sono: non sono rinumerati.\n",
        .files_after = {exact("f-cnv.txt", "AAA\r\nBB\r\n\fCCCC\r\n\f")},
        .args = {"impagina", "-d", "t.cod", "-a", "t.cod", "--larghezza", "5", "--righe", "2",
                 "f.txt"},
    },
    {
        .name = "impagina_cuts_a_long_word_told_and_severo",
        .files = {t_cod, {"g.txt", "ABCABCA\r\n"}},
        .out = "g.txt -> g-cnv.txt: 14 byte; righe spezzate 0, parole tagliate 2, pagine 1 -> 1\n"
               "I numeri di pagina scritti nel testo restano dove sono: non sono rinumerati.\n",
        .err = "tramuta impagina: g.txt: avviso: una parola più lunga di 3 celle tagliata: pagina "
               "1, riga 1\n"
               "tramuta impagina: g.txt: avviso: una parola più lunga di 3 celle tagliata: pagina "
               "1, riga 1\n",
        .files_after = {exact("g-cnv.txt", "ABC\r\nABC\r\nA\r\n\f")},
        .status = 1,
        .args = {"impagina", "-d", "t.cod", "-a", "t.cod", "--larghezza", "3", "--righe", "25",
                 "--severo", "g.txt"},
    },
    {
        .name = "impagina_margin_line_feeds_no_final_form_feed",
        .files = {t_cod, {"h.txt", "AB\n\nC"}},
        .files_after = {exact("h-cnv.txt", " AB\n\n C\n")},
        .args = {"impagina", "-q", "-d", "t.cod", "-a", "t.cod", "--larghezza", "4", "--righe",
                 "25", "--margine", "1", "--solo-lf", "--senza-salto-finale", "h.txt"},
    },
    {
        .name = "impagina_a_source_page_break_always_starts_a_page",
        .files = {t_cod, {"p.txt", "A\fB\r\nC\r\nA\r\n"}},
        .files_after = {exact("p-cnv.txt", "A\r\n\fB\r\nC\r\n\fA\r\n\f")},
        .args = {"impagina", "-q", "-d", "t.cod", "-a", "t.cod", "--larghezza", "4", "--righe", "2",
                 "p.txt"},
    },
    {
        .name = "impagina_pef_to_a_table_and_unicode",
        .files = {t_cod, {"x.pef", duplex_pef}},
        .files_after = {exact("x-cnv.txt", "A\r\nB\r\n\fC\r\n\f\fA\r\n\f")},
        .args = {"impagina", "-q", "-d", "pef", "-a", "t.cod", "--larghezza", "1", "--righe", "2",
                 "x.pef"},
    },
};

}  // namespace

using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Pef, RowTest, testing::ValuesIn(pef_rows), e2e::row_name);
