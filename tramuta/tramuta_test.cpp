// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/tramuta.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "records/test_util.h"

namespace {

namespace fs = std::filesystem;

using testutil::slurp;

// A file laid down before a run, or expected after it. A name ending in "/"
// is a folder.
struct file {
  // Names are relative to the current folder and use "/" between parts. A folder's entry stands
  // before the entries of the files in it, since lay works through the list from front to back.
  std::string name;
  // Stays empty for a folder. Contents that hold a byte 0 have to be built with std::string(text,
  // length), because a plain literal would end at the first zero: std::string("!\0\0", 3) is three
  // bytes, "!\0\0" alone would give one.
  std::string bytes;
};

// Flattens a list to one string so that a single EXPECT_EQ checks names, contents, order and the
// number of entries, and a failure prints both sides in full. A folder comes out as "out/ []".
// Bytes go in raw, and since std::string compares by length, a byte 0 inside a file counts like
// the others.
std::string show(const std::vector<file>& v) {
  std::string s;
  for (const file& f : v) s += f.name + " [" + f.bytes + "]\n";
  return s;
}

// Compares line by line; an expected line ending in "*" matches any line
// that begins with the text before it, and a last expected line "*" alone
// matches whatever lines are left.
bool lines_match(const std::string& want, const std::string& got) {
  // Both texts are read in step, one line from each per turn. Because std::getline drops the line
  // feed, "a" and "a\n" count as equal here: a final line feed that is missing or extra is not
  // noticed.
  std::istringstream w(want), g(got);
  std::string a, b;
  for (;;) {
    bool more_w = static_cast<bool>(std::getline(w, a));
    bool more_g = static_cast<bool>(std::getline(g, b));
    // This test has to come before the one for ended texts, so that a closing "*" also accepts the
    // case where nothing is left: the pattern "*" alone matches empty output. The peek makes sure
    // that it is the last line wanted; a "*" with more lines after it falls through to the prefix
    // rule below and matches exactly one line.
    if (more_w && a == "*" && w.peek() == std::char_traits<char>::eof()) return true;
    // When both texts end on the same turn they match; when only one ends, the other has a line
    // too many and the answer is false. Past this point both a and b hold a line just read.
    if (!more_w || !more_g) return more_w == more_g;
    if (!a.empty() && a.back() == '*') {
      // Only the first a.size() - 1 characters of b are compared, so the asterisk itself is left
      // out. A line shorter than the prefix compares unequal, which is what is wanted. An expected
      // line that really ends in an asterisk cannot be asked for literally.
      if (b.compare(0, a.size() - 1, a, 0, a.size() - 1) != 0) return false;
    } else if (a != b) {
      return false;
    }
  }
}

// One row of a table-driven test, filled by position, so the order of the members is the order of
// the values in each row below. run_cases lays down given, passes args and input to the program,
// then holds the output, the error text, the status and the folder's contents against the rest.
struct cli_case {
  const char* what;
  std::vector<file> given;
  std::vector<std::string> args;
  // A pattern for lines_match, as is err: a line that ends in "*" is a prefix. Expected text with
  // a byte 0 in it needs an explicit length here too.
  std::string out;
  std::string err;
  int status;
  // Every file afterwards, sorted by name; empty: the given files unchanged.
  std::vector<file> after;
  // Kept last with a default value, so that a row that reads nothing from standard input can
  // simply stop after the list of files.
  std::string input = {};  // standard input
};

// Runs each case in a fresh temporary folder that it enters.
class TramutaTest : public ::testing::Test {
 protected:
  // A name must not be empty, because its last character decides between folder and file.
  // create_directories also makes missing parents and is content with a folder that already
  // exists.
  void lay(const std::vector<file>& files) {
    for (const file& f : files) {
      if (f.name.back() == '/')
        fs::create_directories(f.name);
      else
        testutil::lay(f.name, f.bytes);
    }
  }

  // Every file and folder under the current folder, names sorted.
  std::vector<file> tree() {
    // The result has the same form as the lists in the test rows, so show can compare the two
    // directly. Files are read whole, which is fine for the small folders of these tests.
    std::vector<file> v;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(".")) {
      // lexically_relative takes off the leading "./" that the iterator puts before each path, and
      // generic_string gives "/" as separator on every host, so the names match those written in
      // the rows.
      std::string name = e.path().lexically_relative(".").generic_string();
      if (e.is_directory())
        v.push_back({name + "/", ""});
      else
        v.push_back({name, slurp(e.path())});
    }
    // A directory iterator promises no order, so the list is sorted by byte value. The expected
    // lists must follow the same order: capitals come before small letters ("X.brf" before
    // "a.cod"), and "-" comes before ".", so "x-cnv.txt" stands before "x.bra".
    std::sort(v.begin(), v.end(), [](const file& a, const file& b) { return a.name < b.name; });
    return v;
  }

  // Calls the program's entry point inside the test process, with string streams in place of the
  // three standard streams. out and err are replaced, not appended to, so one pair of strings can
  // serve several runs.
  int run(const std::vector<std::string>& args, std::string& out, std::string& err,
          const std::string& input = {}) {
    std::vector<const char*> argv{"tramuta"};
    // The pointers refer to the caller's strings, which therefore have to stay alive and unchanged
    // until the call below returns. No null pointer closes the list, so the count passed along is
    // what marks its end.
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream i(input);
    std::ostringstream o, e;
    int rc = tramuta::run(static_cast<int>(argv.size()), argv.data(), i, o, e, false);
    out = o.str();
    err = e.str();
    return rc;
  }

  // Every row starts from an emptied folder, so rows do not depend on each other and can be added
  // or reordered freely. The checks are EXPECT, not ASSERT: a row that fails reports its status,
  // both outputs and its files, and the rows after it still run.
  void run_cases(const std::vector<cli_case>& cases) {
    for (const cli_case& c : cases) {
      SCOPED_TRACE(c.what);
      // Only the contents go; the folder itself is the current one and has to remain for the
      // relative names that follow.
      for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
      lay(c.given);
      // Taken from the disk after laying the files, not copied from given, so it is already sorted
      // and includes folders. This lets a row list its given files in a readable order, such as
      // "x.bra" before "X-CNV.txt".
      std::vector<file> before = tree();
      std::string out, err;
      int rc = run(c.args, out, err, c.input);
      EXPECT_EQ(rc, c.status);
      EXPECT_TRUE(lines_match(c.out, out)) << "out:\n" << out << "wanted:\n" << c.out;
      EXPECT_TRUE(lines_match(c.err, err)) << "err:\n" << err << "wanted:\n" << c.err;
      // The whole tree is compared, so a leftover temporary file, a stray output or a changed
      // source fails the row even when status and messages are right. An empty after list stands
      // for "as before", which makes it the natural choice for rows that are refused.
      EXPECT_EQ(show(tree()), show(c.after.empty() ? before : c.after));
    }
  }

  // GoogleTest builds a new fixture object for each TEST_F, so this member gives each test its own
  // folder before the body starts and ends with it. The current folder belongs to the whole
  // process, so tests of this fixture cannot run on parallel threads of one process.
  testutil::scratch_dir dir_;
};

// Two small tables: in b.cod the cell 14 is missing, and in a.cod the bytes
// 65 and 97 share the cell 1.
const file table_a{"a.cod", "1 'alfa'\r\n65 1\r\n66 12\r\n67 14\r\n68 145\r\n97 1\r\n"};
// Followed through both tables, A (65) has cell 1 and becomes 33 "!", B (66) has cell 12 and
// becomes 34, the double quote, and D (68) has cell 145 and becomes 35 "#". C (67) has cell 14,
// which is absent here, so it becomes byte 0. Small a (97) becomes "!" as well. One table ends its
// lines with CR LF and the other with LF, so both forms are read in nearly every row.
const file table_b{"b.cod", "2 beta\n33 1\n34 12\n35 145\n"};
const std::string conv_ab[] = {"converti", "--da", "a.cod", "--a", "b.cod"};

