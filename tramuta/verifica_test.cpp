// SPDX-License-Identifier: LGPL-2.1-or-later
// verifica in process: the header, the form of the lines, the codes and
// cells, and what the real tables give.
#include <string>

#include "tramuta/test_util.h"

namespace testutil = records::testutil;

namespace {

using namespace tramuta_test;
using testutil::slurp;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own. GoogleTest
// builds a new fixture object for each TEST_F, not for each row, so one object serves a whole case
// array.
class VerificaTest : public fixture {};

const std::string cut_line = "65 1" + std::string(76, ' ') + "66 2\n";
// 4 characters and 75 blanks make 79, with no line end, so that each case chooses its own. With
// "\n" the line feed is the 80th byte and the line is whole. With "\r\n" the CR is the 80th byte
// and the line feed is left over as a line without numbers, which is irregular and ends the
// loading. Keep the length at 79, or the two cases no longer differ only by the CR.
const std::string line_79 = "65 1" + std::string(75, ' ');

const cli_case header_cases[] = {
    {
        .what = "a clean table",
        .given = {{"t.cod", "1 'Tabella di prova'\r\n65 1\r\n66 12\r\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"Tabella di prova\"\n"
               "t.cod: 2 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .status = 0,
    },
    {
        .what = "a first line that is a code line: the header is missing",
        .given = {{"t.cod", "65 235\n66 12\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 65, titolo \"235\"\n"
               "t.cod:1: avviso: la riga 1 sembra una riga di codici (byte 65, punti 235), non "
               "un'intestazione: viene saltata e il byte 65 resta senza punti\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 1 avviso\n",
        .status = 0,
    },
    {
        .what = "a header with a number in its title is a header",
        .given = {{"t.cod", "5 'Braille 8 punti'\n66 12\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 5, titolo \"Braille 8 punti\"\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .status = 0,
    },
    {
        .what = "a header of 79 characters and CR LF",
        .given = {{"t.cod", "1 x" + std::string(76, ' ') + "\r\n66 2\r\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:1: avviso: 79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come "
               "riga 2 "
               "(con il solo LF la riga non sarebbe tagliata)\n"
               "t.cod:2: errore: formato irregolare: nessun numero\n"
               "t.cod: 1 errore, 1 avviso\n",
        .status = 1,
    },
    {
        .what = "a header with only its number takes the next value as title",
        .given = {{"t.cod", "7\n65 1\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 7, titolo \"65\"\n"
               "t.cod:1: avviso: la riga 1 ha solo il numero: il titolo viene dalla riga seguente\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 1 avviso\n",
        .status = 0,
    },
    {
        .what = "a title longer than the table list shows",
        .given = {{"t.cod", "3 \"abcdefghij abcdefghij abcdefghij abc\"\n65 1\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 3, titolo \"abcdefghij abcdefghij abcdefghij\"\n"
               "t.cod:1: avviso: titolo più lungo di 32 caratteri: l'elenco ne mostra 32\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 1 avviso\n",
        .status = 0,
    },
    {
        .what = "a header that does not begin with a whole number",
        .given = {{"t.cod", "x titolo\n65 1\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod:1: avviso: intestazione illeggibile: non comincia con un numero intero "
               "(l'elenco "
               "mostra un titolo vuoto)\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 1 avviso\n",
        .status = 0,
    },
    {
        .what = "an empty file",
        .given = {{"t.cod", ""}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod:1: avviso: intestazione incompleta: il file finisce prima del numero e del "
               "titolo "
               "(l'elenco mostra un titolo vuoto)\n"
               "t.cod:1: avviso: nessun byte ha un codice dei punti: la tabella è vuota\n"
               "t.cod: 0 byte con il loro codice dei punti\n"
               "t.cod: 2 avvisi\n",
        .status = 0,
    },
    {
        .what = "a table with only its header",
        .given = {{"t.cod", "1 vuota\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"vuota\"\n"
               "t.cod:1: avviso: nessun byte ha un codice dei punti: la tabella è vuota\n"
               "t.cod: 0 byte con il loro codice dei punti\n"
               "t.cod: 1 avviso\n",
        .status = 0,
    },
};

// The first line: its number and title.
TEST_F(VerificaTest, ReadsTheHeader) { run_cases(header_cases); }

// An irregular line stops the loading, so those cases show no count and nothing about later lines.
// In the byte 26 case the file has 16 bytes and the reader stands at 10 after taking the 26; 16 -
// 10 + 1 = 7 counts the 26 itself and the six bytes of "66 12\n". Its literal is split after \x1a
// because a hex escape takes every hex digit that follows, and would swallow the 66. A last line
// without a line feed is only a warning: its byte is dropped, so the count is 1, not 2.
const cli_case line_cases[] = {
    {
        .what = "79 characters and CR LF: cut only by the CR",
        .given = {{"t.cod", "1 x\r\n" + line_79 + "\r\n66 2\r\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: avviso: 79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come "
               "riga 3 "
               "(con il solo LF la riga non sarebbe tagliata)\n"
               "t.cod:3: errore: formato irregolare: nessun numero\n"
               "t.cod: 1 errore, 1 avviso\n",
        .status = 1,
    },
    {
        .what = "79 characters and LF: not cut",
        .given = {{"t.cod", "1 x\n" + line_79 + "\n66 2\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod: 2 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .status = 0,
    },
    {
        .what = "a last line without a line feed",
        .given = {{"t.cod", "1 x\n65 1\n66 12"}},
        .args = {"verifica", "t.cod"},
        .out =
            "t.cod: intestazione: numero 1, titolo \"x\"\n"
            "t.cod:3: avviso: l'ultima riga non finisce con un a capo e viene scartata (byte 66, "
            "punti 12)\n"
            "t.cod: 1 byte con il loro codice dei punti\n"
            "t.cod: 1 avviso\n",
        .status = 0,
    },
    {
        .what = "a byte 26 ends the data early",
        .given = {{"t.cod",
                   "1 x\n65 1\n\x1a"
                   "66 12\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:3: avviso: un byte 26 chiude i dati: 7 byte del file restano fuori\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 1 avviso\n",
        .status = 0,
    },
    {
        .what = "an empty line is irregular at its own number",
        .given = {{"t.cod", "1 x\n65 1\n\n66 12\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:3: errore: formato irregolare: nessun numero\n"
               "t.cod: 1 errore\n",
        .status = 1,
    },
    {
        .what = "a byte code without its dot code",
        .given = {{"t.cod", "1 x\n65\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: errore: formato irregolare: manca il codice dei punti (o è 0)\n"
               "t.cod: 1 errore\n",
        .status = 1,
    },
    {
        .what = "a code line cut after 80 bytes",
        .given = {{"t.cod", "1 x\n" + cut_line}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: avviso: più di 79 byte prima dell'a capo: il resto conta come riga a sé\n"
               "t.cod: 2 byte con il loro codice dei punti\n"
               "t.cod: 1 avviso\n",
        .status = 0,
    },
};

// The line ends, the length of a line, and lines that are not code lines.
TEST_F(VerificaTest, TellsTheFormOfTheLines) { run_cases(line_cases); }

const cli_case code_cases[] = {
    {
        .what = "a byte code listed twice: the last wins",
        .given = {{"t.cod", "1 x\n65 1\n65 12\n"}},
        .args = {"verifica", "t.cod"},
        .out =
            "t.cod: intestazione: numero 1, titolo \"x\"\n"
            "t.cod:3: avviso: il byte 65 è già alla riga 2: vale l'ultima (punti 12 invece di 1)\n"
            "t.cod: 1 byte con il loro codice dei punti\n"
            "t.cod: 1 avviso\n",
        .status = 0,
    },
    {
        .what = "the same under --severo is an error",
        .given = {{"t.cod", "1 x\n65 1\n65 12\n"}},
        .args = {"verifica", "--severo", "t.cod"},
        .out =
            "t.cod: intestazione: numero 1, titolo \"x\"\n"
            "t.cod:3: errore: il byte 65 è già alla riga 2: vale l'ultima (punti 12 invece di 1)\n"
            "t.cod: 1 byte con il loro codice dei punti\n"
            "t.cod: 1 errore\n",
        .status = 1,
    },
    {
        .what = "byte codes outside 33 to 255",
        .given = {{"t.cod", "1 x\n32 0\n10 5\n300 5\n65 1\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: avviso: il byte 32 è fuori da 33..255: la riga non assegna niente (i byte "
               "da 1 a 32 restano sempre invariati)\n"
               "t.cod:3: avviso: il byte 10 è fuori da 33..255: la riga non assegna niente (i byte "
               "da 1 a 32 restano sempre invariati)\n"
               "t.cod:4: avviso: il byte 300 è fuori da 33..255: la riga non assegna niente\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: 3 avvisi\n",
        .status = 0,
    },
    {
        .what = "dot digits outside 1 to 8, repeated, out of order; more than two numbers",
        .given = {{"t.cod", "1 x\n41 19\n42 653\n43 1123\n44 1 2\n45 3390\n46 12345678\n"}},
        .args = {"verifica", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: avviso: punti 19 del byte 41: la cifra 9 non è un punto (da 1 a 8)\n"
               "t.cod:3: avviso: punti 653 del byte 42: cifre non in ordine crescente (una tabella "
               "che "
               "scrive 356 non ha la stessa cella)\n"
               "t.cod:4: avviso: punti 1123 del byte 43: il punto 1 è ripetuto\n"
               "t.cod:5: avviso: 3 numeri sulla riga: il byte 44 prende l'ultimo come punti (2)\n"
               "t.cod:6: avviso: punti 3390 del byte 45: le cifre 9 e 0 non sono punti (da 1 a 8)\n"
               "t.cod:6: avviso: punti 3390 del byte 45: il punto 3 è ripetuto\n"
               "t.cod: 6 byte con il loro codice dei punti\n"
               "t.cod: 6 avvisi\n",
        .status = 0,
    },
    {
        .what = "a cell shared by exactly two bytes is a note, at the line of the one written",
        .given = {{"t.cod", "1 x\n97 1\n66 2\n65 1\n"}},
        .args = {"verifica", "-v", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: nota: i byte 65 (riga 4), 97 (riga 2) hanno gli stessi punti 1: una "
               "conversione "
               "verso questa tabella scrive 97\n"
               "t.cod: 3 byte con il loro codice dei punti\n"
               "t.cod: in regola, 1 nota\n",
        .status = 0,
    },
    {
        .what = "notes pass --severo, in the order of their lines",
        .given = {{"t.cod", "1 x\n200 1\n66 2\n65 1\n97 1\n98 2\n"}},
        .args = {"verifica", "-v", "--severo", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:2: nota: i byte 65 (riga 4), 97 (riga 5), 200 (riga 2) hanno gli stessi "
               "punti 1: "
               "una conversione verso questa tabella scrive 200\n"
               "t.cod:6: nota: i byte 66 (riga 3), 98 (riga 6) hanno gli stessi punti 2: una "
               "conversione verso questa tabella scrive 98\n"
               "t.cod: 5 byte con il loro codice dei punti\n"
               "t.cod: in regola, 2 note\n",
        .status = 0,
    },
    {
        .what = "notes in the order of their lines, though their dot codes sort the other way",
        .given = {{"t.cod", "1 x\n66 2\n98 2\n65 1\n97 1\n"}},
        .args = {"verifica", "-v", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod:3: nota: i byte 66 (riga 2), 98 (riga 3) hanno gli stessi punti 2: una "
               "conversione verso questa tabella scrive 98\n"
               "t.cod:5: nota: i byte 65 (riga 4), 97 (riga 5) hanno gli stessi punti 1: una "
               "conversione verso questa tabella scrive 97\n"
               "t.cod: 4 byte con il loro codice dei punti\n"
               "t.cod: in regola, 2 note\n",
        .status = 0,
    },
};

// The byte codes, the dot codes, and cells shared by bytes.
TEST_F(VerificaTest, ChecksTheByteAndDotCodes) { run_cases(code_cases); }

const cli_case input_cases[] = {
    {
        .what = "--silenzioso keeps only the errors",
        .given = {{"t.cod", "1 x\n65 1\n65 12\n\n"}},
        .args = {"verifica", "-q", "t.cod"},
        .out = "t.cod:4: errore: formato irregolare: nessun numero\n",
        .status = 1,
    },
    {
        .what = "a table from standard input",
        .args = {"verifica", "-"},
        .out = "-: intestazione: numero 1, titolo \"x\"\n"
               "-:3: avviso: il byte 65 è già alla riga 2: vale l'ultima (punti 2 invece di 1)\n"
               "-: 1 byte con il loro codice dei punti\n"
               "-: 1 avviso\n",
        .status = 0,
        .input = "1 x\n65 1\n65 2\n",
    },
    {
        .what = "a missing table and a clean one: status 2",
        .given = {{"t.cod", "1 x\n65 1\n"}},
        .args = {"verifica", "manca.cod", "t.cod"},
        .out = "t.cod: intestazione: numero 1, titolo \"x\"\n"
               "t.cod: 1 byte con il loro codice dei punti\n"
               "t.cod: in regola\n",
        .err = "tramuta verifica: manca.cod: file non trovato\n",
        .status = 2,
    },
    {
        .what = "a special file is not read",
        .args = {"verifica", "/dev/zero"},
        .err = "tramuta verifica: /dev/zero: non è un file regolare\n",
        .status = 2,
    },
    {
        .what = "no table given",
        .args = {"verifica"},
        .err = "tramuta verifica: nessuna tabella da verificare\n",
        .status = 2,
    },
};

// The tables given, what is shown of them, and the status.
TEST_F(VerificaTest, InputsVerbosityAndStatuses) { run_cases(input_cases); }

// Guards against checks that grow too strict as well as against mistakes in the example tables: a
// new warning that one of these four sets off fails here. The list is fixed, so a table added to
// examples is covered only once it is named in the loop.
TEST_F(VerificaTest, VerificaFindsNothingToWarnAboutInTheRealTables) {
  const fs::path examples = fs::path(TRAMUTEX_SOURCE_DIR) / "examples";
  for (const char* t : {"brf.cod", "francese.cod", "italiano.cod", "tedesco.cod"}) {
    SCOPED_TRACE(t);
    // The copy goes to the current directory under its bare name, so the output starts with
    // "brf.cod" and not with a long path. By default copy_file fails if the target exists, so no
    // file of that name may be there already.
    fs::copy_file(examples / t, t);
    std::string out, err;
    // Under --severo a warning is written and counted as an error, so status 0 rules out both.
    // Notes are never raised to errors, so bytes sharing a cell do not fail the test.
    EXPECT_EQ(run({"verifica", "--severo", t}, out, err), 0);
    EXPECT_EQ(err, "");
    // The colons on both sides match a finding, as in "t.cod:3: avviso: ...", and not a summary
    // such as "t.cod: 1 avviso". On failure the whole output is printed.
    EXPECT_EQ(out.find(": avviso: "), std::string::npos) << out;
    EXPECT_EQ(out.find(": errore: "), std::string::npos) << out;
    // Matches only the start of the summary, because notes are counted even when they are not
    // written: a table with shared cells ends in "in regola, 2 note".
    EXPECT_NE(out.find(std::string(t) + ": in regola"), std::string::npos) << out;
  }
}

}  // namespace
