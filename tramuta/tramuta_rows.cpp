// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end rows for the built tramuta: its command line, standard output
// and error, exit status and the files it leaves, run in a fresh folder.
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using e2e::absent;
using e2e::exact;

// In a.cod the bytes 65 and 97 share the cell 1, and 67 has the cell 14 that
// b.cod lacks; 120 has no cell in a.cod.
const std::string table_a = "1 'alfa'\r\n65 1\r\n66 12\r\n67 14\r\n68 145\r\n97 1\r\n";
// Cells 1, 12 and 145 sit here on the bytes 33, 34 and 35, so a conversion from a.cod writes A as
// !, B as a double quote and D as #. The expected outputs follow from this: "DDA" gives "##!", and
// a CR LF or a blank in the source stays as it is, since bytes 0 to 32 pass unchanged. C has a
// cell that finds no byte here and x has no cell at all, so "ACxC" comes out as ! and three zero
// bytes. Giving cell 14 a line here would take away the loss that several rows count on.
const std::string table_b = "2 beta\n33 1\n34 12\n35 145\n";
// The name is the one the file gets in the folder of the run, and it comes back in .args and in
// messages such as "senza punti in a.cod". Used for the way back, cell 1 has two bytes and the
// later line wins, so both A of "AB\nA" return as 97: reversible for the cells only, while "aB"
// returns byte for byte. Towards unicode each cell takes three bytes in UTF-8: "AB D\r\nx" makes 3
// + 3 + 1 + 3 + 2 + 1 = 13 bytes, the last being the zero of x.
const e2e::file a_cod{"a.cod", table_a};
// The rows that list this file convert into it, from a.cod, from a small c.cod or from unicode.
// Because it has no cell with dot 7 or 8, it also serves the togli-78 rows: 17 and 178 lose those
// dots and both end as cell 1, written !, while 78 has nothing left and becomes 0, so "ABC" of
// that c.cod gives "!!" and a zero. The tables and these pairs must stay above the vector of rows:
// objects of one source file are initialised from top to bottom, and a row built earlier would
// read strings that do not exist yet.
const e2e::file b_cod{"b.cod", table_b};

// A table of the 26 small letters with their usual cells; swapped: x and q
// on each other's cells.
std::string letters_table(bool swapped) {
  // The position in the array is the letter's distance from a, so the order of the entries carries
  // the meaning: index 0 is a, 16 is q (12345), 23 is x (1346) and 25 is z. A missing or moved
  // entry would shift every letter after it without any error from the compiler. The 26 strings
  // all differ, so no two letters share a cell, and their digits rise from left to right, the form
  // that verifica expects (it warns of 653 written for 356).
  const char* dots[] = {"1",   "12",   "14",  "145",  "15",   "124",  "1245",  "125",   "24",
                        "245", "13",   "123", "134",  "1345", "135",  "1234",  "12345", "1235",
                        "234", "2345", "136", "1236", "2456", "1346", "13456", "1356"};
  std::string t = "1 lettere\n";
  // The counter is an int that runs over the codes 97 to 122, because the table wants the byte as
  // a decimal number and not as a character. This relies on the small letters having consecutive
  // codes, as in ASCII. Capitals, digits and punctuation get no line and so have no cell in these
  // tables: a text meant to fit them must keep to small letters, blanks and line ends.
  for (int c = 'a'; c <= 'z'; ++c) {
    // Two letters are kept apart here: c is the byte that the line is about, from is the letter
    // whose dots it takes. They are the same except for the two exchanged letters, so with swapped
    // false the whole table is the plain alphabet.
    int from = c;
    // Both directions are needed. If only x took the dots of q, the two letters would share cell
    // 12345 and no byte would have 1346, so the tables would differ in which cells they hold and
    // not just in who holds them. The change goes to from and leaves c alone, since c also drives
    // the loop: setting c to x at q would skip the letters r to x.
    if (swapped && (c == 'x' || c == 'q')) from = c == 'x' ? 'q' : 'x';
    // For a this writes "97 1". In the swapped table q gives "113 1346", from index 23, and x
    // gives "120 12345", from index 16. The subtraction stays within 0 to 25 because from is
    // always a small letter. Each line ends with a bare LF, as in table_b.
    t += std::to_string(c) + " " + dots[from - 'a'] + "\n";
  }
  // The result has 27 lines, the header and one for each letter. The plain and the swapped table
  // differ in two of them, those of the bytes 113 and 120, and use the same 26 cells. The row that
  // calls this stores the two under the names a.cod and b.cod, which there have nothing to do with
  // the constants a_cod and b_cod above.
  return t;
}