// The arguments of a conversion from a.cod to b.cod, then more.
std::vector<std::string> ab(std::vector<std::string> more) {
  // The table options come first and the row's own arguments after them, so a row can add options
  // and file names in whatever order it wants to test. Rows that try other forms or tables write
  // out their arguments in full instead.
  std::vector<std::string> v(std::begin(conv_ab), std::end(conv_ab));
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

// The caller supplies the last part because the verb follows the count: "1 byte diventa 0" but "2
// byte diventano 0". The file is named as the program prints it, which is "-" for standard input.
std::string unmatched_c(const std::string& file, const std::string& made) {
  return "tramuta converti: " + file +
         ": avviso: punti 14 del byte 67 di a.cod senza corrispondenza in b.cod: " + made + "\n";
}

// Rows for the batch conversion: how output names are made, which pairs of names clash, how
// failures of one file leave the others alone, and what goes to which stream.
TEST_F(TramutaTest, ConvertiCases) {
  // The limit counts the whole name with its extension: max_base - 4 letters and the four
  // characters of ".bra" reach it exactly. The output swaps ".bra" for "-cnv.txt" and so is four
  // characters longer than the limit, yet the row expects it to be written: only the source name
  // is measured.
  const std::string longest = std::string(tramuta::max_base - 4, 'n') + ".bra";
  // One character over the limit, so that the pair of names pins the boundary from both sides.
  const std::string too_long = "n" + longest;
  // In the first row "AB C\r\nD\x0c" has eight bytes. The space, CR, LF and form feed are below 33
  // and pass unchanged, A, B and D are mapped, and C becomes 0, so eight bytes come out and one is
  // reported as lost. Output names that differ only in case are expected to clash on every host:
  // "X.brf" would write "X-cnv.txt", which is taken for the "x-cnv.txt" of "x.bra".
  const std::vector<cli_case> cases = {
      {"one file, beside its source, with the byte the target lacks",
       {table_a, table_b, {"x.bra", "AB C\r\nD\x0c"}},
       ab({"x.bra"}),
       "x.bra -> x-cnv.txt: 8 byte, 1 reso 0 (1 con punti assenti in b.cod)\n",
       unmatched_c("x.bra", "1 byte diventa 0"),
       0,
       {table_a,
        table_b,
        {"x-cnv.txt", std::string("!\" \0\r\n#\x0c", 8)},
        {"x.bra", "AB C\r\nD\x0c"}}},
      {"the unmatched cell is told only for the files that hold it",
       {table_a, table_b, {"x.bra", "ACC"}, {"y.bra", "AB"}, {"z.bra", "xC"}},
       ab({"x.bra", "y.bra", "z.bra"}),
       "x.bra -> x-cnv.txt: 3 byte, 2 resi 0 (2 con punti assenti in b.cod)\n"
       "y.bra -> y-cnv.txt: 2 byte\n"
       "z.bra -> z-cnv.txt: 2 byte, 2 resi 0 (1 senza punti in a.cod, 1 con punti assenti in "
       "b.cod)\n",
       unmatched_c("x.bra", "2 byte diventano 0") + unmatched_c("z.bra", "1 byte diventa 0"),
       0,
       {table_a,
        table_b,
        {"x-cnv.txt", std::string("!\0\0", 3)},
        {"x.bra", "ACC"},
        {"y-cnv.txt", "!\""},
        {"y.bra", "AB"},
        {"z-cnv.txt", std::string("\0\0", 2)},
        {"z.bra", "xC"}}},
      {"the bytes without a cell in the source table are notes under --dettagli",
       {table_a, table_b, {"x.bra", "xAx"}},
       ab({"-v", "x.bra"}),
       "x.bra -> x-cnv.txt: 3 byte, 2 resi 0 (2 senza punti in a.cod)\n",
       "tramuta converti: x.bra: nota: il byte 120 non ha punti in a.cod: 2 byte diventano 0\n",
       0,
       {table_a, table_b, {"x-cnv.txt", std::string("\0!\0", 3)}, {"x.bra", "xAx"}}},
      {"--silenzioso writes only the errors",
       {table_a, table_b, {"x.bra", "C"}},
       ab({"-q", "x.bra", "manca.bra"}),
       "",
       "tramuta converti: manca.bra: file non trovato\n",
       1,
       {table_a, table_b, {"x-cnv.txt", std::string("\0", 1)}, {"x.bra", "C"}}},
      {"a name without extension gets .bra, as in the dialogue",
       {table_a, table_b, {"sub/", ""}, {"sub/y.bra", "DD"}},
       ab({"sub/y"}),
       "sub/y.bra -> sub/y-cnv.txt: 2 byte\n",
       "",
       0,
       {table_a, table_b, {"sub/", ""}, {"sub/y-cnv.txt", "##"}, {"sub/y.bra", "DD"}}},
      {"a name that exists is taken as given, with or without extension",
       {table_a, table_b, {"noext", "DD"}, {"noext.bra", "AA"}},
       ab({"noext"}),
       "noext -> noext-cnv.txt: 2 byte\n",
       "",
       0,
       {table_a, table_b, {"noext", "DD"}, {"noext-cnv.txt", "##"}, {"noext.bra", "AA"}}},
      {"a dot of the folder is no extension dot, with either separator",
       {table_a, table_b, {"d.2024/", ""}, {"d.2024/y.bra", "DD"}, {"d.2024/z.bra", "A"}},
       ab({"d.2024/y", "d.2024\\z"}),
       "d.2024/y.bra -> d.2024/y-cnv.txt: 2 byte\n"
       "d.2024/z.bra -> d.2024/z-cnv.txt: 1 byte\n",
       "",
       0,
       {table_a,
        table_b,
        {"d.2024/", ""},
        {"d.2024/y-cnv.txt", "##"},
        {"d.2024/y.bra", "DD"},
        {"d.2024/z-cnv.txt", "!"},
        {"d.2024/z.bra", "A"}}},
      {"the outputs into another folder",
       {table_a, table_b, {"in.txt", "AD"}, {"out/", ""}},
       ab({"--cartella", "out", "in.txt"}),
       "in.txt -> out/in-cnv.txt: 2 byte\n",
       "",
       0,
       {table_a, table_b, {"in.txt", "AD"}, {"out/", ""}, {"out/in-cnv.txt", "!#"}}},
      {"short forms, and the output named by -o",
       {table_a, table_b, {"in.txt", "AD"}},
       {"converti", "-d", "a.cod", "-a", "b.cod", "in.txt", "-o", "fuori.dat"},
       "in.txt -> fuori.dat: 2 byte\n",
       "",
       0,
       {table_a, table_b, {"fuori.dat", "!#"}, {"in.txt", "AD"}}},
      {"-o for two files is a usage error",
       {table_a, table_b, {"x.bra", "A"}, {"y.bra", "A"}},
       ab({"-o", "fuori.dat", "x.bra", "y.bra"}),
       "",
       "tramuta converti: --uscita vale per un solo file, non per 2\n",
       2,
       {}},
      {"-o with --cartella is a usage error",
       {table_a, table_b, {"x.bra", "A"}, {"out/", ""}},
       ab({"-o", "fuori.dat", "-c", "out", "x.bra"}),
       "",
       "tramuta converti: --cartella e --uscita non vanno insieme\n"
       "per l'aiuto: tramuta converti --help\n",
       2,
       {}},
      {"an output that is the source itself is refused",
       {table_a, table_b, {"x.bra", "A"}},
       ab({"x.bra", "-o", "./x.bra"}),
       "",
       "tramuta converti: x.bra: il file di uscita è il file stesso\n",
       1,
       {}},
      {"standard input into a file",
       {table_a, table_b},
       ab({"-", "-o", "fuori.dat"}),
       "- -> fuori.dat: 4 byte, 1 reso 0 (1 con punti assenti in b.cod)\n",
       unmatched_c("-", "1 byte diventa 0"),
       0,
       {table_a, table_b, {"fuori.dat", std::string("!\"\0#", 4)}},
       "ABCD"},
      {"standard input to standard output: the converted bytes only",
       {table_a, table_b},
       ab({"-", "-o", "-"}),
       std::string("!\" #\n", 5),
       "",
       0,
       {},
       "AB D\n"},
      {"a file to standard output, its line a note under --dettagli",
       {table_a, table_b, {"x.bra", "AB"}},
       ab({"-v", "x.bra", "-o", "-"}),
       "!\"",
       "tramuta converti: x.bra: nota: 2 byte\n",
       0,
       {}},
      {"standard input needs -o",
       {table_a, table_b},
       ab({"-"}),
       "",
       "tramuta converti: il file - (lo standard input) vuole --uscita\n",
       2,
       {},
       "AB"},
      {"the output is named as the host resolves it when it is written",
       {table_a, table_b, {"x.bra", "A"}, {"X-CNV.txt", "vecchio"}},
       ab({"x.bra"}),
       "x.bra -> X-CNV.txt: 1 byte\n",
       "",
       0,
       {{"X-CNV.txt", "!"}, table_a, table_b, {"x.bra", "A"}}},
      {"a missing file and a folder fail, the others are converted",
       {table_a, table_b, {"p.bra", "B"}, {"dir.bra/", ""}},
       ab({"nessuno.bra", "dir.bra", "p"}),
       "p.bra -> p-cnv.txt: 1 byte\n",
       "tramuta converti: nessuno.bra: file non trovato\n"
       "tramuta converti: dir.bra: è una cartella, non un file\n",
       1,
       {table_a, table_b, {"dir.bra/", ""}, {"p-cnv.txt", "\""}, {"p.bra", "B"}}},
      {"a file that is not a regular file is not read",
       {table_a, table_b},
       ab({"/dev/null"}),
       "",
       "tramuta converti: /dev/null: non è un file regolare\n",
       1,
       {}},
      {"an output that cannot be written leaves nothing behind",
       {table_a, table_b, {"q.bra", "B"}, {"q-cnv.txt/", ""}},
       ab({"q.bra"}),
       "",
       "tramuta converti: q.bra: impossibile scrivere il file q-cnv.txt (è una cartella)\n",
       1,
       {table_a, table_b, {"q-cnv.txt/", ""}, {"q.bra", "B"}}},
      {"two files with one output name: the second is refused",
       {table_a, table_b, {"r.bra", "B"}, {"r.txt", "A"}},
       ab({"r.bra", "r.txt"}),
       "r.bra -> r-cnv.txt: 1 byte\n",
       "tramuta converti: r.txt: ha lo stesso file di uscita di r.bra\n",
       1,
       {table_a, table_b, {"r-cnv.txt", "\""}, {"r.bra", "B"}, {"r.txt", "A"}}},
      {"two spellings of one output name, and a source that another file writes",
       {table_a, table_b, {"r.bra", "B"}, {"r-cnv.txt", "A"}, {"sub/", ""}},
       ab({"r.bra", "./r.txt", "sub/../r-cnv.txt"}),
       "r.bra -> r-cnv.txt: 1 byte\n",
       "tramuta converti: ./r.txt: file non trovato\n"
       "tramuta converti: sub/../r-cnv.txt: è il file di uscita di r.bra\n",
       1,
       {table_a, table_b, {"r-cnv.txt", "\""}, {"r.bra", "B"}, {"sub/", ""}}},
      {"two outputs that differ only in case: the second is refused, whatever the workers",
       {table_a, table_b, {"x.bra", "A"}, {"X.brf", "B"}},
       ab({"--lavori", "1", "x.bra", "X.brf"}),
       "x.bra -> x-cnv.txt: 1 byte\n",
       "tramuta converti: X.brf: ha lo stesso file di uscita di x.bra\n",
       1,
       {{"X.brf", "B"}, table_a, table_b, {"x-cnv.txt", "!"}, {"x.bra", "A"}}},
      {"the same with two workers",
       {table_a, table_b, {"x.bra", "A"}, {"X.brf", "B"}},
       ab({"--lavori", "2", "x.bra", "X.brf"}),
       "x.bra -> x-cnv.txt: 1 byte\n",
       "tramuta converti: X.brf: ha lo stesso file di uscita di x.bra\n",
       1,
       {{"X.brf", "B"}, table_a, table_b, {"x-cnv.txt", "!"}, {"x.bra", "A"}}},
      {"a source that differs only in case from another file's output",
       {table_a, table_b, {"x.bra", "A"}, {"X-CNV.TXT", "B"}},
       ab({"x.bra", "X-CNV.TXT"}),
       "x.bra -> X-CNV.TXT: 1 byte\n",
       "tramuta converti: X-CNV.TXT: è il file di uscita di x.bra\n",
       1,
       {{"X-CNV.TXT", "!"}, table_a, table_b, {"x.bra", "A"}}},
      {"the same file twice under two spellings",
       {table_a, table_b, {"r.bra", "B"}},
       ab({"r.bra", "./r.bra"}),
       "r.bra -> r-cnv.txt: 1 byte\n",
       "tramuta converti: ./r.bra: ha lo stesso file di uscita di r.bra\n",
       1,
       {table_a, table_b, {"r-cnv.txt", "\""}, {"r.bra", "B"}}},
      {"an existing output is replaced whole",
       {table_a, table_b, {"s.bra", "B"}, {"s-cnv.txt", "a much longer former content"}},
       ab({"s.bra"}),
       "s.bra -> s-cnv.txt: 1 byte\n",
       "",
       0,
       {table_a, table_b, {"s-cnv.txt", "\""}, {"s.bra", "B"}}},
      {"a name of the longest length converts",
       {table_a, table_b, {longest, "B"}},
       ab({longest}),
       longest + " -> " + longest.substr(0, longest.size() - 4) + "-cnv.txt: 1 byte\n",
       "",
       0,
       {table_a,
        table_b,
        {longest.substr(0, longest.size() - 4) + "-cnv.txt", "\""},
        {longest, "B"}}},
      {"a name one character longer is refused",
       {table_a, table_b, {too_long, "B"}},
       ab({too_long}),
       "",
       "tramuta converti: " + too_long + ": nome del file troppo lungo (più di 120 caratteri)\n",
       1,
       {}},
      {"no file given",
       {table_a, table_b},
       ab({}),
       "",
       "tramuta converti: nessun file da convertire\n",
       2,
       {}},
      {"an output folder that does not exist",
       {table_a, table_b, {"x.bra", "A"}},
       ab({"--cartella", "manca", "x.bra"}),
       "",
       "tramuta converti: manca: la cartella di uscita non esiste\n",
       2,
       {}},
      {"an irregular target table",
       {table_a, {"c.cod", "1 c\n33 1\n34\n"}, {"x.bra", "A"}},
       {"converti", "--da", "a.cod", "--a", "c.cod", "x.bra"},
       "",
       "tramuta converti: c.cod: formato irregolare alla riga 3\n",
       2,
       {}},
      {"a missing source table",
       {table_b, {"x.bra", "A"}},
       ab({"x.bra"}),
       "",
       "tramuta converti: a.cod: file non trovato\n",
       2,
       {}},
      {"a required option left out",
       {},
       {"converti", "--a", "b.cod", "x.bra"},
       "",
       "tramuta converti: manca l'opzione --da\nper l'aiuto: tramuta converti --help\n",
       2,
       {}},
  };
  // Two kinds of failure are kept apart by the status. A wrong command line, a table that does not
  // load or a missing output folder gives 2, and those rows expect the folder untouched. A file
  // that fails gives 1, while the other files of the same run are still converted. A byte that
  // becomes 0 is only a warning and leaves the status at 0.
  run_cases(cases);
}

// Rows for the table checker, which reports on standard output with a line number per finding and
// keeps standard error for tables it cannot read.
TEST_F(TramutaTest, VerificaCases) {
  // "65 1" and 76 spaces fill exactly 80 bytes, so a read that stops there leaves "66 2" to count
  // as a line of its own. That is why the row expects two byte codes from what looks like one
  // line.
  const std::string cut_line = "65 1" + std::string(76, ' ') + "66 2\n";
  const std::string line_79 = "65 1" + std::string(75, ' ');
  const std::vector<cli_case> cases = {
      {"a clean table",
       {{"t.cod", "1 'Tabella di prova'\r\n65 1\r\n66 12\r\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"Tabella di prova\"\n"
       "t.cod: 2 byte con il loro codice dei punti\n"
       "t.cod: in regola\n",
       "",
       0,
       {}},
      {"a byte code listed twice: the last wins",
       {{"t.cod", "1 x\n65 1\n65 12\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:3: avviso: il byte 65 è già alla riga 2: vale l'ultima (punti 12 invece di 1)\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"the same under --severo is an error",
       {{"t.cod", "1 x\n65 1\n65 12\n"}},
       {"verifica", "--severo", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:3: errore: il byte 65 è già alla riga 2: vale l'ultima (punti 12 invece di 1)\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 errore\n",
       "",
       1,
       {}},
      {"--silenzioso keeps only the errors",
       {{"t.cod", "1 x\n65 1\n65 12\n\n"}},
       {"verifica", "-q", "t.cod"},
       "t.cod:4: errore: formato irregolare: nessun numero\n",
       "",
       1,
       {}},
      {"byte codes outside 33 to 255",
       {{"t.cod", "1 x\n32 0\n10 5\n300 5\n65 1\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:2: avviso: il byte 32 è fuori da 33..255: la riga non assegna niente (i byte "
       "da 1 a 32 restano sempre invariati)\n"
       "t.cod:3: avviso: il byte 10 è fuori da 33..255: la riga non assegna niente (i byte "
       "da 1 a 32 restano sempre invariati)\n"
       "t.cod:4: avviso: il byte 300 è fuori da 33..255: la riga non assegna niente\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 3 avvisi\n",
       "",
       0,
       {}},
      {"dot digits outside 1 to 8, repeated, out of order; more than two numbers",
       {{"t.cod", "1 x\n41 19\n42 653\n43 1123\n44 1 2\n45 3390\n46 12345678\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:2: avviso: punti 19 del byte 41: la cifra 9 non è un punto (da 1 a 8)\n"
       "t.cod:3: avviso: punti 653 del byte 42: cifre non in ordine crescente (una tabella che "
       "scrive 356 non ha la stessa cella)\n"
       "t.cod:4: avviso: punti 1123 del byte 43: il punto 1 è ripetuto\n"
       "t.cod:5: avviso: 3 numeri sulla riga: il byte 44 prende l'ultimo come punti (2)\n"
       "t.cod:6: avviso: punti 3390 del byte 45: le cifre 9 e 0 non sono punti (da 1 a 8)\n"
       "t.cod:6: avviso: punti 3390 del byte 45: il punto 3 è ripetuto\n"
       "t.cod: 6 byte con il loro codice dei punti\n"
       "t.cod: 6 avvisi\n",
       "",
       0,
       {}},
      {"a first line that is a code line: the header is missing",
       {{"t.cod", "65 235\n66 12\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 65, titolo \"235\"\n"
       "t.cod:1: avviso: la riga 1 sembra una riga di codici (byte 65, punti 235), non "
       "un'intestazione: viene saltata e il byte 65 resta senza punti\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"a header with a number in its title is a header",
       {{"t.cod", "5 'Braille 8 punti'\n66 12\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 5, titolo \"Braille 8 punti\"\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: in regola\n",
       "",
       0,
       {}},
      {"79 characters and CR LF: cut only by the CR",
       {{"t.cod", "1 x\r\n" + line_79 + "\r\n66 2\r\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:2: avviso: 79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come riga 3 "
       "(con il solo LF la riga non sarebbe tagliata)\n"
       "t.cod:3: errore: formato irregolare: nessun numero\n"
       "t.cod: 1 errore, 1 avviso\n",
       "",
       1,
       {}},
      {"79 characters and LF: not cut",
       {{"t.cod", "1 x\n" + line_79 + "\n66 2\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod: 2 byte con il loro codice dei punti\n"
       "t.cod: in regola\n",
       "",
       0,
       {}},
      {"a header of 79 characters and CR LF",
       {{"t.cod", "1 x" + std::string(76, ' ') + "\r\n66 2\r\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:1: avviso: 79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come riga 2 "
       "(con il solo LF la riga non sarebbe tagliata)\n"
       "t.cod:2: errore: formato irregolare: nessun numero\n"
       "t.cod: 1 errore, 1 avviso\n",
       "",
       1,
       {}},
      {"a last line without a line feed",
       {{"t.cod", "1 x\n65 1\n66 12"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:3: avviso: l'ultima riga non finisce con un a capo e viene scartata (byte 66, "
       "punti 12)\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"a byte 26 ends the data early",
       {{"t.cod",
         "1 x\n65 1\n\x1a"
         "66 12\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:3: avviso: un byte 26 chiude i dati: 7 byte del file restano fuori\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"a cell shared by exactly two bytes is a note, at the line of the one written",
       {{"t.cod", "1 x\n97 1\n66 2\n65 1\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:2: nota: i byte 65 (riga 4), 97 (riga 2) hanno gli stessi punti 1: una conversione "
       "verso questa tabella scrive 97\n"
       "t.cod: 3 byte con il loro codice dei punti\n"
       "t.cod: in regola, 1 nota\n",
       "",
       0,
       {}},
      {"notes pass --severo, in the order of their lines",
       {{"t.cod", "1 x\n200 1\n66 2\n65 1\n97 1\n98 2\n"}},
       {"verifica", "--severo", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:2: nota: i byte 65 (riga 4), 97 (riga 5), 200 (riga 2) hanno gli stessi punti 1: "
       "una conversione verso questa tabella scrive 200\n"
       "t.cod:6: nota: i byte 66 (riga 3), 98 (riga 6) hanno gli stessi punti 2: una "
       "conversione verso questa tabella scrive 98\n"
       "t.cod: 5 byte con il loro codice dei punti\n"
       "t.cod: in regola, 2 note\n",
       "",
       0,
       {}},
      {"an empty line is irregular at its own number",
       {{"t.cod", "1 x\n65 1\n\n66 12\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:3: errore: formato irregolare: nessun numero\n"
       "t.cod: 1 errore\n",
       "",
       1,
       {}},
      {"a byte code without its dot code",
       {{"t.cod", "1 x\n65\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:2: errore: formato irregolare: manca il codice dei punti (o è 0)\n"
       "t.cod: 1 errore\n",
       "",
       1,
       {}},
      {"a header with only its number takes the next value as title",
       {{"t.cod", "7\n65 1\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 7, titolo \"65\"\n"
       "t.cod:1: avviso: la riga 1 ha solo il numero: il titolo viene dalla riga seguente\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"a title longer than the table list shows",
       {{"t.cod", "3 \"abcdefghij abcdefghij abcdefghij abc\"\n65 1\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 3, titolo \"abcdefghij abcdefghij abcdefghij\"\n"
       "t.cod:1: avviso: titolo più lungo di 32 caratteri: l'elenco ne mostra 32\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"a code line cut after 80 bytes",
       {{"t.cod", "1 x\n" + cut_line}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod:2: avviso: più di 79 byte prima dell'a capo: il resto conta come riga a sé\n"
       "t.cod: 2 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"a header that does not begin with a whole number",
       {{"t.cod", "x titolo\n65 1\n"}},
       {"verifica", "t.cod"},
       "t.cod:1: avviso: intestazione illeggibile: non comincia con un numero intero (l'elenco "
       "mostra un titolo vuoto)\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"an empty file",
       {{"t.cod", ""}},
       {"verifica", "t.cod"},
       "t.cod:1: avviso: intestazione incompleta: il file finisce prima del numero e del titolo "
       "(l'elenco mostra un titolo vuoto)\n"
       "t.cod:1: avviso: nessun byte ha un codice dei punti: la tabella è vuota\n"
       "t.cod: 0 byte con il loro codice dei punti\n"
       "t.cod: 2 avvisi\n",
       "",
       0,
       {}},
      {"a table with only its header",
       {{"t.cod", "1 vuota\n"}},
       {"verifica", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"vuota\"\n"
       "t.cod:1: avviso: nessun byte ha un codice dei punti: la tabella è vuota\n"
       "t.cod: 0 byte con il loro codice dei punti\n"
       "t.cod: 1 avviso\n",
       "",
       0,
       {}},
      {"a table from standard input",
       {},
       {"verifica", "-"},
       "-: intestazione: numero 1, titolo \"x\"\n"
       "-:3: avviso: il byte 65 è già alla riga 2: vale l'ultima (punti 2 invece di 1)\n"
       "-: 1 byte con il loro codice dei punti\n"
       "-: 1 avviso\n",
       "",
       0,
       {},
       "1 x\n65 1\n65 2\n"},
      {"a missing table and a clean one: status 2",
       {{"t.cod", "1 x\n65 1\n"}},
       {"verifica", "manca.cod", "t.cod"},
       "t.cod: intestazione: numero 1, titolo \"x\"\n"
       "t.cod: 1 byte con il loro codice dei punti\n"
       "t.cod: in regola\n",
       "tramuta verifica: manca.cod: file non trovato\n",
       2,
       {}},
      {"a special file is not read",
       {},
       {"verifica", "/dev/zero"},
       "",
       "tramuta verifica: /dev/zero: non è un file regolare\n",
       2,
       {}},
      {"no table given",
       {},
       {"verifica"},
       "",
       "tramuta verifica: nessuna tabella da verificare\n",
       2,
       {}},
  };
  // Status 0 covers warnings and notes, 1 an irregular line or a warning raised to an error by
  // --severo, and 2 a table that could not be read, even if another was in order. In the row with
  // byte 26 the literal is split in two because a hex escape takes in every hex digit that
  // follows: "\x1a66" would be a single escape. The seven bytes left out are the 26 itself and "66
  // 12" with its line feed.
  run_cases(cases);
}

// --severo turns warnings into errors, so status 0 already excludes both; the searches below
// repeat this on the text so that a failure shows the line at fault. Notes are allowed here.
TEST_F(TramutaTest, VerificaFindsNothingToWarnAboutInTheRealTables) {
  const fs::path examples = fs::path(TRAMUTEX_SOURCE_DIR) / "examples";
  for (const char* t : {"brf.cod", "francese.cod", "italiano.cod", "tedesco.cod"}) {
    SCOPED_TRACE(t);
    // The table is copied so that it can be named without a path, as the expected "brf.cod: in
    // regola" needs, and so that the run does not work inside the source tree.
    fs::copy_file(examples / t, t);
    std::string out, err;
    EXPECT_EQ(run({"verifica", "--severo", t}, out, err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out.find(": avviso: "), std::string::npos) << out;
    EXPECT_EQ(out.find(": errore: "), std::string::npos) << out;
    // Only the start of the closing line is searched for, because a table with shared cells ends
    // in "in regola, 2 note" or the like and is still in order.
    EXPECT_NE(out.find(std::string(t) + ": in regola"), std::string::npos) << out;
  }
}

// Rows for the report made before a conversion. The long expected texts are put together from the
// pieces below, so a change of wording in the report is made once here.
TEST_F(TramutaTest, AnalizzaCases) {
  const std::string head = "tabelle: a.cod -> b.cod\n";
  // The four lines of a file from which nothing is lost. Rows with losses, a byte 26 or trimmed
  // bytes spell these lines out instead, since at least one of the numbers differs.
  const std::string clean =
      "resi 0, senza punti in a.cod: 0\n"
      "resi 0, punti assenti in b.cod: 0\n"
      "fine dei dati: alla fine del file\n"
      "byte finali 0 e 26 scartati: 0\n";
  // The layout lines of a file of one page whose lines all fit the paper.
  auto paper = [](int lines, int longest) {
    // With a single page the total number of lines is also the most on one page, so lines is
    // printed twice. It holds only for the default paper of 25 lines by 40 cells and for files
    // without empty lines. CR and LF are no cells: "aB\r\n" is paper(1, 2).
    return "pagine: 1 (divise dai salti pagina)\nrighe: " + std::to_string(lines) + ", al più " +
           std::to_string(lines) +
           " in una pagina; pagine con più di 25 righe: 0\ncelle per riga: al più " +
           std::to_string(longest) +
           "; righe più lunghe di 40: 0\nrighe vuote: 0\nprima riga più lunga di 40: nessuna\n";
  };
  // For the row of 511 letters and a final byte 0, which is one line of 512 cells. The byte 0
  // counts as a cell, and the first cell over the margin of 40 is byte 41.
  const std::string one_line_over =
      "pagine: 1 (divise dai salti pagina)\n"
      "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
      "celle per riga: al più 512; righe più lunghe di 40: 1\n"
      "righe vuote: 0\n"
      "prima riga più lunga di 40: pagina 1, riga 1, oltre il margine dal byte 41\n";
  // For "A\x0c\nB\x0cx". A is page 1; the LF right after the first form feed makes an empty line
  // on page 2, followed by the line B; x is page 3. That gives 1 + 2 + 1 = 4 lines, at most 2 on a
  // page, one of them empty.
  const std::string three_pages =
      "pagine: 3 (divise dai salti pagina)\n"
      "righe: 4, al più 2 in una pagina; pagine con più di 25 righe: 0\n"
      "celle per riga: al più 1; righe più lunghe di 40: 0\n"
      "righe vuote: 1\n"
      "prima riga più lunga di 40: nessuna\n";
  const std::vector<cli_case> cases = {
      {"nothing lost, and the way back gives the same bytes",
       {table_a, table_b, {"f.bra", "aB\r\n"}},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (4 byte)\n" + head +
           "invariati (da 0 a 32): 2\n"
           "convertiti: 2\n" +
           clean + "reversibile: sì\n" + paper(1, 2) + "esito: nessuna perdita\n",
       "",
       0,
       {}},
      {"two source bytes share a cell: reversible for the cells",
       {table_a, table_b, {"f.bra", "aAA"}},
       {"analizza", "-d", "a.cod", "-a", "b.cod", "f.bra"},
       "file: f.bra (3 byte)\n" + head +
           "invariati (da 0 a 32): 0\n"
           "convertiti: 3\n" +
           clean + "reversibile per le celle: il byte 65 torna come 97 (2 volte)\n" + paper(1, 3) +
           "esito: nessuna perdita\n",
       "",
       0,
       {}},
      {"bytes without a cell, and cells the target lacks, with their lines and columns",
       {table_a, table_b, {"f.bra", "CxC\nCCCCCC x"}},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (12 byte)\n" + head +
           "invariati (da 0 a 32): 2\n"
           "convertiti: 0\n"
           "resi 0, senza punti in a.cod: 2\n"
           "  byte 120: 2 volte, alle posizioni 2 (riga 1, colonna 2, pagina 1), 12 (riga 2, "
           "colonna 8, pagina 1)\n"
           "resi 0, punti assenti in b.cod: 8\n"
           "  byte 67 (punti 14): 8 volte, alle posizioni 1 (riga 1, colonna 1, pagina 1), 3 "
           "(riga 1, colonna 3, pagina 1), 5 (riga 2, colonna 1, pagina 1), 6 (riga 2, colonna 2, "
           "pagina 1), 7 (riga 2, colonna 3, pagina 1), ...\n"
           "fine dei dati: alla fine del file\n"
           "byte finali 0 e 26 scartati: 0\n"
           "reversibile: no: alla posizione 1 (riga 1, colonna 1, pagina 1) il byte 67 torna "
           "come 0\n" +
           paper(2, 8) + "esito: conversione con perdite (10 byte)\n",
       "",
       1,
       {}},
      {"form feeds count the pages",
       {table_a, table_b, {"f.bra", "A\x0c\nB\x0cx"}},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (6 byte)\n" + head +
           "invariati (da 0 a 32): 3\n"
           "convertiti: 2\n"
           "resi 0, senza punti in a.cod: 1\n"
           "  byte 120: 1 volta, alla posizione 6 (riga 2, colonna 3, pagina 3)\n"
           "resi 0, punti assenti in b.cod: 0\n"
           "fine dei dati: alla fine del file\n"
           "byte finali 0 e 26 scartati: 0\n"
           "reversibile: no: tornano 5 byte su 6 byte\n" +
           three_pages + "esito: conversione con perdite (1 byte)\n",
       "",
       1,
       {}},
      {"a byte 26 inside the file ends the data",
       {table_a,
        table_b,
        {"f.bra",
         "aB\x1a"
         "BB"}},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (5 byte)\n" + head +
           "invariati (da 0 a 32): 0\n"
           "convertiti: 2\n"
           "resi 0, senza punti in a.cod: 0\n"
           "resi 0, punti assenti in b.cod: 0\n"
           "fine dei dati: un byte 26 alla posizione 3 (riga 1, colonna 3, pagina 1): 3 byte "
           "restano fuori\n"
           "byte finali 0 e 26 scartati: 0\n"
           "reversibile: no: tornano 2 byte su 5 byte\n" +
           paper(1, 2) + "esito: conversione con perdite (3 byte)\n",
       "",
       1,
       {}},
      {"trailing bytes 0 and 26 of a short last record",
       {table_a, table_b, {"f.bra", std::string("aB\0\x1a\0", 5)}},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (5 byte)\n" + head +
           "invariati (da 0 a 32): 0\n"
           "convertiti: 2\n"
           "resi 0, senza punti in a.cod: 0\n"
           "resi 0, punti assenti in b.cod: 0\n"
           "fine dei dati: alla fine del file\n"
           "byte finali 0 e 26 scartati: 3\n"
           "reversibile: no: tornano 2 byte su 5 byte\n" +
           paper(1, 2) + "esito: conversione con perdite (3 byte)\n",
       "",
       1,
       {}},
      {"a final byte 0 of a whole record is kept",
       {table_a, table_b, {"f.bra", std::string(511, 'a') + std::string(1, '\0')}},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (512 byte)\n" + head +
           "invariati (da 0 a 32): 1\n"
           "convertiti: 511\n" +
           clean + "reversibile: sì\n" + one_line_over + "esito: nessuna perdita\n",
       "",
       0,
       {}},
      {"a line over the width of the paper is reported",
       {table_a, table_b, {"f.bra", "aB\r\n"}},
       {"analizza", "--larghezza", "1", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (4 byte)\n" + head + "invariati (da 0 a 32): 2\nconvertiti: 2\n" + clean +
           "reversibile: sì\n"
           "pagine: 1 (divise dai salti pagina)\n"
           "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
           "celle per riga: al più 2; righe più lunghe di 1: 1\n"
           "righe vuote: 0\n"
           "prima riga più lunga di 1: pagina 1, riga 1, oltre il margine dal byte 2\n"
           "esito: nessuna perdita\n",
       "",
       0,
       {}},
      {"under --severo a layout that does not fit makes the status 1",
       {table_a, table_b, {"f.bra", "aB\r\n"}},
       {"analizza", "--severo", "--larghezza", "1", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (4 byte)\n" + head + "invariati (da 0 a 32): 2\nconvertiti: 2\n" + clean +
           "reversibile: sì\n"
           "pagine: 1 (divise dai salti pagina)\n"
           "righe: 1, al più 1 in una pagina; pagine con più di 25 righe: 0\n"
           "celle per riga: al più 2; righe più lunghe di 1: 1\n"
           "righe vuote: 0\n"
           "prima riga più lunga di 1: pagina 1, riga 1, oltre il margine dal byte 2\n"
           "esito: nessuna perdita\n",
       "tramuta analizza: f.bra: avviso: il file non sta sulla carta: 1 righe più lunghe di 1, 0 "
       "pagine con più di 25 righe\n",
       1,
       {}},
      {"under --severo --silenzioso the status alone says it",
       {table_a, table_b, {"f.bra", "a\nb\n"}},
       {"analizza", "-q", "--severo", "--righe", "1", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "",
       "",
       1,
       {}},
      {"--severo with a layout that fits changes nothing",
       {table_a, table_b, {"f.bra", "aB\r\n"}},
       {"analizza", "--severo", "--righe", "1", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "file: f.bra (4 byte)\n" + head + "invariati (da 0 a 32): 2\nconvertiti: 2\n" + clean +
           "reversibile: sì\n"
           "pagine: 1 (divise dai salti pagina)\n"
           "righe: 1, al più 1 in una pagina; pagine con più di 1 righe: 0\n"
           "celle per riga: al più 2; righe più lunghe di 40: 0\n"
           "righe vuote: 0\n"
           "prima riga più lunga di 40: nessuna\n"
           "esito: nessuna perdita\n",
       "",
       0,
       {}},
      {"several files, one report each; a missing one gives status 2",
       {table_a, table_b, {"f.bra", "a"}, {"g.bra", "x"}},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra", "manca.bra", "g.bra"},
       "file: f.bra (1 byte)\n" + head + "invariati (da 0 a 32): 0\nconvertiti: 1\n" + clean +
           "reversibile: sì\n" + paper(1, 1) +
           "esito: nessuna perdita\n"
           "\n"
           "file: g.bra (1 byte)\n" +
           head +
           "invariati (da 0 a 32): 0\n"
           "convertiti: 0\n"
           "resi 0, senza punti in a.cod: 1\n"
           "  byte 120: 1 volta, alla posizione 1 (riga 1, colonna 1, pagina 1)\n"
           "resi 0, punti assenti in b.cod: 0\n"
           "fine dei dati: alla fine del file\n"
           "byte finali 0 e 26 scartati: 0\n"
           "reversibile: no: tornano 0 byte su 1 byte\n" +
           paper(1, 1) + "esito: conversione con perdite (1 byte)\n",
       "tramuta analizza: manca.bra: file non trovato\n",
       2,
       {}},
      {"several files under --silenzioso: the status alone",
       {table_a, table_b, {"f.bra", "a"}, {"g.bra", "x"}},
       {"analizza", "-q", "--da", "a.cod", "--a", "b.cod", "f.bra", "g.bra"},
       "",
       "",
       1,
       {}},
      {"a file from standard input",
       {table_a, table_b},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "-"},
       "file: - (2 byte)\n" + head + "invariati (da 0 a 32): 0\nconvertiti: 2\n" + clean +
           "reversibile: sì\n" + paper(1, 2) + "esito: nessuna perdita\n",
       "",
       0,
       {},
       "aB"},
      {"a missing file",
       {table_a, table_b},
       {"analizza", "--da", "a.cod", "--a", "b.cod", "f.bra"},
       "",
       "tramuta analizza: f.bra: file non trovato\n",
       2,
       {}},
      {"a table that does not load",
       {table_a, {"c.cod", "1 c\n\n"}, {"f.bra", "a"}},
       {"analizza", "--da", "c.cod", "--a", "a.cod", "f.bra"},
       "",
       "tramuta analizza: c.cod: formato irregolare alla riga 2\n",
       2,
       {}},
  };
  // Status 1 means bytes lost or, under --severo, a layout too big for the paper; without --severo
  // an overlong line is reported and the status stays 0. A file or table that cannot be read gives
  // 2, which outranks a loss in another file. Under --silenzioso the status is the only result.
  // Final bytes 0 and 26 are dropped only from a last record shorter than 512 bytes, so the
  // 512-byte row keeps its zero.
  run_cases(cases);
}

// Rows for the display of cells. A byte without a cell is marked in the output and leaves the
// status at 0; the rows that end with 2 are those where a file could not be read.
TEST_F(TramutaTest, MostraCases) {
  // The entry for byte 67 is the odd one: 9 is no dot, so C has a code but no cell that can be
  // drawn, and it gets a different mark from Z, which has no code at all.
  const file t{"t.cod", "1 t\n65 1\n66 12\n67 9\n"};
  // Dot n sets bit n - 1 above U+2800: dot 1 gives U+2801 and dot 8 gives U+2880. The entry 87 has
  // its digits out of order on purpose and must still give dots 7 and 8, 0x40 + 0x80, so U+28C0.
  // With eight dots every bit is set, U+28FF.
  const file dots{"d.cod",
                  "1 d\n65 1\n66 2\n67 3\n68 4\n69 5\n70 6\n71 7\n72 8\n73 12345678\n74 87\n"};
  // The part of the legend that does not depend on the file. Rows append the line on bytes without
  // a cell, which is printed even when there are none, and then the lines that appear only if
  // their mark or layout rule was used.
  const std::string legend =
      "\nlegenda:\n"
      "  \u2800 cella vuota (spazio); \u2801 ... \u28ff punti da 1 a 8 (U+2800 più un bit per "
      "punto)\n";
  // With --affianca the cells are padded to the widest row and two more spaces follow: the lone C
  // beside a row of four cells gets 3 + 2 = 5 spaces. Without it, "A\tB" shows seven spaces,
  // because the tab goes from column 1 to column 8. A lone CR starts a new row and a byte 0 is
  // shown as a space.
  const std::vector<cli_case> cases = {
      {"lines, a page break, marks and their legend",
       {t,
        {"f.bra",
         "AB A\r\nC\x0c"
         "AZ\n"}},
       {"mostra", "--tabella", "t.cod", "f.bra"},
       "\u2801\u2803\u2800\u2801\n"
       "\u25c7\n"
       "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
       "\u2801\u25a1\n" +
           legend +
           "  \u25a1 byte senza cella in t.cod: 90 (1 volta)\n"
           "  \u25c7 codice dei punti con cifre fuori da 1 a 8: 67 (1 volta)\n",
       "",
       0,
       {}},
      {"side by side with the bytes as characters",
       {t,
        {"f.bra",
         "AB A\r\nC\x0c"
         "A\xe8\x01\n"}},
       {"mostra", "--tabella", "t.cod", "--affianca", "f.bra"},
       "\u2801\u2803\u2800\u2801  AB A\n"
       "\u25c7     C\n"
       "\u2500\u2500 fine della pagina 1 \u2500\u2500\n"
       "\u2801\u25a1\u25a1   A\u00e8\u00b7\n" +
           legend +
           "  \u25a1 byte senza cella in t.cod: 1 (1 volta), 232 (1 volta)\n"
           "  \u25c7 codice dei punti con cifre fuori da 1 a 8: 67 (1 volta)\n"
           "  \u00b7 byte senza carattere da mostrare\n",
       "",
       0,
       {}},
      {"one bit per dot, dots 1 to 8",
       {dots, {"f.bra", "ABCDEFGHIJ"}},
       {"mostra", "--tabella", "d.cod", "f.bra"},
       "\u2801\u2802\u2804\u2808\u2810\u2820\u2840\u2880\u28ff\u28c0\n" + legend +
           "  \u25a1 byte senza cella in d.cod: nessuno\n",
       "",
       0,
       {}},
      {"layout bytes as layout: a tab, a lone CR, a byte 0",
       {t, {"f.bra", std::string("A\tB\rA\0B\n", 8)}},
       {"mostra", "-t", "t.cod", "f.bra"},
       "\u2801       \u2803\n"
       "\u2801 \u2803\n" +
           legend +
           "  \u25a1 byte senza cella in t.cod: nessuno\n"
           "  impaginazione: un CR da solo va a capo, una tabulazione porta alla colonna multipla "
           "di 8, un byte 0 è uno spazio\n",
       "",
       0,
       {}},
      {"several files, each with its name, without the legend",
       {t, {"f.bra", "AB\n"}, {"g.bra", "BA"}},
       {"mostra", "-t", "t.cod", "--senza-legenda", "f.bra", "g.bra"},
       "==> f.bra <==\n"
       "\u2801\u2803\n"
       "\n"
       "==> g.bra <==\n"
       "\u2803\u2801\n",
       "",
       0,
       {}},
      {"a long line beside its characters goes on in rows of 80",
       {t, {"f.bra", std::string(81, 'A') + "\nB\n"}},
       {"mostra", "-t", "t.cod", "--affianca", "--senza-legenda", "f.bra"},
       [] {
         // The row is built by a lambda called on the spot. A Braille cell takes three bytes in
         // UTF-8, so it cannot be repeated with the std::string(count, char) constructor used for
         // the letters.
         std::string row;
         for (int i = 0; i < 80; ++i) row += "\u2801";
         // 81 letters wrap after 80, leaving one cell for the second row. That row and the
         // separate line B are padded with 79 spaces to the width of the full row before the
         // two-space gap.
         return row + "  " + std::string(80, 'A') + "\n" + "\u2801" + std::string(79, ' ') +
                "  A\n" + "\u2803" + std::string(79, ' ') + "  B\n";
       }(),
       "",
       0,
       {}},
      {"standard input",
       {t},
       {"mostra", "-t", "t.cod", "--senza-legenda", "-"},
       "\u2803\u2801\n",
       "",
       0,
       {},
       "BA"},
      {"a special file is not read",
       {t},
       {"mostra", "-t", "t.cod", "/dev/zero"},
       "",
       "tramuta mostra: /dev/zero: non è un file regolare\n",
       2,
       {}},
      {"a missing file",
       {t},
       {"mostra", "--tabella", "t.cod", "f.bra"},
       "",
       "tramuta mostra: f.bra: file non trovato\n",
       2,
       {}},
  };
  run_cases(cases);
}

// Guards the cost of padding. Rows are at most 80 cells wide beside the characters, so the width
// that short lines are padded to has a limit however long the longest line is.
TEST_F(TramutaTest, MostraBesideTheCharactersGrowsLinearlyWithTheInput) {
  // One long line and many short ones: padding every row to the long line
  // would write about 20,000 x 20,000 bytes.
  std::string body = std::string(20000, 'A') + "\n";
  // The body comes to 20001 + 40000 = 60001 bytes. Each short line costs 3 bytes for its cell, 79
  // + 2 spaces, the letter and the line feed, 86 in all, so the report is expected near 1.8
  // million bytes with the 250 rows of the long line.
  for (int i = 0; i < 20000; ++i) body += "B\n";
  lay({{"t.cod", "1 t\n65 1\n66 12\n"}, {"f.bra", body}});
  std::string out, err;
  ASSERT_EQ(run({"mostra", "-t", "t.cod", "--affianca", "f.bra"}, out, err), 0) << err;
  // The bound is about 6 million bytes: more than three times the expected size, yet far under the
  // roughly 400 million that padding to the longest line would give. The legend is small enough
  // not to matter.
  EXPECT_LT(out.size(), 100 * body.size());
  // Each short line is still padded to the widest row.
  const std::string short_row = "\u2803" + std::string(79, ' ') + "  B\n";
  // Without this check the size limit could also be met by leaving out the padding, which would
  // break the columns.
  EXPECT_NE(out.find(short_row), std::string::npos);
}

// Rows for the parsing of arguments and the help texts. Most of them name files that were not laid
// down: the complaint must be about the command line, which shows that it is checked before a file
// is looked for.
TEST_F(TramutaTest, CommandLineCases) {
  // A short option is reported under its long name, so "-d" without a value speaks of "--da". The
  // bad number "tre" is matched only up to "valore non valido: ", leaving the wording after it
  // free. Help texts are matched by their first lines and a closing "*", so options can be added
  // without touching these rows.
  const std::vector<cli_case> cases = {
      {"version", {}, {"--version"}, "tramuta 1.0\n", "", 0, {}},
      {"no subcommand",
       {},
       {},
       "",
       "tramuta: manca il sottocomando (converti, verifica, analizza, mostra, indovina, importa, "
       "esporta o tabelle)\n"
       "per l'aiuto: tramuta --help\n",
       2,
       {}},
      {"an unknown subcommand",
       {},
       {"cambia"},
       "",
       "tramuta: sottocomando sconosciuto: cambia\nper l'aiuto: tramuta --help\n",
       2,
       {}},
      {"an option without its value",
       {},
       {"mostra", "--tabella"},
       "",
       "tramuta mostra: --tabella: manca il valore\nper l'aiuto: tramuta mostra --help\n",
       2,
       {}},
      {"an option that is not there",
       {},
       {"verifica", "--lento", "t.cod"},
       "",
       "tramuta verifica: opzione sconosciuta: --lento\nper l'aiuto: tramuta verifica --help\n",
       2,
       {}},
      {"an option of no subcommand",
       {},
       {"-x"},
       "",
       "tramuta: opzione sconosciuta: -x\nper l'aiuto: tramuta --help\n",
       2,
       {}},
      {"arguments that no option takes",
       {},
       {"aiuto", "converti", "verifica"},
       "",
       "tramuta aiuto: argomenti non previsti: verifica\nper l'aiuto: tramuta aiuto --help\n",
       2,
       {}},
      {"a short option without its value",
       {},
       {"converti", "-d"},
       "",
       "tramuta converti: --da: manca il valore\nper l'aiuto: tramuta converti --help\n",
       2,
       {}},
      {"an option given twice",
       {},
       {"converti", "--da", "a.cod", "--da", "b.cod", "-a", "c.cod", "x"},
       "",
       "tramuta converti: --da: opzione data più di una volta\n"
       "per l'aiuto: tramuta converti --help\n",
       2,
       {}},
      {"a value that is not a number",
       {},
       {"converti", "-d", "a.cod", "-a", "b.cod", "-j", "tre", "x"},
       "",
       "tramuta converti: valore non valido: *\nper l'aiuto: tramuta converti --help\n",
       2,
       {}},
      {"--silenzioso and --dettagli together",
       {},
       {"verifica", "-q", "-v", "t.cod"},
       "",
       "tramuta verifica: --silenzioso e --dettagli non vanno insieme\n"
       "per l'aiuto: tramuta verifica --help\n",
       2,
       {}},
      {"version, short", {}, {"-V"}, "tramuta 1.0\n", "", 0, {}},
      {"version, in Italian", {}, {"--versione"}, "tramuta 1.0\n", "", 0, {}},
      {"help of converti",
       {},
       {"converti", "--help"},
       "converte i file da una tabella dei codici a un'altra, come Tramutex\n"
       "Uso: tramuta converti [OPZIONI] [FILE...]\n*",
       "",
       0,
       {}},
      {"help of verifica",
       {},
       {"verifica", "-h"},
       "controlla tabelle dei codici senza convertire\n"
       "Uso: tramuta verifica [OPZIONI] [TABELLA.cod...]\n*",
       "",
       0,
       {}},
      {"help of analizza",
       {},
       {"analizza", "--help"},
       "dice prima di convertire quali byte passano, cambiano o vanno persi\n"
       "Uso: tramuta analizza [OPZIONI] FILE...\n*",
       "",
       0,
       {}},
      {"help of mostra",
       {},
       {"mostra", "--help"},
       "mostra le celle dei file in Braille Unicode\nUso: tramuta mostra [OPZIONI] FILE...\n*",
       "",
       0,
       {}},
      {"aiuto alone is the help of tramuta",
       {},
       {"aiuto"},
       "tramuta: converte, verifica e mostra file Braille e tabelle dei codici\n"
       "Uso: tramuta [OPZIONI] SOTTOCOMANDO\n*",
       "",
       0,
       {}},
      {"help, in English, of a subcommand",
       {},
       {"help", "verifica"},
       "controlla tabelle dei codici senza convertire\n"
       "Uso: tramuta verifica [OPZIONI] [TABELLA.cod...]\n*",
       "",
       0,
       {}},
      {"aiuto of a subcommand that does not exist",
       {},
       {"aiuto", "cambia"},
       "",
       "tramuta aiuto: sottocomando sconosciuto: cambia\n"
       "i sottocomandi: converti, verifica, analizza, mostra, indovina, importa, esporta o "
       "tabelle\n",
       2,
       {}},
  };
  // With no files given, the comparison of the folder before and after still has a use: it shows
  // that a usage error or a help text creates nothing.
  run_cases(cases);
}

// A stream that takes nothing, as a full disk or a closed pipe.
class refusing_buf : public std::streambuf {
 protected:
  // The buffer has no put area, so each single character written comes here, and the end-of-file
  // value tells the stream that it failed.
  int_type overflow(int_type) override { return traits_type::eof(); }
  // Blocks of characters take this way instead. Reporting 0 written for a longer block makes the
  // stream set its bad bit. A block of length 0 is no failure, and flushing alone is none either,
  // so the stream breaks only once something is really written.
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// Checks that output lost on its way is not reported as success, even when the conversion itself
// went well.
TEST_F(TramutaTest, AStreamThatCannotBeWrittenEndsWithStatusOne) {
  // Laid once for the whole table of rows, unlike run_cases: an output written by one row is still
  // there for the next and is replaced. The C in "x.bra" matters, since it causes the warning that
  // the row with the broken standard error needs.
  lay({table_a, table_b, {"x.bra", "AC"}, {"t.cod", "1 t\n65 1\n"}});
  struct row {
    const char* what;
    std::vector<std::string> args;
    // Exactly one of the two streams is broken in each row: standard output if true, standard
    // error if false.
    bool out_fails;
    int status;
    // Looked at only when standard output is the broken one; in the other case there is no working
    // error stream to read, so the text stays empty and is not compared.
    std::string err;  // what reaches the standard error that works
  };
  // In the first row the warning about C still arrives, ahead of the message that standard output
  // could not be written. The rows with "*" leave the text open and check the status alone.
  const row rows[] = {
      {"converti, standard output", ab({"x.bra"}), true, 1,
       unmatched_c("x.bra", "1 byte diventa 0") +
           "tramuta converti: impossibile scrivere lo standard output\n"},
      {"converti to standard output", ab({"x.bra", "-o", "-"}), true, 1, "*"},
      {"verifica, standard output",
       {"verifica", "t.cod"},
       true,
       1,
       "tramuta verifica: impossibile scrivere lo standard output\n"},
      {"converti, standard error with a warning", ab({"x.bra"}), false, 1, ""},
      {"help", {"--help"}, true, 1, "*"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The argument list is built here again because the fixture's run makes its own string streams
    // and offers no way to pass a broken one.
    std::vector<const char*> argv{"tramuta"};
    for (const std::string& a : r.args) argv.push_back(a.c_str());
    std::istringstream in;
    // Declared before the stream that points to it, so that it is destroyed after it.
    refusing_buf refuse;
    std::ostream broken(&refuse);
    std::ostringstream good;
    std::ostream& out = r.out_fails ? broken : good;
    std::ostream& err = r.out_fails ? static_cast<std::ostream&>(good) : broken;
    EXPECT_EQ(tramuta::run(static_cast<int>(argv.size()), argv.data(), in, out, err, false),
              r.status);
    if (r.out_fails) {
      EXPECT_TRUE(lines_match(r.err, good.str())) << good.str();
    }
  }
}

// The subcommands that the help of tramuta lists, aiuto left out.
std::vector<std::string> listed_subcommands(const std::string& help) {
  // Reads the names from the help text itself, so a subcommand added later is covered by the test
  // below without a change here. If the heading is not found the list is empty, and the caller's
  // search for the four known names then fails.
  std::vector<std::string> v;
  std::size_t at = help.find("\nSottocomandi:\n");
  if (at == std::string::npos) return v;
  // 15 is the length of the heading searched for: a line feed, the 13 characters of
  // "Sottocomandi:" and another line feed. Reading starts at the first entry.
  std::istringstream lines(help.substr(at + 15));
  // The list ends at the first empty line or at the end of the text.
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    std::string name;
    // The extraction skips the indentation and stops at the next space, so only the first word of
    // the entry is kept.
    std::istringstream(line) >> name;
    // An entry with a second name is written with a comma after the first, which sticks to the
    // word just read.
    if (!name.empty() && name.back() == ',') name.pop_back();
    if (name != "aiuto") v.push_back(name);
  }
  return v;
}

// Holds each help text to one layout: examples first, then one closing paragraph on the exit
// statuses.
TEST_F(TramutaTest, EveryHelpEndsWithExamplesAndExitStatuses) {
  std::string main_help, unused;
  ASSERT_EQ(run({"--help"}, main_help, unused), 0);
  std::vector<std::string> subs = listed_subcommands(main_help);
  // Protects the loop below from passing with nothing to do: if the list were misread and came
  // back empty, these four names would be missing.
  for (const char* mine : {"converti", "verifica", "analizza", "mostra"})
    EXPECT_NE(std::find(subs.begin(), subs.end(), mine), subs.end()) << main_help;
  // The empty name stands for the program without a subcommand, so its own help goes through the
  // same checks.
  subs.insert(subs.begin(), "");
  for (const std::string& name : subs) {
    const char* sub = name.c_str();
    SCOPED_TRACE(sub);
    std::string out, err;
    std::vector<std::string> args;
    if (*sub != '\0') args.push_back(sub);
    args.push_back("--help");
    ASSERT_EQ(run(args, out, err), 0);
    // The first block of examples is taken, and for the statuses the last paragraph that begins
    // this way; the order of the two is then compared. The assertions on both come before that,
    // since a text not found gives npos, which would make the comparison meaningless.
    std::size_t examples = out.find("\nEsempi:\n  tramuta ");
    std::size_t statuses = out.rfind("\nStato di uscita: 0 ");
    ASSERT_NE(examples, std::string::npos) << out;
    ASSERT_NE(statuses, std::string::npos) << out;
    EXPECT_LT(examples, statuses) << out;
    // Nothing but the exit statuses after them: one paragraph to the end.
    EXPECT_EQ(out.find("\n\n", statuses + 1), out.size() - 2) << out;
    if (*sub != 0) {
      EXPECT_NE(out.find(std::string("tramuta ") + sub), std::string::npos);
    }
  }
}

}  // namespace

namespace {

// The data of a block file as the block reader hands it out, and its
// conversion through a byte map: the oracle the batch is checked against.
std::string convert_by_rule(const std::string& file, const int (&map)[256]) {
  // The integer division rounds down to whole records of 512 bytes: 1025 gives 1024, leaving a
  // last record of one byte, and 512 gives 512, leaving none.
  std::size_t full = file.size() / 512 * 512;
  std::size_t end = file.size();
  // Zeros and 26s are trimmed from the end only inside a short last record, and the loop stops at
  // full, so the whole records before it keep theirs. A file of exactly 512 bytes that ends in 0
  // is not trimmed.
  if (end > full) {
    while (end > full && (file[end - 1] == '\0' || file[end - 1] == '\x1a')) --end;
  }
  std::string out;
  // The first byte 26 that remains ends the data and is not put out itself. The index goes through
  // unsigned char because a plain char may be signed, and bytes from 128 up would then index
  // before the start of the map.
  for (std::size_t i = 0; i < end && file[i] != '\x1a'; ++i)
    out += static_cast<char>(map[static_cast<unsigned char>(file[i])]);
  return out;
}

// Converts 60 files in one run and compares each output, the order of the report lines and the
// counts with values worked out here, once with one worker and once with eight.
TEST_F(TramutaTest, ParallelBatchGivesEachFileItsOwnBytes) {
  // Every byte 33..126 gets a cell; the target writes them in reverse order.
  std::string src = "1 s\n", dst = "2 d\n";
  // The expected byte for each source byte, filled alongside the two tables so that they cannot
  // drift apart.
  int map[256];
  // Bytes 0 to 32 stand for themselves, and the rest start as 0, the result for a byte without a
  // cell. The loop that follows overwrites 33 to 126, so 127 to 255 keep the 0.
  for (int b = 0; b < 256; ++b) map[b] = b <= 32 ? b : 0;
  for (int b = 33; b <= 126; ++b) {
    // Adding 1000 gives each byte its own code, different from the others. For byte 33 the source
    // says "33 1033" and the target "126 1033", so 33 becomes 159 - 33 = 126, and 126 becomes 33.
    // The conversion only needs equal codes on both sides.
    src += std::to_string(b) + " " + std::to_string(1000 + b) + "\n";
    dst += std::to_string(159 - b) + " " + std::to_string(1000 + b) + "\n";
    map[b] = 159 - b;
  }
  lay({{"s.cod", src}, {"d.cod", dst}, {"out/", ""}});
  // The seed is fixed and the standard defines this generator's sequence, so the files have the
  // same bytes on every run and host, and a failure can be repeated.
  std::mt19937 gen(7);
  // Sizes on, just under and just over one and two records, where the rules for the last record
  // change, together with an empty file and longer ones.
  const std::size_t sizes[] = {0, 1, 511, 512, 513, 1023, 1024, 1025, 5000, 70000};
  std::vector<std::string> names, bodies;
  for (int k = 0; k < 60; ++k) {
    std::string body(sizes[static_cast<std::size_t>(k) % std::size(sizes)], ' ');
    // One byte in 256 is a 26 on average, so a long random file mostly ends after a few hundred
    // bytes. The files whose number divides by 3 have their 26s replaced, so that conversions over
    // many records are tested too.
    for (char& c : body) c = static_cast<char>(gen() % 256);
    // Some files end in bytes 0 and 26, some hold no byte 26 at all.
    if (k % 3 == 0)
      for (char& c : body) c = c == '\x1a' ? 'x' : c;
    // Done after the replacement above. In a body of 1023 bytes the final 0 falls in a short
    // record and is trimmed; in one of 512 it closes a whole record and is kept. The body of one
    // byte becomes empty output.
    if (k % 4 == 1 && !body.empty()) body.back() = '\0';
    names.push_back("f" + std::to_string(k) + ".bra");
    bodies.push_back(body);
    lay({{names.back(), body}});
  }
  // Both passes are held to the same expected text, so the number of workers must not show in the
  // result.
  for (const char* lavori : {"1", "8"}) {
    SCOPED_TRACE(lavori);
    std::vector<std::string> args{"converti",   "--da", "s.cod",    "--a", "d.cod",
                                  "--cartella", "out",  "--lavori", lavori};
    args.insert(args.end(), names.begin(), names.end());
    std::string out, err;
    ASSERT_EQ(run(args, out, err), 0) << err;
    std::string want;
    // The report is put together in the order of the arguments. With eight workers a small file
    // may be done before a large one named earlier, and its line must still wait its turn.
    for (std::size_t k = 0; k < names.size(); ++k) {
      std::string expected = convert_by_rule(bodies[k], map);
      std::string output = "out/f" + std::to_string(k) + "-cnv.txt";
      // Bytes 127..255 have no cell in s.cod: they become 0, and are counted.
      long long zeros = std::count_if(bodies[k].begin(), bodies[k].begin() + expected.size(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 127; });
      // The size reported is that of the output, which is less than the source where a byte 26 or
      // trimming ended the data. For the same reason the zeros are counted only over the first
      // expected.size() source bytes. A source byte 0 passes as itself and is not among them.
      want += names[k] + " -> " + output + ": " + std::to_string(expected.size()) + " byte";
      // The part in brackets appears only when something was lost, with "1 reso" in the singular
      // and "resi" otherwise.
      if (zeros > 0)
        want += ", " + std::to_string(zeros) + (zeros == 1 ? " reso 0 (" : " resi 0 (") +
                std::to_string(zeros) + " senza punti in s.cod)";
      want += "\n";
      EXPECT_EQ(slurp(output), expected) << output;
    }
    // Compared exactly, not through lines_match, so line order and the final line feed are
    // covered.
    EXPECT_EQ(out, want);
    // None of them has a cell that the target lacks.
    EXPECT_EQ(err, "");
    // The first pass leaves correct files behind. If they stayed, a second pass that wrote nothing
    // would still find the right bytes.
    fs::remove_all("out");
    // --cartella wants a folder that exists, so an empty one has to be put back for the next pass.
    fs::create_directory("out");
  }
}

// Runs the interactive program in the current folder on one file and one
// table pair, as a user would answer its questions on a first run.
bool run_interactive(const std::string& file, int from, int to) {
  // Each call begins without these two files, so that the answers below meet the questions of a
  // first run and an earlier call has no influence. Removing a file that is not there is no error.
  fs::remove("tramutex.t12");
  fs::remove("tramutex.pth");
  // The temporary stream is destroyed at the end of this statement, which writes out and closes
  // the file before the program reads it. The answers are the file, the number of the source
  // table, the number of the target table and an empty line.
  std::ofstream("risposte.txt", std::ios::binary) << file << "\n" << from << "\n" << to << "\n\n";
  std::string command =
      std::string("\"") + TRAMUTEX_INTERACTIVE + "\" < risposte.txt > console.txt";
  // Redirections and the quotes around the program's path are handled by the host's command
  // processor. A status other than 0 comes back as false, and the screen output stays in
  // console.txt for a look after a failure.
  return std::system(command.c_str()) == 0;
}

// Runs 16 table pairs, each table with itself included, on three samples: one batch call per pair
// against three interactive calls.
TEST_F(TramutaTest, BatchAndInteractiveGiveTheSameBytesForTheSamples) {
  const fs::path examples = fs::path(TRAMUTEX_SOURCE_DIR) / "examples";
  // The position in this list, counted from 1, is the answer given to the interactive program,
  // while the batch gets the name. A table added or moved here has to keep the two in step, or
  // different pairs would be compared.
  const char* tables[] = {"brf.cod", "francese.cod", "italiano.cod", "tedesco.cod"};
  const char* samples[] = {"dante.brf", "inglese.brf", "dante-it.bra"};
  for (const char* t : tables) fs::copy_file(examples / t, t);
  for (const char* s : samples) fs::copy_file(examples / s, s);
  // Both programs make the same output names, so the batch writes to a folder of its own and the
  // interactive output stays in the current one.
  fs::create_directory("batch");
  // The interactive table list numbers the tables in this order.
  for (int from = 1; from <= 4; ++from) {
    for (int to = 1; to <= 4; ++to) {
      SCOPED_TRACE(std::string(tables[from - 1]) + " -> " + tables[to - 1]);
      std::string out, err;
      std::vector<std::string> args{"converti",     "--da",       tables[from - 1], "--a",
                                    tables[to - 1], "--cartella", "batch"};
      args.insert(args.end(), std::begin(samples), std::end(samples));
      ASSERT_EQ(run(args, out, err), 0) << err;
      for (const char* s : samples) {
        ASSERT_TRUE(run_interactive(s, from, to)) << s;
        std::string name(s);
        // "dante-it.bra" gives "dante-it-cnv.txt", which does not collide with the "dante-cnv.txt"
        // of "dante.brf".
        std::string output = name.substr(0, name.rfind('.')) + "-cnv.txt";
        std::string interactive = slurp(output);
        // Two empty results would be equal, so the comparison that follows means something only if
        // there are bytes to compare.
        EXPECT_FALSE(interactive.empty()) << s;
        EXPECT_EQ(slurp("batch/" + output), interactive) << s;
        // Removed so that the next pair cannot be compared with the output of this one if the
        // interactive program writes nothing.
        fs::remove(output);
      }
    }
  }
  std::string out, err;
  // The loop shows only that the two programs agree, and both could change together. This last
  // conversion is therefore held against a stored result.
  ASSERT_EQ(run({"converti", "--da", "brf.cod", "--a", "italiano.cod", "dante.brf"}, out, err), 0);
  EXPECT_EQ(slurp("dante-cnv.txt"),
            slurp(fs::path(TRAMUTEX_SOURCE_DIR) / "tests/data/dante-brf-a-italiano.txt"));
}

}  // namespace

namespace {

// What a terminal shows of text written to it: "\r" takes the cursor back
// to the start of the line, later characters overwrite, "\n" ends the line.
// Returns the lines ended, then the line left on the screen after "|".
std::string screen(const std::string& text) {
  // line is the row being written and col the place of the cursor in it; lines collects the rows
  // that are finished. Columns are counted in bytes, which is enough for the plain text used here.
  std::string lines, line;
  std::size_t col = 0;
  for (char c : text) {
    if (c == '\r') {
      // The row is kept, as on a real terminal: "abc\rx" leaves "xbc". Remains of a longer
      // progress line that were not wiped would therefore show up in the comparison.
      col = 0;
    } else if (c == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines += line + "\n";
      line.clear();
      col = 0;
    } else {
      // col is at most line.size(), since it restarts at 0 and moves one place per character, so
      // writing at the end is a plain append and leaves no gap.
      if (col < line.size())
        line[col] = c;
      else
        line += c;
      ++col;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // Spaces at the end of a row cannot be seen, so they are dropped. A progress line wiped with
  // spaces leaves nothing, and the result then ends in a bare "|".
  return lines + "|" + line;
}

// Calls converti directly with a messages object, because the fixture's run takes no setting for
// the progress display.
TEST_F(TramutaTest, ProgressLineNeverMixesWithOtherLines) {
  // One MiB makes the counter show a round "1.0 MiB", and the C in the last file adds a warning,
  // so a result line, an error and a warning each have to get past the progress line.
  lay({table_a, table_b, {"x.bra", std::string(1024 * 1024, 'A')}, {"y.bra", "C"}});
  tramuta::converti_opts o;
  o.da = "a.cod";
  o.a = "b.cod";
  o.files = {"x.bra", "manca.bra", "y.bra"};
  o.lavori = 1;
  // Both streams on one terminal.
  std::istringstream in;
  std::ostringstream both;
  // The same stream is given for output and errors, which keeps the true order of what was written
  // to each. The final true turns the progress line on.
  tramuta::messages m("converti", in, both, both, tramuta::verbosity::normal, true);
  EXPECT_EQ(tramuta::converti(o, m), 1);
  const std::string text = both.str();
  // The status is 1 for the missing file, yet the file after it is converted. Each message must
  // stand on its own row without remains of the progress text, and the "|" with nothing after it
  // says that the last row was wiped.
  EXPECT_EQ(screen(text),
            "x.bra -> x-cnv.txt: 1048576 byte\n"
            "tramuta converti: manca.bra: file non trovato\n"
            "y.bra -> y-cnv.txt: 1 byte, 1 reso 0 (1 con punti assenti in b.cod)\n" +
                unmatched_c("y.bra", "1 byte diventa 0") + "|")
      << text;
  // The progress was shown, counting files and MiB.
  EXPECT_NE(text.find("\rfile 1 su 3, 1.0 MiB convertiti"), std::string::npos) << text;
  // The missing file counts as one of the three. The one byte of the last file is too little to
  // move the figure from 1.0. The raw text is searched here, since the screen picture no longer
  // holds these rows.
  EXPECT_NE(text.find("\rfile 3 su 3, 1.0 MiB convertiti"), std::string::npos) << text;
}

// The progress display is asked for and the verbosity is quiet: the quiet setting has to win. Both
// streams must be empty, so the result line of the file is suppressed as well.
TEST_F(TramutaTest, NoProgressLineUnderSilenzioso) {
  lay({table_a, table_b, {"x.bra", "A"}});
  tramuta::converti_opts o;
  o.da = "a.cod";
  o.a = "b.cod";
  o.files = {"x.bra"};
  std::istringstream in;
  std::ostringstream out, err;
  tramuta::messages m("converti", in, out, err, tramuta::verbosity::quiet, true);
  EXPECT_EQ(tramuta::converti(o, m), 0);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
