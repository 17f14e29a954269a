// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta in Italian and in English: the built program run with the locale
// variables set, each message of a table in both languages. The catalogue is
// the build's own (locale/ beside the program) or the one TRAMUTEX_LOCALEDIR
// names. The Windows build has no gettext: there every run is in Italian.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace fs = std::filesystem;

namespace {

// A command line and what it writes on standard error in each language.
struct message_row {
  // The words after the program's name. File names in them are relative to the folder the test
  // makes. a.cod, b.cod and x.brf are not made there, so the rows naming them expect the command
  // line to be refused before such a file is found to be absent.
  std::vector<std::string> args;
  // The whole expected standard error, last line end included, not just a part of it.
  std::string italian;
  std::string english;
  // The same in both languages: 2 for a command line that cannot be run, 1 for an input with
  // errors, 0 when there are only notes.
  int status;
};

const std::vector<message_row> message_rows = {
    {{"pippo"},
     "tramuta: sottocomando sconosciuto: pippo\nper l'aiuto: tramuta --help\n",
     "tramuta: unknown subcommand: pippo\nfor help: tramuta --help\n",
     2},
    {{"converti", "-d", "a.cod", "-a", "b.cod", "--pippo", "x"},
     "tramuta converti: opzione sconosciuta: --pippo\nper l'aiuto: tramuta converti --help\n",
     "tramuta converti: unknown option: --pippo\nfor help: tramuta converti --help\n",
     2},
    {{"converti", "-d", "manca.cod", "-a", "manca.cod", "x.brf"},
     "tramuta converti: manca.cod: file non trovato\n",
     "tramuta converti: manca.cod: file not found\n",
     2},
    {{"converti", "-d", "cartella", "-a", "manca.cod", "x.brf"},
     "tramuta converti: cartella: è una cartella, non un file\n",
     "tramuta converti: cartella: is a folder, not a file\n",
     2},
    {{"converti", "-d", "a.cod", "-a", "b.cod", "--lavori", "z", "x.brf"},
     "tramuta converti: valore non valido: --lavori z: vale un numero intero da 0 a 256\n"
     "per l'aiuto: tramuta converti --help\n",
     "tramuta converti: invalid value: --lavori z: takes a whole number from 0 to 256\n"
     "for help: tramuta converti --help\n",
     2},
    {{"converti", "-a", "b.cod", "x.brf"},
     "tramuta converti: manca l'opzione --da\nper l'aiuto: tramuta converti --help\n",
     "tramuta converti: missing option --da\nfor help: tramuta converti --help\n",
     2},
    {{"converti", "-d", "a.cod", "-a", "b.cod", "--nome", "x.txt", "x.brf"},
     "tramuta converti: --nome x.txt: il nome deve avere {nome}, se no tutti i file avrebbero lo "
     "stesso\n",
     "tramuta converti: --nome x.txt: the name must have {nome}, or else every file would get the "
     "same one\n",
     2},
    {{"converti", "-d", "unicode", "-a", "unicode", "--larghezza", "30", "x.brf"},
     "tramuta converti: --larghezza e --righe valgono per -a pef (per impaginare: tramuta "
     "impagina)\n",
     "tramuta converti: --larghezza and --righe apply to -a pef (to fit a page: tramuta "
     "impagina)\n",
     2},
    {{"impagina", "-d", "unicode", "-a", "unicode", "--larghezza", "5", "--righe", "9", "--margine",
      "5", "x.brf"},
     "tramuta impagina: --margine 5: il margine lascia la riga senza celle (--larghezza 5)\n",
     "tramuta impagina: --margine 5: the margin leaves the line no cells (--larghezza 5)\n",
     2},
    // The engine's texts: the findings of each public-table reader, the
    // reasons a character is left out and the notes of skipped instructions.
    {{"importa", "rotta.dis"},
     "rotta.dis:1: errore: punto non valido: x\n"
     "rotta.dis:2: errore: opcode sconosciuto: frob\n"
     "rotta.dis:3: errore: tabella inclusa non trovata: manca.uti\n"
     "rotta.dis:4: avviso: \\X (maiuscola) è deprecato: si scrive \\x\n"
     "rotta.dis:5: avviso: uplow è deprecato\n"
     "tramuta importa: rotta.dis: 3 byte con una cella in ISO-8859-1\n"
     "tramuta importa: rotta.dis: 3 errori: la tabella non viene scritta\n",
     "rotta.dis:1: error: invalid dot: x\n"
     "rotta.dis:2: error: unknown opcode: frob\n"
     "rotta.dis:3: error: included table not found: manca.uti\n"
     "rotta.dis:4: warning: \\X (capital) is deprecated: write \\x\n"
     "rotta.dis:5: warning: uplow is deprecated\n"
     "tramuta importa: rotta.dis: 3 bytes with a cell in ISO-8859-1\n"
     "tramuta importa: rotta.dis: 3 errors: the table is not written\n",
     1},
    {{"importa", "rotta.ttb"},
     "rotta.ttb:1: errore: punto non valido: 9\n"
     "rotta.ttb:2: errore: direttiva sconosciuta: chr\n"
     "rotta.ttb:3: errore: \\x vuole 2 cifre esadecimali\n"
     "rotta.ttb:6: errore: secondo else per la condizione della riga 4\n"
     "tramuta importa: rotta.ttb: 0 byte con una cella in ISO-8859-1\n"
     "tramuta importa: rotta.ttb: 4 errori: la tabella non viene scritta\n",
     "rotta.ttb:1: error: invalid dot: 9\n"
     "rotta.ttb:2: error: unknown directive: chr\n"
     "rotta.ttb:3: error: \\x takes 2 hexadecimal digits\n"
     "rotta.ttb:6: error: second else for the condition on line 4\n"
     "tramuta importa: rotta.ttb: 0 bytes with a cell in ISO-8859-1\n"
     "tramuta importa: rotta.ttb: 4 errors: the table is not written\n",
     1},
    {{"importa", "-o", "-", "buona.dis"},
     "tramuta importa: buona.dis: 1 byte con una cella in ISO-8859-1\n"
     "tramuta importa: buona.dis: 1 carattere lasciato fuori: non stanno nella codifica: U+2018 "
     "\u2018\n"
     "tramuta importa: buona.dis: 1 carattere lasciato fuori: cadono sui byte da 0 a 32, che "
     "passano invariati: U+0020\n"
     "tramuta importa: buona.dis: 3 istruzioni saltate (non danno una cella a un carattere): "
     "always 1, include (sillabazione) 1, lowercase (più celle) 1\n",
     "tramuta importa: buona.dis: 1 byte with a cell in ISO-8859-1\n"
     "tramuta importa: buona.dis: 1 character left out: are not in the encoding: U+2018 \u2018\n"
     "tramuta importa: buona.dis: 1 character left out: fall on the bytes 0 to 32, which pass "
     "unchanged: U+0020\n"
     "tramuta importa: buona.dis: 3 instructions skipped (they give no character a cell): "
     "always 1, include (hyphenation) 1, lowercase (several cells) 1\n",
     0},
    // The reader of PEF documents tells a broken rule in the language of the
    // messages, its values put in.
    {{"converti", "-d", "pef", "-a", "unicode", "rotto.pef"},
     "rotto.pef:4:7: errore: l'attributo duplex vale \"maybe\", non true o false\n",
     "rotto.pef:4:7: error: the attribute duplex is \"maybe\", not true or false\n",
     1},
};

// The locale variables of a run, and whether it is in English.
struct setting {
  // NAME=value words handed to env. A locale variable not listed here is unset for the run, not
  // inherited.
  std::vector<std::string> variables;
  // Holds only where the program has a catalogue; the test combines it with translated().
  bool english;
};

// These rows pin the order of precedence. LC_MESSAGES wins over LANG, and LANGUAGE wins over the
// locale unless that is plain C or POSIX; C.UTF-8 does not count as plain C. LANGUAGE is a list
// tried from the left: fr:en passes over French, which has no catalogue, and reaches English,
// while it:en stops at Italian.
const std::vector<setting> settings = {
    {{}, false},
    {{"LANGUAGE=en"}, true},
    {{"LANG=en_US.UTF-8"}, true},
    {{"LC_ALL=en_GB.UTF-8"}, true},
    {{"LC_MESSAGES=en_US.UTF-8", "LANG=it_IT.UTF-8"}, true},
    {{"LC_ALL=C.UTF-8", "LANGUAGE=en"}, true},
    {{"LANGUAGE=fr:en"}, true},
    {{"LANG=it_IT.UTF-8"}, false},
    {{"LANGUAGE=fr"}, false},
    // C and POSIX named keep the program's own texts, as gettext does.
    {{"LC_ALL=C", "LANGUAGE=en"}, false},
    {{"LANG=POSIX", "LANGUAGE=en"}, false},
    {{"LANGUAGE=it:en"}, false},
    {{"LANG=it_IT.UTF-8", "LANGUAGE=en:it"}, true},
};

// TRAMUTEX_NLS stands in an expression, so the build must define it as a value, zero when there is
// no gettext. When this is false the language tests either expect Italian everywhere or skip.
bool translated() { return TRAMUTEX_NLS && !e2e::windows_host(); }

// The command that runs tramuta with only these locale variables set.
std::vector<std::string> with_locale(const std::vector<std::string>& variables,
                                     const std::vector<std::string>& args) {
  // The order of the words matters to env: first its -u options, then the assignments, and the
  // first word after those is the program to start.
  std::vector<std::string> c = {"env"};
  // Clears what the caller's shell may have set. An inherited LC_ALL=C, for one, would overrule
  // the LANG=en_US.UTF-8 row and turn it Italian, and an inherited TRAMUTEX_LOCALEDIR would
  // replace the build's own catalogue.
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG", "TRAMUTEX_LOCALEDIR"}) {
    c.push_back("-u");
    c.push_back(v);
  }
  // env carries out its -u options before the assignments, so a variable named in both ends up set
  // to the value given here.
  c.insert(c.end(), variables.begin(), variables.end());
  for (const std::string& a : e2e::program_command(args)) c.push_back(a);
  return c;
}