// Each element is one run: .files is what the folder holds before it, .args the command line after
// the program's name, the rest what must come out. Designated initialisers have to follow the
// declaration order of the struct, so a new row keeps this one: name, files, input, out, err,
// files_after, no_other_files, status, posix_only, args. Content with zero bytes is built with its
// length, as std::string("!!\0", 3), because a bare literal would end at the first zero. The input
// "aB\x1a" "B" is in two pieces because B is a hex digit and would be read as part of the escape.
const std::vector<e2e::row> tramuta_rows = {
    // --- streams and messages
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
        .name = "converti_zeros_told_for_the_files_that_hold_them",
        .files = {a_cod, b_cod, {"x.bra", "ACxC"}, {"y.bra", "AB"}},
        .out = "x.bra -> x-cnv.txt: 4 byte, 3 resi 0 (1 senza punti in a.cod, 2 con punti "
               "assenti in b.cod)\n"
               "y.bra -> y-cnv.txt: 2 byte\n",
        .err = "tramuta converti: x.bra: avviso: punti 14 del byte 67 di a.cod senza "
               "corrispondenza in b.cod: 2 byte diventano 0\n",
        .files_after = {exact("x-cnv.txt", std::string("!\0\0\0", 4)), exact("y-cnv.txt", "!\"")},
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "x.bra", "y.bra"},
    },
    {
        .name = "converti_notes_under_dettagli",
        .files = {a_cod, b_cod, {"x.bra", "xA"}},
        .out = "x.bra -> x-cnv.txt: 2 byte, 1 reso 0 (1 senza punti in a.cod)\n",
        .err = "tramuta converti: x.bra: nota: il byte 120 non ha punti in a.cod: 1 byte diventa "
               "0\n",
        .args = {"converti", "-v", "-d", "a.cod", "-a", "b.cod", "x.bra"},
    },
    {
        .name = "converti_silenzioso_only_errors",
        .files = {a_cod, b_cod, {"x.bra", "C"}},
        .err = "tramuta converti: y.bra: file non trovato\n",
        .files_after = {exact("x-cnv.txt", std::string(1, '\0'))},
        .status = 1,
        .args = {"converti", "-q", "-d", "a.cod", "-a", "b.cod", "x.bra", "y"},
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
        .name = "converti_name_one_longer_refused",
        .files = {a_cod, b_cod, {std::string(117, 'n') + ".bra", "B"}},
        .err = "tramuta converti: " + std::string(117, 'n') +
               ".bra: nome del file troppo lungo (più di 120 caratteri)\n",
        .files_after = {absent(std::string(117, 'n') + "-cnv.txt")},
        .status = 1,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", std::string(117, 'n') + ".bra"},
    },
    // --- options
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
        .name = "converti_stdin_needs_o",
        .files = {a_cod, b_cod},
        .input = "AB",
        .err = "tramuta converti: il file - (lo standard input) vuole --uscita\n",
        .status = 2,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "-"},
    },
    {
        .name = "converti_o_for_one_file_only",
        .files = {a_cod, b_cod, {"x.bra", "A"}, {"y.bra", "B"}},
        .err = "tramuta converti: --uscita vale per un solo file, non per 2\n",
        .files_after = {absent("f.dat")},
        .status = 2,
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "-o", "f.dat", "x.bra", "y.bra"},
    },
    {
        .name = "version",
        .out = "tramuta 1.0\n",
        .args = {"--version"},
    },
    {
        .name = "version_short",
        .out = "tramuta 1.0\n",
        .args = {"-V"},
    },
    {
        .name = "short_option_without_value",
        .err = "tramuta converti: --da: manca il valore\nper l'aiuto: tramuta converti --help\n",
        .status = 2,
        .args = {"converti", "-d"},
    },
    {
        .name = "option_given_twice",
        .err = "tramuta converti: --da: opzione data più di una volta\n"
               "per l'aiuto: tramuta converti --help\n",
        .status = 2,
        .args = {"converti", "--da", "a.cod", "--da", "b.cod", "--a", "c.cod", "x"},
    },
    {
        .name = "unknown_option",
        .err = "tramuta verifica: opzione sconosciuta: --lento\n"
               "per l'aiuto: tramuta verifica --help\n",
        .status = 2,
        .args = {"verifica", "--lento", "t.cod"},
    },
    {
        .name = "unknown_subcommand",
        .err = "tramuta: sottocomando sconosciuto: cambia\nper l'aiuto: tramuta --help\n",
        .status = 2,
        .args = {"cambia"},
    },
    {
        .name = "help_of_an_unknown_subcommand",
        .err =
            "tramuta aiuto: sottocomando sconosciuto: cambia\n"
            "i sottocomandi: converti, verifica, analizza, mostra, indovina, importa, esporta o tabelle\n",
        .status = 2,
        .args = {"help", "cambia"},
    },
    // --- unicode and --se-manca
    {
        .name = "converti_to_unicode",
        .files = {a_cod, {"x.bra", "AB D\r\nx"}},
        .out = "x.bra -> x-cnv.txt: 13 byte in UTF-8 (Braille Unicode), 1 reso 0 (1 senza punti "
               "in a.cod)\n",
        .files_after = {exact("x-cnv.txt", std::string("\u2801\u2803 \u2819\r\n\0", 13))},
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
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "--se-manca", "spazio", "x.txt"},
    },
    {
        // The block reader's rules hold for a Unicode source too: a byte 26
        // ends the data.
        .name = "converti_from_unicode_ends_at_26",
        .files = {b_cod, {"x.txt", "\u2801\x1a\u2803"}},
        .out = "x.txt -> x-cnv.txt: 1 byte da UTF-8 (Braille Unicode)\n",
        .files_after = {exact("x-cnv.txt", "!")},
        .args = {"converti", "-d", "unicode", "-a", "b.cod", "x.txt"},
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
        .name = "mostra_unicode",
        .files = {{"x.txt", "\u2801 \u2800a\r\n\u28ff\f"}},
        .out = "\u2801\u2800\u2800\u25a1\n"
               "\u28ff\n"
               "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
               "\n"
               "legenda:\n"
               "  \u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un "
               "bit per punto)\n"
               "  \u25a1 senza cella in unicode: caratteri non braille (1 volta)\n",
        .args = {"mostra", "-t", "unicode", "x.txt"},
    },
    {
        .name = "mostra_unicode_has_no_bytes_to_show_beside",
        .files = {{"x.txt", "\u2801"}},
        .err = "tramuta mostra: --affianca non vale con la tabella unicode: non ci sono byte da "
               "mostrare\n",
        .status = 2,
        .args = {"mostra", "-t", "unicode", "--affianca", "x.txt"},
    },
    // --- verifica
    {
        .name = "verifica_duplicate_under_severo",
        .files = {{"t.cod", "1 t\n65 1\n65 2\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"t\"\n"
               "t.cod:3: errore: il byte 65 è già alla riga 2: vale l'ultima (punti 2 invece di "
               "1)\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 1 errore\n",
        .status = 1,
        .args = {"verifica", "--severo", "t.cod"},
    },
    {
        .name = "verifica_checks_of_the_dots_and_the_header",
        .files = {{"t.cod", "65 235\n41 19\n42 653\n43 1123\n44 1 2\n"}},
        .out = "t.cod: intestazione: numero 65, titolo \"235\"\n"
               "t.cod:1: avviso: la riga 1 sembra una riga di codici (byte 65, punti 235), non "
               "un'intestazione: viene saltata e il byte 65 resta senza punti\n"
               "t.cod:2: avviso: punti 19 del byte 41: la cifra 9 non è un punto (da 1 a 8)\n"
               "t.cod:3: avviso: punti 653 del byte 42: cifre non in ordine crescente (una "
               "tabella che scrive 356 non ha la stessa cella)\n"
               "t.cod:4: avviso: punti 1123 del byte 43: il punto 1 è ripetuto\n"
               "t.cod:5: avviso: 3 numeri sulla riga: il byte 44 prende l'ultimo come punti (2)\n"
               "t.cod: 4 byte con il loro codice dei punti\n"
               "t.cod: 5 avvisi\n",
        .args = {"verifica", "t.cod"},
    },
    {
        .name = "verifica_line_cut_only_by_its_cr",
        .files = {{"t.cod", "1 x\r\n65 1" + std::string(75, ' ') + "\r\n66 2\r\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: avviso: 79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come "
               "riga 3 (con il solo LF la riga non sarebbe tagliata)\n"
               "t.cod:3: errore: formato irregolare: nessun numero\n"
               "t.cod: 1 errore, 1 avviso\n",
        .status = 1,
        .args = {"verifica", "t.cod"},
    },
    {
        .name = "verifica_cell_of_two_bytes_is_a_note",
        .files = {{"t.cod", "1 t\n65 1\n97 1\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"t\"\n"
               "t.cod:3: nota: i byte 65 (riga 2), 97 (riga 3) hanno gli stessi punti 1: una "
               "conversione verso questa tabella scrive 97\n"
               "t.cod: 2 byte con il loro codice dei punti\n"
               "t.cod: in regola, 1 nota\n",
        .args = {"verifica", "--severo", "t.cod"},
    },
    {
        .name = "verifica_missing_table_status_2",
        .files = {{"t.cod", "1 t\n65 1\n"}},
        .out = "t.cod: intestazione: numero 1, titolo \"t\"\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .err = "tramuta verifica: manca.cod: file non trovato\n",
        .status = 2,
        .args = {"verifica", "manca.cod", "t.cod"},
    },
    // --- analizza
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
        .input = "aB\x1a" "B",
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
    // --- mostra
    {
        .name = "mostra_utf8",
        .files = {a_cod, {"x.bra", "AB D\n"}},
        .out = "\u2801\u2803\u2800\u2819\n"
               "\n"
               "legenda:\n"
               "  \u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un "
               "bit per punto)\n"
               "  \u25a1 byte senza cella in a.cod: nessuno\n",
        .args = {"mostra", "--tabella", "a.cod", "x.bra"},
    },
    {
        .name = "mostra_several_files_layout_no_legend",
        .files = {a_cod, {"x.bra", std::string("A\tB\0D\x0c", 6)}, {"y.bra", "BA"}},
        .out = "==> x.bra <==\n"
               "\u2801       \u2803 \u2819\n"
               "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
               "\n"
               "==> y.bra <==\n"
               "\u2803\u2801\n",
        .args = {"mostra", "-t", "a.cod", "--senza-legenda", "x.bra", "y.bra"},
    },
    {
        .name = "mostra_special_file",
        .files = {a_cod},
        .err = "tramuta mostra: /dev/zero: non è un file regolare\n",
        .status = 2,
        .posix_only = true,
        .args = {"mostra", "-t", "a.cod", "/dev/zero"},
    },
    {
        .name = "verifica_special_file",
        .err = "tramuta verifica: /dev/zero: non è un file regolare\n",
        .status = 2,
        .posix_only = true,
        .args = {"verifica", "/dev/zero"},
    },
    // --- indovina
    {
        .name = "indovina_sample_in_braille_ascii",
        .files = {{"brf.cod", e2e::source_file("examples/brf.cod")},
                  {"francese.cod", e2e::source_file("examples/francese.cod")},
                  {"italiano.cod", e2e::source_file("examples/italiano.cod")},
                  {"tedesco.cod", e2e::source_file("examples/tedesco.cod")},
                  {"dante.brf", e2e::source_file("examples/dante.brf")}},
        .out = "brf.cod: punteggio 96, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "francese.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "italiano.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "tedesco.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte, "
               "stesse celle di italiano.cod per il 100,0 % dei byte\n"
               "unicode: punteggio 0, byte con una cella 22,7 %, persi convertendo 266 byte\n"
               "brf.cod: pagine: 1 (divise dai salti pagina)\n"
               "brf.cod: righe: 11, al più 11 in una pagina; pagine con più di 25 righe: 0\n"
               "brf.cod: celle per riga: al più 39; righe più lunghe di 40: 0\n"
               "brf.cod: righe vuote: 2\n"
               "brf.cod: prima riga più lunga di 40: nessuna\n",

        .args = {"indovina", "dante.brf"},
    },
    {
        .name = "indovina_binary_file_fits_no_table",
        .files = {{"t/brf.cod", e2e::source_file("examples/brf.cod")},
                  {"t/italiano.cod", e2e::source_file("examples/italiano.cod")},
                  {"dante.brf", e2e::source_file("examples/dante.brf")},
                  {"bin.bra",
                   [] {
                     // The content is computed by a lambda called on the spot, as the braces of a
                     // row take an expression and have no room for a loop. It runs once, while the
                     // vector is being initialised, and so even when this row is not among the
                     // tests chosen.
                     std::string b;
                     // 151 is odd, so the sequence takes all 256 byte values before it repeats; it
                     // starts 7, 158, 53, 204. Byte 26, which ends the data of a conversion, first
                     // comes at i = 229, because 229 * 151 + 7 = 34586 and 34586 - 135 * 256 = 26.
                     // The expected figures fit the 229 bytes before it: brf.cod loses 117 and
                     // keeps 112, which is 48,9 %, and italiano.cod loses 31 and keeps 198, which
                     // is 86,5 %. Another multiplier or offset would move that byte and change
                     // these numbers. The cast keeps the byte's value even where char is signed.
                     for (int i = 0; i < 3000; ++i) b += static_cast<char>((i * 151 + 7) % 256);
                     // The string must travel as a std::string with its own length. It holds zero
                     // bytes, the first at i = 239, and passing it on as a C string would cut the
                     // 3000 bytes down to 239.
                     return b;
                   }()}},
        .out = "==> bin.bra <==\n"
               "t/brf.cod: punteggio 0, byte con una cella 48,9 %, persi convertendo 117 byte\n"
               "unicode: punteggio 0, byte con una cella 13,2 %, persi convertendo 190 byte\n"
               "t/italiano.cod: punteggio 0, byte con una cella 86,5 %, persi convertendo 31 "
               "byte\n" +
               e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line +
               "==> dante.brf <==\n"
               "t/brf.cod: punteggio 96, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "t/italiano.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 "
               "byte\n"
               "unicode: punteggio 0, byte con una cella 22,7 %, persi convertendo 266 byte\n" +
               e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line,
        .err = "tramuta indovina: bin.bra: avviso: nessuna tabella dà celle che sembrino testo "
               "Braille\n",
        .status = 1,
        .args = {"indovina", "--tabelle", "t", "bin.bra", "dante.brf"},
    },
    {
        .name = "indovina_empty_file",
        .files = {{"brf.cod", e2e::source_file("examples/brf.cod")}, {"vuoto.bra", ""}},
        .out = "brf.cod: punteggio 0, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "brf.cod: pagine: 0 (divise dai salti pagina)\n"
               "brf.cod: righe: 0, al più 0 in una pagina; pagine con più di 25 righe: 0\n"
               "brf.cod: celle per riga: al più 0; righe più lunghe di 40: 0\n"
               "brf.cod: righe vuote: 0\n"
               "brf.cod: prima riga più lunga di 40: nessuna\n",
        .err = "tramuta indovina: vuoto.bra: avviso: il file è vuoto: nessuna tabella si "
               "riconosce\n",
        .status = 1,
        .args = {"indovina", "vuoto.bra", "brf.cod"},
    },
    {
        .name = "indovina_severo_line_over_the_width",
        .files = {{"a.cod", table_a}, {"x.bra", "ABD\nABDDAB\n"}},
        .out = e2e::any_line + e2e::any_line +
               "a.cod: pagine: 1 (divise dai salti pagina)\n"
               "a.cod: righe: 2, al più 2 in una pagina; pagine con più di 25 righe: 0\n"
               "a.cod: celle per riga: al più 6; righe più lunghe di 4: 1\n"
               "a.cod: righe vuote: 0\n"
               "a.cod: prima riga più lunga di 4: pagina 1, riga 2, oltre il margine dal byte 9\n",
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
               e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line,
        .err = "tramuta indovina: x.bra: avviso: nessuna tabella dà celle che sembrino testo "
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
                     // The words keep to the small letters that letters_table knows, and none of
                     // them has an x or a q. Outside the added "zax zaq" the two tables therefore
                     // give the same cells, and everything that tells them apart is under the
                     // control of the loop. The 11 in the loop is the number of these words: it
                     // has to change together with the list, or words are left out or read past
                     // the end of the array.
                     const char* words[] = {"the",  "old", "man", "and", "a",     "dog",
                                            "went", "to",  "town", "in", "spring"};
                     // The text grows here and its size is also what ends the loop, so whatever is
                     // appended, blanks and line ends included, counts towards the 3000 bytes.
                     std::string t;
                     // The size is tested before each pass and a pass appends whole words, so the
                     // text ends a little over the limit and never in the middle of a word. After
                     // 437 passes it has 2988 bytes; the next one adds "town " and "zax zaq ", 13
                     // bytes, and the loop stops at 3001. The counter i has no bound of its own:
                     // it only chooses the word and tells when the fillers and the line ends are
                     // due.
                     for (int i = 0; t.size() < 3000; ++i) {
                       // The remainder walks through the words over and over, 45 bytes a round
                       // with the blank after each. That blank separates a word from whatever
                       // comes next, be it another word or a filler. The explicit std::string is
                       // needed because two plain character pointers cannot be joined with +.
                       t += std::string(words[i % 11]) + " ";
                       // Every third word is followed by both fillers, so the text starts "the old
                       // man zax zaq and a dog zax zaq". The letters x and q come equally often
                       // and in the same surroundings, after "za" and before a blank. Read with
                       // the swapped table the pair merely turns into "zaq zax", which gives no
                       // ground to prefer either table. Adding x or q anywhere else, or dropping
                       // one filler, would upset that balance and could let one table win, and the
                       // row expects the warning that neither does.
                       if (i % 3 == 2) t += "zax zaq ";
                       // This comes last in the pass, so when both conditions hold, as at i = 29,
                       // the fillers still close the line they belong to. Lines hold ten words
                       // with their fillers; the first has 62 characters before its LF, more than
                       // the usual width of 40. That does not decide the status of this row,
                       // because a layout that does not fit the paper counts as a finding only
                       // with --severo. The 1 expected here comes from the two tables that cannot
                       // be told apart.
                       if (i % 10 == 9) t += "\n";
                     }
                     // The finished text has 3001 bytes and 146 filler pairs, hence 146 x and 146
                     // q. Those 292 bytes are the ones that get other cells from the other table,
                     // and 292 / 3001 is the "9,7 % dei byte" of the expected warning. A change to
                     // the words, the limit or the rhythm of the fillers means working out this
                     // share again.
                     return t;
                   }()}},
        .out = e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line + e2e::any_line +
               e2e::any_line + e2e::any_line,
        .err = "tramuta indovina: f.bra: avviso: a.cod e b.cod non si distinguono, e danno celle "
               "diverse a 9,7 % dei byte\n",
        .status = 1,
        .args = {"indovina", "f.bra", "a.cod", "b.cod"},
    },
    {
        .name = "indovina_unicode_braille_text",
        .files = {{"brf.cod", e2e::source_file("examples/brf.cod")},
                  {"u.txt", e2e::source_file("tests/data/dante-brf-unicode.txt")}},
        .out = "unicode: punteggio 96, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "brf.cod: punteggio 0, byte con una cella 8,9 %, persi convertendo 798 byte\n"
               "unicode: pagine: 1 (divise dai salti pagina)\n"
               "unicode: righe: 11, al più 11 in una pagina; pagine con più di 25 righe: 0\n"
               "unicode: celle per riga: al più 39; righe più lunghe di 40: 0\n"
               "unicode: righe vuote: 2\n"
               "unicode: prima riga più lunga di 40: nessuna\n",
        .args = {"indovina", "u.txt"},
    },
    {
        .name = "indovina_from_standard_input",
        .files = {{"t/brf.cod", e2e::source_file("examples/brf.cod")}},
        .input = "ABC\n",
        .out = "t/brf.cod: punteggio 77, byte con una cella 100,0 %, persi convertendo 0 byte\n"
               "t/brf.cod: pagine: 1 (divise dai salti pagina)\n"
               "t/brf.cod: righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
               "t/brf.cod: celle per riga: al più 3; righe più lunghe di 40: 0\n"
               "t/brf.cod: righe vuote: 0\n"
               "t/brf.cod: prima riga più lunga di 40: nessuna\n",
        .args = {"indovina", "-", "t/brf.cod"},
    },
};

}  // namespace

using e2e::RowTest;
// GoogleTest makes one test of each row, so a new row in the vector runs without further
// registration. The using line above is needed because the macro builds identifiers out of the
// suite's name, and e2e::RowTest with its colons cannot be part of one. The last argument is the
// function that names the tests. GoogleTest wants such names unique within the suite and made of
// letters, digits and underscores, which is the form the .name fields keep to.
INSTANTIATE_TEST_SUITE_P(Tramuta, RowTest, testing::ValuesIn(tramuta_rows), e2e::row_name);
