// SPDX-License-Identifier: LGPL-2.1-or-later
// converti in process: the output names, the standard streams, the files
// refused, and the bytes against a rule and against the interactive program.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tramuta/inputs.h"
#include "tramuta/test_util.h"

namespace testutil = records::testutil;
using tables::codes;
using tables::load_status;
using tables::load_table;

namespace {

using namespace tramuta_test;
using testutil::slurp;

// The body is empty because the set-up comes from fixture; the class gives the TEST_F tests below
// their common name. They lay and read files by relative names, and one of them empties the
// current folder, so each test has to run in a folder made for it.
class ConvertiTest : public fixture {};

// Built to be max_base characters long: max_base - 4 letters and the four of ".bra". The refusals
// in naming_cases spell the limit out as 120, so a change of max_base needs a change of those
// texts too.
const std::string longest = std::string(tramuta::max_base - 4, 'n') + ".bra";
// One more letter in front gives max_base + 1 characters and keeps the extension, so nothing but
// the length can be the reason for the refusal. It is built from longest and must stay below it,
// since objects of one source file are initialised in the order they are defined.
const std::string too_long = "n" + longest;

const cli_case report_cases[] = {
    {
        .what = "one file, beside its source, with the byte the target lacks",
        .given = {table_a, table_b, {"x.bra", "AB C\r\nD\x0c"}},
        .args = ab({"x.bra"}),
        .out = "x.bra -> x-cnv.txt: 8 byte, 1 reso 0 (1 con punti assenti in b.cod)\n",
        .err = unmatched_c("x.bra", "1 byte diventa 0"),
        .status = 1,  // a loss
        .after = {table_a,
                  table_b,
                  {"x-cnv.txt", std::string("!\" \0\r\n#\x0c", 8)},
                  {"x.bra", "AB C\r\nD\x0c"}},
    },
    {
        .what = "the unmatched cell is told only for the files that hold it",
        .given = {table_a, table_b, {"x.bra", "ACC"}, {"y.bra", "AB"}, {"z.bra", "xC"}},
        .args = ab({"x.bra", "y.bra", "z.bra"}),
        .out =
            "x.bra -> x-cnv.txt: 3 byte, 2 resi 0 (2 con punti assenti in b.cod)\n"
            "y.bra -> y-cnv.txt: 2 byte\n"
            "z.bra -> z-cnv.txt: 2 byte, 2 resi 0 (1 senza punti in a.cod, 1 con punti assenti in "
            "b.cod)\n",
        .err =
            unmatched_c("x.bra", "2 byte diventano 0") + unmatched_c("z.bra", "1 byte diventa 0"),
        .status = 1,  // a loss
        .after = {table_a,
                  table_b,
                  {"x-cnv.txt", std::string("!\0\0", 3)},
                  {"x.bra", "ACC"},
                  {"y-cnv.txt", "!\""},
                  {"y.bra", "AB"},
                  {"z-cnv.txt", std::string("\0\0", 2)},
                  {"z.bra", "xC"}},
    },
    {
        .what = "the bytes without a cell in the source table are notes under --dettagli",
        .given = {table_a, table_b, {"x.bra", "xAx"}},
        .args = ab({"-v", "x.bra"}),
        .out = "x.bra -> x-cnv.txt: 3 byte, 2 resi 0 (2 senza punti in a.cod)\n",
        .err = "tramuta converti: x.bra: nota: il byte 120 non ha punti in a.cod: 2 byte diventano "
               "0\n",
        .status = 1,  // a loss
        .after = {table_a, table_b, {"x-cnv.txt", std::string("\0!\0", 3)}, {"x.bra", "xAx"}},
    },
    {
        .what = "--silenzioso writes only the errors",
        .given = {table_a, table_b, {"x.bra", "C"}},
        .args = ab({"-q", "x.bra", "manca.bra", "y"}),
        .err = "tramuta converti: manca.bra: file non trovato\n"
               "tramuta converti: y.bra: file non trovato\n",
        .status = 1,
        .after = {table_a, table_b, {"x-cnv.txt", std::string("\0", 1)}, {"x.bra", "C"}},
    },
};

// Each file's line, and the warnings and notes of the files that hold them.
TEST_F(ConvertiTest, TellsPerFileWhatBecameZero) { run_cases(report_cases); }

// The output name is the source name with its extension replaced by -cnv.txt, in the source's
// folder unless --cartella gives another. So sub/y, which names nothing as it stands, is read as
// sub/y.bra and written to sub/y-cnv.txt. The length limit is on the source name only: longest
// gives an output four characters longer than itself and still converts. For a name that is too
// long, being a folder is told before the length.
const cli_case naming_cases[] = {
    {
        .what = "an output folder given with its separator takes no second one",
        .given = {table_a, table_b, {"in.txt", "AD"}, {"out/", ""}},
        .args = ab({"--cartella", "out/", "in.txt"}),
        .out = "in.txt -> out/in-cnv.txt: 2 byte\n",
        .status = 0,
        .after = {table_a, table_b, {"in.txt", "AD"}, {"out/", ""}, {"out/in-cnv.txt", "!#"}},
    },
    {
        .what = "a name without extension gets .bra, as in the dialogue",
        .given = {table_a, table_b, {"sub/", ""}, {"sub/y.bra", "DD"}},
        .args = ab({"sub/y"}),
        .out = "sub/y.bra -> sub/y-cnv.txt: 2 byte\n",
        .status = 0,
        .after = {table_a, table_b, {"sub/", ""}, {"sub/y-cnv.txt", "##"}, {"sub/y.bra", "DD"}},
    },
    {
        .what = "a name that exists is taken as given, with or without extension",
        .given = {table_a, table_b, {"noext", "DD"}, {"noext.bra", "AA"}},
        .args = ab({"noext"}),
        .out = "noext -> noext-cnv.txt: 2 byte\n",
        .status = 0,
        .after = {table_a, table_b, {"noext", "DD"}, {"noext-cnv.txt", "##"}, {"noext.bra", "AA"}},
    },
    {
        .what = "a dot of the folder is no extension dot, with either separator",
        .given = {table_a, table_b, {"d.2024/", ""}, {"d.2024/y.bra", "DD"}, {"d.2024/z.bra", "A"}},
        .args = ab({"d.2024/y", "d.2024\\z"}),
        .out = "d.2024/y.bra -> d.2024/y-cnv.txt: 2 byte\n"
               "d.2024/z.bra -> d.2024/z-cnv.txt: 1 byte\n",
        .status = 0,
        .after = {table_a,
                  table_b,
                  {"d.2024/", ""},
                  {"d.2024/y-cnv.txt", "##"},
                  {"d.2024/y.bra", "DD"},
                  {"d.2024/z-cnv.txt", "!"},
                  {"d.2024/z.bra", "A"}},
    },
    {
        .what = "the outputs into another folder",
        .given = {table_a, table_b, {"in.txt", "AD"}, {"out/", ""}},
        .args = ab({"--cartella", "out", "in.txt"}),
        .out = "in.txt -> out/in-cnv.txt: 2 byte\n",
        .status = 0,
        .after = {table_a, table_b, {"in.txt", "AD"}, {"out/", ""}, {"out/in-cnv.txt", "!#"}},
    },
    {
        .what = "short forms, and the output named by -o",
        .given = {table_a, table_b, {"in.txt", "AD"}},
        .args = {"converti", "-d", "a.cod", "-a", "b.cod", "in.txt", "-o", "fuori.dat"},
        .out = "in.txt -> fuori.dat: 2 byte\n",
        .status = 0,
        .after = {table_a, table_b, {"fuori.dat", "!#"}, {"in.txt", "AD"}},
    },
    {
        .what = "the output is named as the host resolves it when it is written",
        .given = {table_a, table_b, {"x.bra", "A"}, {"X-CNV.txt", "vecchio"}},
        .args = ab({"x.bra"}),
        .out = "x.bra -> X-CNV.txt: 1 byte\n",
        .status = 0,
        .after = {{"X-CNV.txt", "!"}, table_a, table_b, {"x.bra", "A"}},
    },
    {
        .what = "an existing output is replaced whole",
        .given = {table_a, table_b, {"s.bra", "B"}, {"s-cnv.txt", "a much longer former content"}},
        .args = ab({"s.bra"}),
        .out = "s.bra -> s-cnv.txt: 1 byte\n",
        .status = 0,
        .after = {table_a, table_b, {"s-cnv.txt", "\""}, {"s.bra", "B"}},
    },
    {
        .what = "a name of the longest length converts",
        .given = {table_a, table_b, {longest, "B"}},
        .args = ab({longest}),
        .out = longest + " -> " + longest.substr(0, longest.size() - 4) + "-cnv.txt: 1 byte\n",
        .status = 0,
        .after = {table_a,
                  table_b,
                  {longest.substr(0, longest.size() - 4) + "-cnv.txt", "\""},
                  {longest, "B"}},
    },
    {
        .what = "a name one character longer is refused",
        .given = {table_a, table_b, {too_long, "B"}},
        .args = ab({too_long}),
        .err = "tramuta converti: " + too_long +
               ": nome del file troppo lungo (più di 120 caratteri)\n",
        .status = 1,
    },
    {
        .what = "a name too long is told so when it names nothing, and as a folder when it is one",
        .given = {table_a, table_b, {too_long + "/", ""}},
        .args = ab({too_long + "x", too_long}),
        .err = "tramuta converti: " + too_long +
               "x: nome del file troppo lungo (più di 120 caratteri)\n"
               "tramuta converti: " +
               too_long + ": è una cartella, non un file\n",
        .status = 1,
    },
};

// Where the output goes and under which name.
TEST_F(ConvertiTest, NamesTheOutputBesideTheSourceOrAsAsked) { run_cases(naming_cases); }

// The place of the file's line depends on where the bytes go. With an output file it is on
// standard output; with "-o -" standard output holds the converted bytes alone, and the line moves
// to standard error as a note under -v. The missing --uscita ends with status 2, as a usage error
// and not as a failed file.
const cli_case stream_cases[] = {
    {
        .what = "standard input into a file",
        .given = {table_a, table_b},
        .args = ab({"-", "-o", "fuori.dat"}),
        .out = "- -> fuori.dat: 4 byte, 1 reso 0 (1 con punti assenti in b.cod)\n",
        .err = unmatched_c("-", "1 byte diventa 0"),
        .status = 1,  // a loss
        .after = {table_a, table_b, {"fuori.dat", std::string("!\"\0#", 4)}},
        .input = "ABCD",
    },
    {
        .what = "standard input to standard output: the converted bytes only",
        .given = {table_a, table_b},
        .args = ab({"-", "-o", "-"}),
        .out = std::string("!\" #\n", 5),
        .status = 0,
        .input = "AB D\n",
    },
    {
        .what = "a file to standard output, its line a note under --dettagli",
        .given = {table_a, table_b, {"x.bra", "AB"}},
        .args = ab({"-v", "x.bra", "-o", "-"}),
        .out = "!\"",
        .err = "tramuta converti: x.bra: nota: 2 byte\n",
        .status = 0,
    },
    {
        .what = "standard input needs -o",
        .given = {table_a, table_b},
        .args = ab({"-"}),
        .err = "tramuta converti: il file - (lo standard input) vuole --uscita\n",
        .status = 2,
        .input = "AB",
    },
};

// Standard input and standard output, named "-".
TEST_F(ConvertiTest, ReadsAndWritesTheStandardStreams) { run_cases(stream_cases); }

// An output belongs to the first file on the command line that is there to write it; a missing
// file or a folder owns nothing. For y-cnv.txt, y.bra, y.txt with y.bra missing, y.txt owns
// y-cnv.txt, and so the source y-cnv.txt is refused. This has to be settled from the files as they
// were before the run: y-cnv.txt given after y.bra is still told as missing, though y.bra has just
// written it. Names are compared after resolving "./" and "sub/../" and without regard to case.
const cli_case clash_cases[] = {
    {
        .what = "a source named before the file whose output it is: refused, and left unread",
        .given = {table_a, table_b, {"x-cnv.txt", "A"}, {"x.bra", "B"}},
        .args = ab({"x-cnv.txt", "x.bra"}),
        .out = "x.bra -> x-cnv.txt: 1 byte\n",
        .err = "tramuta converti: x-cnv.txt: è il file di uscita di x.bra\n",
        .status = 1,
        .after = {table_a, table_b, {"x-cnv.txt", "\""}, {"x.bra", "B"}},
    },
    {
        .what = "an output that is the source itself is refused",
        .given = {table_a, table_b, {"x.bra", "A"}},
        .args = ab({"x.bra", "-o", "./x.bra"}),
        .err = "tramuta converti: x.bra: il file di uscita è il file stesso\n",
        .status = 1,
    },
    {
        .what = "two files with one output name: the second is refused",
        .given = {table_a, table_b, {"r.bra", "B"}, {"r.txt", "A"}},
        .args = ab({"r.bra", "r.txt"}),
        .out = "r.bra -> r-cnv.txt: 1 byte\n",
        .err = "tramuta converti: r.txt: ha lo stesso file di uscita di r.bra\n",
        .status = 1,
        .after = {table_a, table_b, {"r-cnv.txt", "\""}, {"r.bra", "B"}, {"r.txt", "A"}},
    },
    {
        .what = "two spellings of one output name, and a source that another file writes",
        .given = {table_a, table_b, {"r.bra", "B"}, {"r-cnv.txt", "A"}, {"sub/", ""}},
        .args = ab({"r.bra", "./r.txt", "sub/../r-cnv.txt"}),
        .out = "r.bra -> r-cnv.txt: 1 byte\n",
        .err = "tramuta converti: ./r.txt: file non trovato\n"
               "tramuta converti: sub/../r-cnv.txt: è il file di uscita di r.bra\n",
        .status = 1,
        .after = {table_a, table_b, {"r-cnv.txt", "\""}, {"r.bra", "B"}, {"sub/", ""}},
    },
    {
        .what = "two outputs that differ only in case: the second is refused, whatever the workers",
        .given = {table_a, table_b, {"x.bra", "A"}, {"X.brf", "B"}},
        .args = ab({"--lavori", "1", "x.bra", "X.brf"}),
        .out = "x.bra -> x-cnv.txt: 1 byte\n",
        .err = "tramuta converti: X.brf: ha lo stesso file di uscita di x.bra\n",
        .status = 1,
        .after = {{"X.brf", "B"}, table_a, table_b, {"x-cnv.txt", "!"}, {"x.bra", "A"}},
    },
    {
        .what = "the same with two workers",
        .given = {table_a, table_b, {"x.bra", "A"}, {"X.brf", "B"}},
        .args = ab({"--lavori", "2", "x.bra", "X.brf"}),
        .out = "x.bra -> x-cnv.txt: 1 byte\n",
        .err = "tramuta converti: X.brf: ha lo stesso file di uscita di x.bra\n",
        .status = 1,
        .after = {{"X.brf", "B"}, table_a, table_b, {"x-cnv.txt", "!"}, {"x.bra", "A"}},
    },
    {
        .what = "a source that differs only in case from another file's output",
        .given = {table_a, table_b, {"x.bra", "A"}, {"X-CNV.TXT", "B"}},
        .args = ab({"x.bra", "X-CNV.TXT"}),
        .out = "x.bra -> X-CNV.TXT: 1 byte\n",
        .err = "tramuta converti: X-CNV.TXT: è il file di uscita di x.bra\n",
        .status = 1,
        .after = {{"X-CNV.TXT", "!"}, table_a, table_b, {"x.bra", "A"}},
    },
    {
        .what = "the same file twice under two spellings",
        .given = {table_a, table_b, {"r.bra", "B"}},
        .args = ab({"r.bra", "./r.bra"}),
        .out = "r.bra -> r-cnv.txt: 1 byte\n",
        .err = "tramuta converti: ./r.bra: ha lo stesso file di uscita di r.bra\n",
        .status = 1,
        .after = {table_a, table_b, {"r-cnv.txt", "\""}, {"r.bra", "B"}},
    },
    {
        .what = "a missing source named after the file whose output it is: missing, though written "
                "by then",
        .given = {table_a, table_b, {"y.bra", "A"}},
        .args = ab({"--lavori", "1", "y.bra", "y-cnv.txt"}),
        .out = "y.bra -> y-cnv.txt: 1 byte\n",
        .err = "tramuta converti: y-cnv.txt: file non trovato\n",
        .status = 1,
        .after = {table_a, table_b, {"y-cnv.txt", "!"}, {"y.bra", "A"}},
    },
    {
        .what = "a source named before a later file that would write it, when that file is missing",
        .given = {table_a, table_b, {"x-cnv.txt", "A"}},
        .args = ab({"x-cnv.txt", "x.bra"}),
        .out = "x-cnv.txt -> x-cnv-cnv.txt: 1 byte\n",
        .err = "tramuta converti: x.bra: file non trovato\n",
        .status = 1,
        .after = {table_a, table_b, {"x-cnv-cnv.txt", "!"}, {"x-cnv.txt", "A"}},
    },
    {
        .what = "the same when the later file is a folder",
        .given = {table_a, table_b, {"x-cnv.txt", "A"}, {"x.bra/", ""}},
        .args = ab({"x-cnv.txt", "x.bra"}),
        .out = "x-cnv.txt -> x-cnv-cnv.txt: 1 byte\n",
        .err = "tramuta converti: x.bra: è una cartella, non un file\n",
        .status = 1,
        .after = {table_a, table_b, {"x-cnv-cnv.txt", "!"}, {"x-cnv.txt", "A"}, {"x.bra/", ""}},
    },
    {
        .what = "a source whose first later writer is missing and a second one writes it",
        .given = {table_a, table_b, {"y-cnv.txt", "A"}, {"y.txt", "B"}},
        .args = ab({"y-cnv.txt", "y.bra", "y.txt"}),
        .out = "y.txt -> y-cnv.txt: 1 byte\n",
        .err = "tramuta converti: y-cnv.txt: è il file di uscita di y.txt\n"
               "tramuta converti: y.bra: file non trovato\n",
        .status = 1,
        .after = {table_a, table_b, {"y-cnv.txt", "\""}, {"y.txt", "B"}},
    },
};

// Two files with one output, and a source that is another file's output.
TEST_F(ConvertiTest, RefusesAnOutputThatAnotherFileOwns) { run_cases(clash_cases); }

// The writers of sources named first stand far after them, more of them
// than the streams kept open for their turn: each is found, whether or not
// its file is there, and the files between are converted.
TEST_F(ConvertiTest, WritersFarBehindTheirSourcesAreFound) {
  // Source k is file k of the list and its writer is file 60 + k, so each pair lies 60 places
  // apart in a list of 80 files. Lowering either number shortens the distance that the test is
  // about.
  const int pairs = 20, between = 40;
  // Joins a stem, a number and a tail. Lines that hold two names take two calls, the tail of the
  // first carrying the stem of the second: for k = 3, "x3-cnv.txt: è il file di uscita di x" and
  // "3.bra\n".
  auto name = [](const char* stem, int k, const char* tail) {
    return stem + std::to_string(k) + tail;
  };
  // Only the options and the files are collected here; ab puts the command and the two tables
  // before them.
  std::vector<std::string> args{"--lavori", "1"};
  // The order of these three loops is the case under test: the sources that are also outputs, then
  // the files between, then the writers. With the writers first, no source would have to wait for
  // a file named after it.
  for (int k = 0; k < pairs; ++k) args.push_back(name("x", k, "-cnv.txt"));
  for (int k = 0; k < between; ++k) args.push_back(name("f", k, ".bra"));
  for (int k = 0; k < pairs; ++k) args.push_back(name("x", k, ".bra"));
  for (bool writers_there : {true, false}) {
    SCOPED_TRACE(writers_there ? "the writers are there" : "the writers are missing");
    // The second round needs the writers gone and no x-cnv-cnv.txt left by an earlier run, so the
    // folder is emptied and laid again, tables included.
    for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
    lay({table_a, table_b});
    // The sources hold A and the writers B, so the content tells who wrote a file: B gives the
    // quotation mark, A the exclamation mark, and a bare A means that nobody wrote it.
    for (int k = 0; k < pairs; ++k) testutil::lay(name("x", k, "-cnv.txt"), "A");
    for (int k = 0; k < between; ++k) testutil::lay(name("f", k, ".bra"), "B");
    if (writers_there)
      for (int k = 0; k < pairs; ++k) testutil::lay(name("x", k, ".bra"), "B");
    // Both texts are built in the order of the command line, since the lines are expected in that
    // order on each stream.
    std::string want_out, want_err;
    // With its writer there, a source is refused on standard error. Without it, the source is an
    // ordinary file and is converted, x3-cnv.txt to x3-cnv-cnv.txt for example.
    for (int k = 0; k < pairs; ++k)
      if (writers_there)
        want_err += "tramuta converti: " + name("x", k, "-cnv.txt: è il file di uscita di x") +
                    name("", k, ".bra\n");
      else
        want_out += name("x", k, "-cnv.txt -> x") + name("", k, "-cnv-cnv.txt: 1 byte\n");
    // The files between belong to no pair and are converted in both rounds.
    for (int k = 0; k < between; ++k)
      want_out += name("f", k, ".bra -> f") + name("", k, "-cnv.txt: 1 byte\n");
    // The writers mirror the sources: where they exist they are converted and told on standard
    // output, where they are missing each is an error of its own.
    for (int k = 0; k < pairs; ++k)
      if (writers_there)
        want_out += name("x", k, ".bra -> x") + name("", k, "-cnv.txt: 1 byte\n");
      else
        want_err += "tramuta converti: " + name("x", k, ".bra: file non trovato\n");
    std::string out, err;
    // The status is 1 in both rounds, for the refused sources in the first and for the missing
    // writers in the second.
    EXPECT_EQ(run(ab(args), out, err), 1);
    EXPECT_EQ(out, want_out);
    EXPECT_EQ(err, want_err);
    for (int k = 0; k < pairs; ++k) {
      // The quotation mark is the writer's B converted. With the writers missing, the source must
      // still hold its own A, untouched by the run that read it.
      EXPECT_EQ(slurp(name("x", k, "-cnv.txt")), writers_there ? "\"" : "A") << k;
      // This output appears only if the source itself was converted, so it must be there exactly
      // when the writer is not.
      EXPECT_EQ(fs::exists(name("x", k, "-cnv-cnv.txt")), !writers_there) << k;
    }
    // The last file between is looked at as a sample; the lines of the others are already checked
    // in want_out.
    EXPECT_EQ(slurp(name("f", between - 1, "-cnv.txt")), "\"");
  }
}

// Three ways to fail: the source is missing or a folder, it is no regular file, or the output's
// place is taken by a folder. In the last the source is good, and the message names both files.
// Its .after list holds only what was given, so a partly written file left behind would show.
const cli_case failed_file_cases[] = {
    {
        .what = "a missing file and a folder fail, the others are converted",
        .given = {table_a, table_b, {"p.bra", "B"}, {"dir.bra/", ""}},
        .args = ab({"nessuno.bra", "dir.bra", "p"}),
        .out = "p.bra -> p-cnv.txt: 1 byte\n",
        .err = "tramuta converti: nessuno.bra: file non trovato\n"
               "tramuta converti: dir.bra: è una cartella, non un file\n",
        .status = 1,
        .after = {table_a, table_b, {"dir.bra/", ""}, {"p-cnv.txt", "\""}, {"p.bra", "B"}},
    },
    {
        .what = "a file that is not a regular file is not read",
        .given = {table_a, table_b},
        .args = ab({"/dev/null"}),
        .err = "tramuta converti: /dev/null: non è un file regolare\n",
        .status = 1,
    },
    {
        .what = "an output that cannot be written leaves nothing behind",
        .given = {table_a, table_b, {"q.bra", "B"}, {"q-cnv.txt/", ""}},
        .args = ab({"q.bra"}),
        .err = "tramuta converti: q.bra: impossibile scrivere il file q-cnv.txt (è una cartella)\n",
        .status = 1,
        .after = {table_a, table_b, {"q-cnv.txt/", ""}, {"q.bra", "B"}},
    },
};

// A name with trailing blanks is read as the record layer reads names,
// without them; whether it names a file is the name as given.
TEST_F(ConvertiTest, TrailingBlanksOfASourceNameAreNotRead) {
  // The two files differ in content so that the output tells which was read: the quotation mark
  // comes from the B of x.bra, while the A of the name with the blank would give an exclamation
  // mark. In the second case the name passes the check that it exists, since it is looked up as
  // given, and fails only when opened without its blank. Hence the message is about reading and
  // not "file non trovato".
  const cli_case cases[] = {
      {
          .what = "both names are files: the one without the blanks is read",
          .given = {table_a, table_b, {"x.bra ", "A"}, {"x.bra", "B"}},
          .args = ab({"x.bra "}),
          .out = "x.bra  -> x-cnv.txt: 1 byte\n",
          .after = {table_a, table_b, {"x-cnv.txt", "\""}, {"x.bra", "B"}, {"x.bra ", "A"}},
      },
      {
          .what = "only the name with the blanks is a file",
          .given = {table_a, table_b, {"x.bra ", "A"}},
          .args = ab({"x.bra "}),
          .err = "tramuta converti: x.bra : impossibile leggere il file (file o cartella "
                 "inesistente)\n",
          .status = 1,
      },
  };
  run_cases(cases);
}

// A file that cannot be read or written fails alone.
TEST_F(ConvertiTest, AFileThatFailsLeavesTheOthersConverted) { run_cases(failed_file_cases); }

const cli_case usage_cases[] = {
    {
        .what = "-o for two files is a usage error",
        .given = {table_a, table_b, {"x.bra", "A"}, {"y.bra", "A"}},
        .args = ab({"-o", "fuori.dat", "x.bra", "y.bra"}),
        .err = "tramuta converti: --uscita vale per un solo file, non per 2\n",
        .status = 2,
    },
    {
        .what = "-o with --cartella is a usage error",
        .given = {table_a, table_b, {"x.bra", "A"}, {"out/", ""}},
        .args = ab({"-o", "fuori.dat", "-c", "out", "x.bra"}),
        .err = "tramuta converti: --cartella e --uscita non vanno insieme\n"
               "per l'aiuto: tramuta converti --help\n",
        .status = 2,
    },
    {
        .what = "no file given",
        .given = {table_a, table_b},
        .args = ab({}),
        .err = "tramuta converti: nessun file da convertire\n",
        .status = 2,
    },
    {
        .what = "an output folder that does not exist",
        .given = {table_a, table_b, {"x.bra", "A"}},
        .args = ab({"--cartella", "manca", "x.bra"}),
        .err = "tramuta converti: manca: la cartella di uscita non esiste\n",
        .status = 2,
    },
    {
        .what = "an irregular target table",
        .given = {table_a, {"c.cod", "1 c\n33 1\n34\n"}, {"x.bra", "A"}},
        .args = {"converti", "--da", "a.cod", "--a", "c.cod", "x.bra"},
        .err = "tramuta converti: c.cod: formato irregolare alla riga 3\n",
        .status = 2,
    },
    {
        .what = "a missing source table",
        .given = {table_b, {"x.bra", "A"}},
        .args = ab({"x.bra"}),
        .err = "tramuta converti: a.cod: file non trovato\n",
        .status = 2,
    },
    {
        .what = "a required option left out",
        .args = {"converti", "--a", "b.cod", "x.bra"},
        .err = "tramuta converti: manca l'opzione --da\nper l'aiuto: tramuta converti --help\n",
        .status = 2,
    },
};

// What stops the run before any file: the options and the tables.
TEST_F(ConvertiTest, UsageErrorsEndWithStatusTwo) { run_cases(usage_cases); }

// The data of a block file as the block reader hands it out, and its
// conversion through a byte map: the oracle the batch is checked against.
std::string convert_by_rule(const std::string& file, const int (&map)[256]) {
  // The bytes in whole blocks of 512: 513 gives 512, 5000 gives 4608, and anything under 512 gives
  // 0.
  std::size_t full = file.size() / 512 * 512;
  std::size_t end = file.size();
  // Only an incomplete last block has its trailing bytes 0 and 26 taken off, and the trimming
  // stops at its start. A file of 513 bytes that ends in 0 counts 512, while one of 1024 bytes
  // that ends in 0 keeps that 0 as data.
  if (end > full) {
    while (end > full && (file[end - 1] == '\0' || file[end - 1] == '\x1a')) --end;
  }
  std::string out;
  // The first byte 26 ends the data in whichever block it stands, and is not written itself. The
  // cast to unsigned char is needed because a plain char may be negative from byte 128 on, and
  // would index before the map.
  for (std::size_t i = 0; i < end && file[i] != '\x1a'; ++i)
    out += static_cast<char>(map[static_cast<unsigned char>(file[i])]);
  return out;
}

// Sixty files of random bytes are converted in one run, with one worker and then with eight.
// Contents and report must be the same both times, so a buffer shared between workers or a line
// told in the order of finishing would show.
TEST_F(ConvertiTest, ParallelBatchGivesEachFileItsOwnBytes) {
  // Every byte 33..126 gets a cell; the target writes them in reverse order.
  std::string src = "1 s\n", dst = "2 d\n";
  // The expected result for each byte: up to 32 it stays itself, and the rest start at 0, which is
  // what a byte without a cell becomes.
  int map[256];
  for (int b = 0; b < 256; ++b) map[b] = b <= 32 ? b : 0;
  // Byte b has the cell 1000 + b in s.cod, and d.cod gives that cell to 159 - b. As 159 is 33 +
  // 126, the range maps onto itself: 33 becomes 126 and 65 becomes 94. No two bytes share a cell,
  // so the choice between shared cells plays no part here.
  for (int b = 33; b <= 126; ++b) {
    src += std::to_string(b) + " " + std::to_string(1000 + b) + "\n";
    dst += std::to_string(159 - b) + " " + std::to_string(1000 + b) + "\n";
    map[b] = 159 - b;
  }
  lay({{"s.cod", src}, {"d.cod", dst}, {"out/", ""}});
  // The seed is fixed and the engine's sequence is set by the standard, so the bodies are the same
  // in each run and a failure can be repeated.
  std::mt19937 gen(7);
  // The lengths lie on, just under and just over the ends of 512-byte blocks, where the trimming
  // of the last block changes; the empty file and two longer ones complete them.
  const std::size_t sizes[] = {0, 1, 511, 512, 513, 1023, 1024, 1025, 5000, 70000};
  std::vector<std::string> names, bodies;
  for (int k = 0; k < 60; ++k) {
    // Each of the ten lengths comes up six times. The changes below go by k modulo 3 and modulo 4,
    // so one length meets different endings.
    std::string body(sizes[static_cast<std::size_t>(k) % std::size(sizes)], ' ');
    for (char& c : body) c = static_cast<char>(gen() % 256);
    // Some files end in bytes 0 and 26, some hold no byte 26 at all.
    if (k % 3 == 0)
      for (char& c : body) c = c == '\x1a' ? 'x' : c;
    // A final 0 is padding only in an incomplete block. File 13 has 513 bytes, so its last byte is
    // dropped; file 1 has a single byte and converts to nothing. The test for an empty body is
    // there because back() needs a character.
    if (k % 4 == 1 && !body.empty()) body.back() = '\0';
    names.push_back("f" + std::to_string(k) + ".bra");
    bodies.push_back(body);
    lay({{names.back(), body}});
  }
  // One worker gives the plain sequence to compare with, eight let files finish out of turn.
  for (const char* lavori : {"1", "8"}) {
    SCOPED_TRACE(lavori);
    std::vector<std::string> args{"converti",   "--da", "s.cod",    "--a", "d.cod",
                                  "--cartella", "out",  "--lavori", lavori};
    args.insert(args.end(), names.begin(), names.end());
    std::string out, err;
    // Random bytes lose cells, and data after a byte 26.
    ASSERT_EQ(run(args, out, err), 1) << err;
    // The report is built in the order of the names, which must hold with eight workers too,
    // whichever file is done first.
    std::string want;
    for (std::size_t k = 0; k < names.size(); ++k) {
      // The expected size is that of the converted data and not of the file, and the counts below
      // look no further than it: a byte left out after a byte 26 is not counted as turned into 0.
      std::string expected = convert_by_rule(bodies[k], map);
      std::string output = "out/f" + std::to_string(k) + "-cnv.txt";
      // Bytes 127..255 have no cell in s.cod: they become 0, and are counted.
      long long zeros = std::count_if(bodies[k].begin(), bodies[k].begin() + expected.size(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 127; });
      want += names[k] + " -> " + output + ": " + std::to_string(expected.size()) + " byte";
      // The verb agrees with the number: "1 reso 0", "2 resi 0".
      if (zeros > 0)
        want += ", " + std::to_string(zeros) + (zeros == 1 ? " reso 0 (" : " resi 0 (") +
                std::to_string(zeros) + " senza punti in s.cod)";
      // Data after a byte 26 that are not its padding are left out, and told.
      std::size_t end = bodies[k].find('\x1a');
      // What follows the first byte 26 is a loss only if something other than 0 and 26 is in it.
      // The set of the two is given with its length, as a literal starting with a byte 0 would
      // otherwise be empty. The position is counted from 1 and the bytes left out include the 26:
      // with 26 at index 2 of 6 bytes, the position is 3 and 4 bytes stay out.
      if (end != std::string::npos &&
          bodies[k].find_first_not_of(std::string("\0\x1a", 2), end) != std::string::npos)
        want += ", i dati finiscono al byte 26 alla posizione " + std::to_string(end + 1) + ": " +
                std::to_string(bodies[k].size() - end) + " byte restano fuori";
      want += "\n";
      EXPECT_EQ(slurp(output), expected) << output;
    }
    EXPECT_EQ(out, want);
    // None of them has a cell that the target lacks.
    EXPECT_EQ(err, "");
    // The second round must not find the files of the first, or it could pass without writing. The
    // folder is made again because a missing output folder ends the run with status 2.
    fs::remove_all("out");
    fs::create_directory("out");
  }
}

// Runs the interactive program in the current folder on one file and one
// table pair, as a user would answer its questions on a first run.
bool run_interactive(const std::string& file, int from, int to) {
  // Each call has to start as a first run, so what an earlier call may have left is removed.
  // fs::remove just returns false for a file that is not there.
  fs::remove("tramutex.t12");
  fs::remove("tramutex.pth");
  // The stream is a temporary, closed at the end of this statement, so the answers are on disk
  // before the program reads them. They are the file name, the numbers of the two tables and an
  // empty line.
  std::ofstream("risposte.txt", std::ios::binary) << file << "\n" << from << "\n" << to << "\n\n";
  std::string command =
      std::string("\"") + TRAMUTEX_INTERACTIVE + "\" < risposte.txt > console.txt";
  // A program that ends with another status, or a command that could not be run, counts as a
  // failure.
  return std::system(command.c_str()) == 0;
}

// Where the target gives a source byte its own cell, the batch writes that
// byte; everywhere else the interactive program's byte. bytes: the source;
// interactive: what the interactive program made of it, byte for byte.
std::string same_byte_rule(const std::string& bytes, const std::string& interactive,
                           const codes& from, const codes& to) {
  std::string r = interactive;
  // The loop stops at the shorter of the two, because the output ends before the source where a
  // byte 26 cuts the data or padding is dropped.
  for (std::size_t i = 0; i < bytes.size() && i < r.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    // Bytes up to 32 are the same in both already. The check for 0 matters because 0 stands for no
    // cell: a byte without one in both tables would otherwise compare equal and be expected as
    // itself instead of 0. For the hyphen from BRF to Italian the two cells agree, so the 218 of
    // the interactive program is turned back into 45.
    if (b > 32 && from[b] != 0 && to[b] == from[b]) r[i] = bytes[i];
  }
  return r;
}

// Each of the 16 table pairs, a table with itself included, is run on the three samples by both
// programs. The interactive result, adjusted by same_byte_rule, is what the batch has to give.
TEST_F(ConvertiTest, BatchAndInteractiveGiveTheSameCellsForTheSamples) {
  const fs::path examples = fs::path(TRAMUTEX_SOURCE_DIR) / "examples";
  // The place in this array plus one is the number typed to the interactive program, so the order
  // is part of the test.
  const char* tables[] = {"brf.cod", "francese.cod", "italiano.cod", "tedesco.cod"};
  const char* samples[] = {"dante.brf", "inglese.brf", "dante-it.bra"};
  for (const char* t : tables) fs::copy_file(examples / t, t);
  for (const char* s : samples) fs::copy_file(examples / s, s);
  // Both programs name their output alike, dante-cnv.txt for dante.brf, so the batch writes into a
  // folder of its own and neither overwrites the other's result.
  fs::create_directory("batch");
  codes kod[4];
  // The cells are loaded here for same_byte_rule only; both programs read the tables for
  // themselves.
  for (int t = 0; t < 4; ++t) ASSERT_EQ(load_table(tables[t], kod[t]).status, load_status::ok);
  // The interactive table list numbers the tables in this order.
  for (int from = 1; from <= 4; ++from) {
    for (int to = 1; to <= 4; ++to) {
      SCOPED_TRACE(std::string(tables[from - 1]) + " -> " + tables[to - 1]);
      std::string out, err;
      std::vector<std::string> args{"converti",     "--da",       tables[from - 1], "--a",
                                    tables[to - 1], "--cartella", "batch"};
      args.insert(args.end(), std::begin(samples), std::end(samples));
      // 1: a cell that the target lacks is a loss, and yet written.
      ASSERT_LE(run(args, out, err), 1) << err;
      for (const char* s : samples) {
        ASSERT_TRUE(run_interactive(s, from, to)) << s;
        std::string name(s);
        // Cut at the last dot: dante-it.bra gives dante-it-cnv.txt.
        std::string output = name.substr(0, name.rfind('.')) + "-cnv.txt";
        std::string interactive = slurp(output);
        // An empty result would make the expected text empty as well, and the comparison below
        // could then pass on nothing.
        EXPECT_FALSE(interactive.empty()) << s;
        EXPECT_EQ(slurp("batch/" + output),
                  same_byte_rule(slurp(s), interactive, kod[from - 1], kod[to - 1]))
            << s;
        // Removed before the next pair, so that a run which writes nothing cannot be judged by the
        // file of the one before.
        fs::remove(output);
      }
    }
  }
  std::string out, err;
  // Status 0 and not just at most 1: the cells of this sample are expected to arrive in the
  // Italian table without a loss. The result is compared with a stored text, so an error shared by
  // both programs would be seen too.
  ASSERT_EQ(run({"converti", "--da", "brf.cod", "--a", "italiano.cod", "dante.brf"}, out, err), 0);
  EXPECT_EQ(slurp("dante-cnv.txt"),
            slurp(fs::path(TRAMUTEX_SOURCE_DIR) / "tests/data/dante-brf-a-italiano.txt"));
  // The hyphen of BRF is the hyphen of the Italian table too, where the
  // interactive program writes the last byte with its cell, 218.
  testutil::lay("trattino.brf", "a-b\n");
  // 1 and 3 are brf.cod and italiano.cod, the same pair that the batch is given below.
  ASSERT_TRUE(run_interactive("trattino.brf", 1, 3));
  // 0xDA is 218. The literal is split after it because b is a hexadecimal digit and would be read
  // as part of the escape.
  EXPECT_EQ(slurp("trattino-cnv.txt"),
            "a\xDA"
            "b\n");
  ASSERT_EQ(run({"converti", "--da", "brf.cod", "--a", "italiano.cod", "--cartella", "batch",
                 "trattino.brf"},
                out, err),
            0);
  EXPECT_EQ(slurp("batch/trattino-cnv.txt"), "a-b\n");
}

// What a terminal shows of text written to it: "\r" takes the cursor back
// to the start of the line, later characters overwrite, "\n" ends the line.
// Returns the lines ended, then the line left on the screen after "|".
std::string screen(const std::string& text) {
  // Finished lines are gathered in lines, while line is the one still being drawn and col the
  // cursor in it, counted in bytes.
  std::string lines, line;
  std::size_t col = 0;
  for (char c : text) {
    // Only the cursor moves; the old text stays until it is overwritten. So "abc\rX\n" gives the
    // line "Xbc", and a report drawn over a longer progress line that was not blanked first shows
    // what was left of it.
    if (c == '\r') {
      col = 0;
    } else if (c == '\n') {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      // Blanks at the end are dropped first, since on a screen they cannot be told from nothing;
      // those used to wipe a progress line therefore leave no trace.
      lines += line + "\n";
      line.clear();
      col = 0;
    } else {
      // Inside the line a character replaces the one under the cursor, at its end it is added.
      if (col < line.size())
        line[col] = c;
      else
        line += c;
      ++col;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  // The bar parts the finished lines from the one left standing: a text that ends on a wiped line
  // ends in a bare "|", and a progress line not removed would stand after it.
  return lines + "|" + line;
}

// The converter is called directly, with one text taking both streams, so the order in which
// reports, warnings and progress are drawn can be checked. The first file is large enough to show
// in the MiB, the second is missing, and the third gives a warning.
TEST_F(ConvertiTest, ProgressLineNeverMixesWithOtherLines) {
  lay({table_a, table_b, {"x.bra", std::string(1024 * 1024, 'A')}, {"y.bra", "C"}});
  tramuta::converti_opts o;
  o.da = "a.cod";
  o.a = "b.cod";
  o.files = {"x.bra", "manca.bra", "y.bra"};
  o.lavori = 1;
  // Both streams on one terminal.
  std::istringstream in;
  // Passed below as standard output and as standard error; two separate texts would lose the order
  // between them.
  std::ostringstream both;
  tramuta::messages m("converti", in, both, both, tramuta::verbosity::normal, true);
  m.progress_interval(std::chrono::milliseconds(0));  // every update drawn
  // Both the missing file and the cell lost in y.bra call for status 1.
  EXPECT_EQ(tramuta::converti(o, m), 1);
  const std::string text = both.str();
  // The "|" at the end with nothing after it says that the last progress line was wiped. The
  // warning of y.bra stands under that file's own line.
  EXPECT_EQ(screen(text),
            "x.bra -> x-cnv.txt: 1048576 byte\n"
            "tramuta converti: manca.bra: file non trovato\n"
            "y.bra -> y-cnv.txt: 1 byte, 1 reso 0 (1 con punti assenti in b.cod)\n" +
                unmatched_c("y.bra", "1 byte diventa 0") + "|")
      << text;
  // The progress was shown, counting files and MiB.
  EXPECT_NE(text.find("\rfile 1 su 3, 1,0 MiB convertiti"), std::string::npos) << text;
  // The missing file counts as one of the three, so the number reaches 3, while the single byte of
  // y.bra leaves the size at 1,0 MiB.
  EXPECT_NE(text.find("\rfile 3 su 3, 1,0 MiB convertiti"), std::string::npos) << text;
}

TEST_F(ConvertiTest, NoProgressLineUnderSilenzioso) {
  lay({table_a, table_b, {"x.bra", "A"}});
  tramuta::converti_opts o;
  o.da = "a.cod";
  o.a = "b.cod";
  o.files = {"x.bra"};
  std::istringstream in;
  std::ostringstream out, err;
  // The last argument is true, as in the test above where the progress is drawn; the verbosity is
  // what differs.
  tramuta::messages m("converti", in, out, err, tramuta::verbosity::quiet, true);
  // A arrives without a loss, so the status is 0 and no error is due, and the empty streams below
  // are checked on a run that went well.
  EXPECT_EQ(tramuta::converti(o, m), 0);
  // The file's line is silenced along with the progress.
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