// A temporary folder with the inputs of the tests, removed when the object goes. Do not copy it:
// the copy would hold the same path, and the first of the two to go would delete the files under
// the other.
class folder {
 public:
  folder() {
    std::string t = (fs::temp_directory_path() / "tramuta-lingua-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer, and the path is taken
    // from t only after the call.
    if (mkdtemp(t.data()) != nullptr) path_ = t;
    // Given as a table in the row that expects "is a folder, not a file".
    fs::create_directory(path_ / "cartella");
    std::ofstream(path_ / "rotta.cod", std::ios::binary) << "1 rotta\n65 1\nxyz\n";
    // One finding per line, in the order of the expected messages. Each stream is a temporary,
    // closed at the end of its statement, so the text is on disk before a program starts.
    std::ofstream(path_ / "rotta.dis", std::ios::binary)
        << "display a 1x\nfrob a 1\ninclude manca.uti\ndisplay \\X0062 12\nuplow Aa 12\n";
    std::ofstream(path_ / "rotta.ttb", std::ios::binary)
        << "char a 19\nchr b 1\nchar \\x4 1\nifVar x\nelse\nelse\nendIf\n";
    // Only the first line gives a byte a cell. The quote U+2018 and the blank are left out, and
    // the last three lines are the 3 skipped instructions; hyph_x.dic does not exist, yet it
    // counts as skipped and not as an error.
    std::ofstream(path_ / "buona.dis", std::ios::binary)
        << "display a 1\ndisplay \\x2018 12\nspace \\s 0\nlowercase \\x00e9 1-2\n"
           "include hyph_x.dic\nalways the 2346\n";
    std::ofstream(path_ / "rotto.pef", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\">\n"
           "<head><meta xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>"
           "application/x-pef+xml</dc:format><dc:identifier>x</dc:identifier></meta></head>\n"
           "<body><volume cols=\"3\" rows=\"2\" rowgap=\"0\" duplex=\"maybe\"><section><page>"
           "<row>\u2801</row></page></section></volume></body></pef>\n";
  }
  ~folder() {
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do. The failure is ignored and the folder may then stay behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

// One folder serves all the runs, so a row must leave the inputs as it found them.
TEST(TramutaLanguage, MessagesInItalianAndEnglish) {
  // The Windows build has no catalogue and speaks Italian whatever the
  // locale; under Wine the fifty-odd starts of this table only add the
  // emulator's own failures to start a program.
  if (e2e::under_wine()) GTEST_SKIP() << "no catalogue in the Windows build";
  folder dir;
  for (const setting& s : settings) {
    // Without a catalogue the English settings still run, and must then give the Italian text.
    const bool english = s.english && translated();
    for (const message_row& r : message_rows) {
      e2e::outcome o =
          e2e::run_command(dir.path(), std::nullopt, with_locale(s.variables, r.args), 20);
      // A run that failed as such ends the whole test, since its output means nothing; a wrong
      // text or status is only noted and the next row goes on.
      ASSERT_TRUE(o.failure.empty()) << o.failure;
      std::string want = english ? r.english : r.italian;
      // match_console gives an empty string for a match.
      EXPECT_EQ(e2e::match_console(want, o.err, e2e::windows_host()), "")
          << testing::PrintToString(s.variables) << " " << testing::PrintToString(r.args);
      EXPECT_EQ(o.status, r.status) << testing::PrintToString(s.variables);
    }
  }
}

// The help: the summaries of the subcommands, the options and CLI11's own
// headings go through the catalogue.
TEST(TramutaLanguage, HelpInItalianAndEnglish) {
  folder dir;
  // A text to look for in the help. Each must appear in its own language and be absent from the
  // other, so choose words the other help cannot contain.
  struct part {
    std::vector<std::string> args;
    std::string italian, english;
  };
  const std::vector<part> parts = {
      {{"--help"},
       "converte file da una tabella dei codici a un'altra",
       "converts files from one code table to another"},
      {{"--help"}, "Sottocomandi:", "Subcommands:"},
      {{"converti", "--help"}, "mostra questo aiuto ed esce", "print this help and exit"},
      {{"converti", "--help"}, "Uso: ", "Usage: "},
      {{"aiuto", "converti"}, "scrive solo gli errori", "write errors only"},
      {{"converti", "--help"},
       "con -d pef, un file per volume",
       "with -d pef, one file per volume"},
      {{"impagina", "--help"}, "celle vuote all'inizio di ogni riga", "blank cells at the start"},
      {{"impagina", "--help"}, "un driver che traduce i byte", "a printer driver that translates"},
  };
  for (bool english : {false, true}) {
    for (const part& p : parts) {
      e2e::outcome o =
          e2e::run_command(dir.path(), std::nullopt,
                           with_locale({english ? "LANGUAGE=en" : "LANGUAGE=it"}, p.args), 20);
      ASSERT_TRUE(o.failure.empty()) << o.failure;
      EXPECT_EQ(o.status, 0);
      const bool in_english = english && translated();
      EXPECT_NE(o.out.find(in_english ? p.english : p.italian), std::string::npos)
          << testing::PrintToString(p.args) << "\n"
          << o.out;
      // Catches a help that is only half translated, where both texts would show.
      EXPECT_EQ(o.out.find(in_english ? p.italian : p.english), std::string::npos)
          << testing::PrintToString(p.args) << "\n"
          << o.out;
      // The help fits 80 columns in either language.
      std::istringstream lines(o.out);
      for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // a Windows line end
        std::size_t chars = 0;
        // Counts characters, not bytes: a UTF-8 continuation byte has the form 10xxxxxx and is
        // passed over. The letter è is C3 A8, of which only C3 counts, so it takes one column.
        for (unsigned char c : line) chars += (c & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_LE(chars, 80u) << line;
      }
    }
  }
}

// TRAMUTEX_LOCALEDIR names the folder of the catalogues: one without them
// leaves the texts in Italian, one with them gives English.
TEST(TramutaLanguage, CatalogueFolderFromTheEnvironment) {
  if (!translated()) GTEST_SKIP() << "built without gettext";
  folder dir;
  const std::vector<std::string> args = {"converti", "-d", "manca.cod", "-a", "b.cod", "x"};
  // The test's own folder holds no catalogue, so LANGUAGE=en finds nothing to translate with.
  std::vector<std::string> c =
      with_locale({"LANGUAGE=en", "TRAMUTEX_LOCALEDIR=" + dir.path()}, args);
  e2e::outcome o = e2e::run_command(dir.path(), std::nullopt, c, 20);
  EXPECT_EQ(o.err, "tramuta converti: manca.cod: file non trovato\n");
  // With no arguments the last word of the command is the program itself; with arguments it would
  // be one of them.
  fs::path built = fs::path(e2e::program_command({}).back()).parent_path() / "locale";
  // The same run with only the folder changed: English here shows that the Italian above came from
  // the folder and not from the language setting.
  c = with_locale({"LANGUAGE=en", "TRAMUTEX_LOCALEDIR=" + built.string()}, args);
  o = e2e::run_command(dir.path(), std::nullopt, c, 20);
  EXPECT_EQ(o.err, "tramuta converti: manca.cod: file not found\n");
}

}  // namespace
