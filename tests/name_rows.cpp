// SPDX-License-Identifier: LGPL-2.1-or-later
// The file-name dialogue: the prompt, the reply, the folder, the extension,
// the output name and the existence check.
#include <vector>

#include "tests/e2e.h"
#include "tests/rows.h"

namespace {

using namespace rows;
using e2e::absent;
using e2e::exact;
using e2e::present;

const std::string pth_sub = " 4 11\r\n sub\\\r\n lettera.bra\r\n";

// A reply whose file exists; no code tables, so the run ends after the
// table list's heading. Shows which output name the reply gives.
e2e::row naming(std::string name, std::string file, std::string reply, std::string output) {
  return {
      .name = std::move(name),
      .files = {{file, in_a}},
      .input = reply + "\n",
      .out = banner + ask_name() + converted(output) + heading + no_tables,
      .files_after = {exact(file, in_a), absent("tramutex.pth")},
      .status = 1,
  };
}

// The tables a.cod and b.cod and the pair 1 2 remembered, so a run only has
// to name the file and confirm.
std::vector<e2e::file> with_pair(std::vector<e2e::file> more) {
  std::vector<e2e::file> f = {{"a.cod", a_cod}, {"b.cod", b_cod}, {"tramutex.t12", " 1 2\r\n"}};
  f.insert(f.end(), more.begin(), more.end());
  return f;
}
std::string confirmed(std::string_view output) {
  return converted(output) + pair_line("a.cod", "b.cod") + confirm + finish(output);
}

const std::string long_stem = std::string(118, 'a');

const std::vector<e2e::row> name_rows = {
    naming("ExtensionKept", "lettera.bra", "lettera.bra", "lettera-cnv.txt"),
    naming("OtherExtensionReplaced", "lettera.txt", "lettera.txt", "lettera-cnv.txt"),
    naming("LastDotIsTheExtension", "a.b.c", "a.b.c", "a.b-cnv.txt"),
    naming("LongExtension", "lettera.braille2", "lettera.braille2", "lettera-cnv.txt"),
    naming("BraAddedWithoutExtension", "lettera.bra", "lettera", "lettera-cnv.txt"),
    // One leading blank is part of the name.
    naming("OneLeadingBlankKept", " lettera.bra", " lettera.bra", " lettera-cnv.txt"),
    // Without a remembered name an empty reply names ".bra".
    naming("EmptyReplyWithoutRememberedName", ".bra", "", "-cnv.txt"),
    naming("TwoBlanksAreAnEmptyReply", ".bra", "  lettera.bra", "-cnv.txt"),
    naming("TabFirstIsAnEmptyReply", ".bra", "\tlettera.bra", "-cnv.txt"),
    naming("BlankThenTabIsAnEmptyReply", ".bra", " \tlettera.bra", "-cnv.txt"),
    // A reply of 122 characters without a dot: the names are cut to their
    // fields, nothing more is asked of them.
    {.name = "ReplyOf122CharactersWithoutDot",
     .files = {{std::string(122, 'a') + ".bra", in_a}},
     .input = std::string(122, 'a') + "\n",
     .out = banner + ask_name() + "  File convertito \n" + e2e::any_line + heading + no_tables,
     .status = 1},
    // A working folder and a bare reply longer than the name field together.
    {.name = "FolderAndReplyBeyondTheField",
     .files = {{"tramutex.pth", " 100 0\r\n " + std::string(99, 'c') + "\\\r\n \r\n"}},
     .input = std::string(100, 'b') + "\n",
     .out = banner + "  Cartella di lavoro: \n " + std::string(99, 'c') + "\\\n" + ask_name() +
            not_found + ask_name(),
     .err = input_ended,
     .status = 1},
    // Only the first 122 characters of a reply count.
    {.name = "ReplyOf130CharactersIsCut",
     .files = {{long_stem + ".bra", in_a}},
     .input = long_stem + ".bra" + "xxxxxxxx\n",
     .out = banner + ask_name() + "  File convertito \n " + long_stem + "-cnv.txt\n" + heading +
            no_tables,
     .status = 1},
    // " File convertito " takes 18 columns: a 62-character output name goes
    // on a line of its own, a 61-character one still fits.
    naming("OutputNameOf61CharactersSharesTheLine", std::string(53, 'n') + ".bra",
           std::string(53, 'n') + ".bra", std::string(53, 'n') + "-cnv.txt"),
    {.name = "OutputNameOf62CharactersOnItsOwnLine",
     .files = with_pair({{std::string(54, 'n') + ".bra", in_a}}),
     .input = std::string(54, 'n') + ".bra\n\n\n",
     .out = banner + ask_name() + "  File convertito \n " + std::string(54, 'n') + "-cnv.txt\n" +
            pair_line("a.cod", "b.cod") + confirm + blank_line +
            created(std::string(54, 'n') + "-cnv.txt") + blank_line + closing,
     .files_after = {exact(std::string(54, 'n') + "-cnv.txt", in_b)}},
    // " Creato il file " takes 17 columns: 63 characters no longer fit.
    {.name = "OutputNameOf63CharactersCreatedOnItsOwnLine",
     .files = with_pair({{std::string(55, 'n') + ".bra", in_a}}),
     .input = std::string(55, 'n') + ".bra\n\n\n",
     .out = banner + ask_name() + "  File convertito \n " + std::string(55, 'n') + "-cnv.txt\n" +
            pair_line("a.cod", "b.cod") + confirm + blank_line + "  Creato il file \n " +
            std::string(55, 'n') + "-cnv.txt\n" + blank_line + closing,
     .files_after = {exact(std::string(55, 'n') + "-cnv.txt", in_b)}},

    // Not found twice, then found: the two error lines and the prompt again
    // each time; nothing is created by the checks.
    {.name = "NotFoundTwiceThenFound",
     .files = {{"a.cod", a_cod}, {"b.cod", b_cod}, {"lettera.bra", in_a}},
     .input = "manca\nmanca.txt\nlettera\n1\n2\n\n",
     .out = banner + ask_name() + not_found + ask_name() + not_found + ask_name() +
            converted("lettera-cnv.txt") + list_ab() + ask_source + ask_target +
            pair_line("a.cod", "b.cod") + finish("lettera-cnv.txt"),
     .files_after = {exact("lettera-cnv.txt", in_b), exact("tramutex.t12", " 1 2\r\n"),
                     exact("a.cod", a_cod), exact("b.cod", b_cod), exact("lettera.bra", in_a),
                     present("tabelle.txt")},
     .no_other_files = true},
    // A folder as the existing "file" fails the check.
    {.name = "FolderIsNotFound",
     .files = {{"cartella.bra/", ""}},
     .input = "cartella.bra\n",
     .out = banner + ask_name() + not_found + ask_name(),
     .err = input_ended,
     .status = 1},

    // A reply with a folder: the folder file is written, the file is looked
    // for and written in that folder.
    {.name = "ReplyWithFolderIsRemembered",
     .files = {{"a.cod", a_cod}, {"b.cod", b_cod}, {"sub/lettera.bra", in_a}},
     .input = "sub\\lettera.bra\n1\n2\n\n",
     .out = banner + ask_name() + converted("sub\\lettera-cnv.txt") + list_ab() + ask_source +
            ask_target + pair_line("a.cod", "b.cod") + finish("sub\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 4 11\r\n sub\\\r\n lettera.bra\r\n"),
                     exact("sub/lettera-cnv.txt", in_b), exact("sub/lettera.bra", in_a),
                     exact("tramutex.t12", " 1 2\r\n"), exact("a.cod", a_cod),
                     exact("b.cod", b_cod), present("tabelle.txt")},
     .no_other_files = true},
    // A folder reply whose file is missing is remembered all the same, and
    // the next prompt proposes its name; the last such reply wins.
    {.name = "FolderOfMissingFileIsRemembered",
     .files = with_pair({{"sub/lettera.bra", in_a}}),
     .input = "sub\\manca\n\nlettera.bra\n\n\n",
     .out = banner + ask_name() + not_found + ask_name("manca") + not_found + ask_name("manca") +
            confirmed("sub\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 4 5\r\n sub\\\r\n manca\r\n"),
                     exact("sub/lettera-cnv.txt", in_b), absent("sub/manca.bra"),
                     absent("manca.bra")}},
    // A dot of the folder is no extension dot: ".bra" is added after the
    // name, and the output goes beside the source; a file named after the
    // folder's stem is not touched.
    {.name = "DotInFolderIsNoExtension",
     .files = with_pair({{"dati.2024/lettera.bra", in_a}, {"dati-cnv.txt", "altro"}}),
     .input = "dati.2024\\lettera\n\n\n",
     .out = banner + ask_name() + confirmed("dati.2024\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 10 7\r\n dati.2024\\\r\n lettera\r\n"),
                     exact("dati.2024/lettera-cnv.txt", in_b), exact("dati-cnv.txt", "altro"),
                     exact("dati.2024/lettera.bra", in_a)}},
    // A slash separates folders as the backslash does: the folder and the
    // name are remembered, a reply with a folder is not joined to the working
    // folder, and a dot of the folder is no extension dot.
    {.name = "SlashIsAFolderSeparator",
     .files = with_pair({{"sub/lettera.bra", in_a}}),
     .input = "sub/lettera.bra\n\n\n",
     .out = banner + ask_name() + confirmed("sub/lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 4 11\r\n sub/\r\n lettera.bra\r\n"),
                     exact("sub/lettera-cnv.txt", in_b), exact("sub/lettera.bra", in_a)}},
    {.name = "SlashReplyIsNotJoinedToTheWorkingFolder",
     .files = with_pair({{"tramutex.pth", pth_sub}, {"altra/lettera.bra", in_a}}),
     .input = "altra/lettera.bra\n\n\n",
     .out = banner + folder_line("sub\\") + ask_name("lettera.bra") +
            confirmed("altra/lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 6 11\r\n altra/\r\n lettera.bra\r\n"),
                     exact("altra/lettera-cnv.txt", in_b), absent("sub/altra/lettera-cnv.txt")}},
    {.name = "DotInSlashFolderIsNoExtension",
     .files = with_pair({{"dati.2024/lettera.bra", in_a}, {"dati-cnv.txt", "altro"}}),
     .input = "dati.2024/lettera\n\n\n",
     .out = banner + ask_name() + confirmed("dati.2024/lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 10 7\r\n dati.2024/\r\n lettera\r\n"),
                     exact("dati.2024/lettera-cnv.txt", in_b), exact("dati-cnv.txt", "altro"),
                     exact("dati.2024/lettera.bra", in_a)}},
    {.name = "DotInJoinedSlashFolderIsNoExtension",
     .files = with_pair(
         {{"dati.old/lettera.bra", in_a}, {"tramutex.pth", " 9 0\r\n dati.old/\r\n \r\n"}}),
     .input = "lettera\n\n\n",
     .out = banner + folder_line("dati.old/") + ask_name() + confirmed("dati.old/lettera-cnv.txt"),
     .files_after = {exact("dati.old/lettera-cnv.txt", in_b), absent("dati-cnv.txt"),
                     absent("dati.old-cnv.txt")}},
    {.name = "DotInJoinedFolderIsNoExtension",
     .files = with_pair(
         {{"dati.old/lettera.bra", in_a}, {"tramutex.pth", " 9 0\r\n dati.old\\\r\n \r\n"}}),
     .input = "lettera\n\n\n",
     .out =
         banner + folder_line("dati.old\\") + ask_name() + confirmed("dati.old\\lettera-cnv.txt"),
     .files_after = {exact("dati.old/lettera-cnv.txt", in_b), absent("dati-cnv.txt"),
                     absent("dati.old-cnv.txt")}},
    {.name = "ReplyEndingWithBackslash",
     .files = with_pair({{"sub/.bra", in_a}}),
     .input = "sub\\\n\n\n",
     .out = banner + ask_name() + confirmed("sub\\-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 4 0\r\n sub\\\r\n \r\n"),
                     exact("sub/-cnv.txt", in_b)}},
    // A folder file is rewritten whole: nothing of the longer old one stays.
    {.name = "FolderFileRewrittenWhole",
     .files = with_pair({{"tramutex.pth", " 30 20\r\n " + std::string(29, 'd') + "\\\r\n " +
                                              std::string(20, 'e') + "\r\n"},
                         {"sub/lettera.bra", in_a}}),
     .input = "sub\\lettera.bra\n\n\n",
     .out = banner + folder_line(std::string(29, 'd') + "\\") + ask_name(std::string(20, 'e')) +
            confirmed("sub\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", pth_sub), exact("sub/lettera-cnv.txt", in_b)}},
    // A reply of a folder alone leaves no name to propose.
    {.name = "FolderOnlyReplyThenNoNameProposed",
     .files = with_pair({{"sub/lettera.bra", in_a}}),
     .input = "sub\\\nlettera.bra\n\n\n",
     .out = banner + ask_name() + not_found + ask_name() + confirmed("sub\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 4 0\r\n sub\\\r\n \r\n"),
                     exact("sub/lettera-cnv.txt", in_b), absent("sub/.bra")}},
    // On a POSIX host a drive prefix is part of a relative name.
    {.name = "DriveFolderOnPosix",
     .files = with_pair({{"D:/dati/lettera.bra", in_a}}),
     .input = "D:\\dati\\lettera.bra\n\n\n",
     .out = banner + ask_name() + confirmed("D:\\dati\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", " 8 11\r\n D:\\dati\\\r\n lettera.bra\r\n"),
                     exact("D:/dati/lettera-cnv.txt", in_b)},
     .posix_only = true},
    // An empty reply takes the remembered folder and name.
    {.name = "EmptyReplyTakesRememberedName",
     .files = with_pair({{"tramutex.pth", pth_sub}, {"sub/lettera.bra", in_a}}),
     .input = "\n\n\n",
     .out = banner + folder_line("sub\\") + ask_name("lettera.bra") +
            confirmed("sub\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", pth_sub), exact("sub/lettera-cnv.txt", in_b),
                     exact("sub/lettera.bra", in_a)}},
    {.name = "TwoLeadingBlanksTakeRememberedName",
     .files = with_pair({{"tramutex.pth", pth_sub}, {"sub/lettera.bra", in_a}}),
     .input = "  altro.bra\n\n\n",
     .out = banner + folder_line("sub\\") + ask_name("lettera.bra") +
            confirmed("sub\\lettera-cnv.txt"),
     .files_after = {exact("tramutex.pth", pth_sub), absent("sub/altro-cnv.txt")}},
    // A bare reply is joined to the working folder and changes no setting.
    {.name = "BareReplyJoinsWorkingFolder",
     .files = with_pair({{"tramutex.pth", pth_sub}, {"sub/altro.bra", in_a}}),
     .input = "altro\n\n\n",
     .out =
         banner + folder_line("sub\\") + ask_name("lettera.bra") + confirmed("sub\\altro-cnv.txt"),
     .files_after = {exact("tramutex.pth", pth_sub), exact("sub/altro-cnv.txt", in_b)}},
    {.name = "EmptyReplyWithOnlyFolderRemembered",
     .files = with_pair({{"tramutex.pth", " 4 0\r\n sub\\\r\n \r\n"}, {"sub/.bra", in_a}}),
     .input = "\n\n\n",
     .out = banner + folder_line("sub\\") + ask_name() + confirmed("sub\\-cnv.txt"),
     .files_after = {exact("sub/-cnv.txt", in_b)}},
    // A remembered name longer than 32 characters shows its first 32.
    {.name = "LongRememberedNameIsCutInPrompt",
     .files = {{"tramutex.pth", " 4 40\r\n sub\\\r\n " + std::string(36, 'r') + ".bra\r\n"}},
     .input = "",
     .out = banner + folder_line("sub\\") + ask_name(std::string(32, 'r')),
     .err = input_ended,
     .status = 1},

    // Names are matched without regard to case on a POSIX host.
    {.name = "NameMatchedWithoutCase",
     .files = with_pair({{"Sub/Lettera.BRA", in_a}}),
     .input = "SUB\\lettera.bra\n\n\n",
     .out = banner + ask_name() + confirmed("SUB\\lettera-cnv.txt"),
     .files_after = {exact("Sub/lettera-cnv.txt", in_b),
                     exact("tramutex.pth", " 4 11\r\n SUB\\\r\n lettera.bra\r\n")},
     .posix_only = true},
    {.name = "OutputRewrittenUnderItsOwnCase",
     .files = with_pair({{"lettera.bra", in_a}, {"LETTERA-CNV.TXT", "vecchio contenuto"}}),
     .input = "lettera.bra\n\n\n",
     .out = banner + ask_name() + confirmed("lettera-cnv.txt"),
     .files_after = {exact("LETTERA-CNV.TXT", in_b), absent("lettera-cnv.txt")},
     .posix_only = true},
};

}  // namespace

using e2e::PacedRowTest;
using e2e::RowTest;
INSTANTIATE_TEST_SUITE_P(Names, RowTest, testing::ValuesIn(name_rows), e2e::row_name);
INSTANTIATE_TEST_SUITE_P(Names, PacedRowTest, testing::ValuesIn(e2e::with_replies(name_rows)),
                         e2e::row_name);
