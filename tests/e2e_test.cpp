// SPDX-License-Identifier: LGPL-2.1-or-later
// The harness itself: console matching and running a command.
#include "tests/e2e.h"

#include <filesystem>

namespace e2e {
using namespace std::string_literals;
namespace {

// Checks the harness from both sides: match_console is fed pairs of strings directly, while
// run_command and run_paced start small shell commands whose output, exit status or time-out is
// known beforehand. The runs use the system's temporary folder itself as working directory, since
// these commands leave no files there. Commands expected to end get 20 seconds, and the two meant
// to hang get 1, which bounds the time they add.
TEST(MatchConsoleTest, Cases) {
  struct {
    const char* what;
    std::string expected;
    std::string actual;
    bool windows;
    bool match;
  } cases[] = {
      {"same bytes", "a\nb", "a\nb", false, true},
      {"one byte differs", "a\nb", "a\nc", false, false},
      {"actual longer", "a\n", "a\nb", false, false},
      {"actual shorter", "a\nb", "a\n", false, false},
      {"empty", "", "", false, true},
      {"lf on windows", "a\nb", "a\nb", true, false},
      {"cr lf on windows", "a\nb", "a\r\nb", true, true},
      {"cr lf on posix", "a\nb", "a\r\nb", false, false},
      {"any line", "x\n" + any_line + "y", "x\n reason\ny", false, true},
      {"any line on windows", "x\n" + any_line + "y", "x\r\n reason\r\ny", true, true},
      {"any line must not be empty", "x\n" + any_line + "y", "x\n\ny", false, false},
      {"any line needs its line end", "x\n" + any_line, "x\n reason", false, false},
      {"any line is one line only", "x\n" + any_line + "y", "x\n one\n two\ny", false, false},
      {"any line at the end", "x\n" + any_line, "x\n reason\n", false, true},
  };
  for (const auto& c : cases) {
    // An empty description means a match, so its emptiness is compared with the expected verdict.
    // In "any line is one line only", any_line takes " one\n" and the next expected byte, y, then
    // meets " two".
    std::string d = match_console(c.expected, c.actual, c.windows);
    EXPECT_EQ(d.empty(), c.match) << c.what << ": " << d;
  }
}

TEST(RunCommandTest, CapturesStreamsAndStatus) {
  std::string dir = std::filesystem::temp_directory_path().string();
  // The s suffix keeps the zero byte and what follows it; a plain literal would become just "in",
  // and a harness that cut input or output there would go unnoticed.
  outcome o = run_command(dir, "in\0put"s, {"sh", "-c", "cat; echo err >&2; exit 3"}, 20);
  ASSERT_TRUE(o.failure.empty()) << o.failure;
  EXPECT_EQ(o.out, "in\0put"s);
  EXPECT_EQ(o.err, "err\n");
  EXPECT_EQ(o.status, 3);
  EXPECT_FALSE(o.timed_out);
}

TEST(RunCommandTest, NoInputAtAll) {
  std::string dir = std::filesystem::temp_directory_path().string();
  // Here cat must meet the end of its input at once; otherwise "end" would not be printed.
  outcome o = run_command(dir, std::nullopt, {"sh", "-c", "cat; echo end"}, 20);
  EXPECT_EQ(o.out, "end\n");
  EXPECT_EQ(o.status, 0);
}

TEST(RunCommandTest, RunsInTheFolder) {
  // The path is made canonical because pwd may print it with symbolic links resolved, which would
  // differ from a linked temporary folder.
  std::filesystem::path dir = std::filesystem::canonical(std::filesystem::temp_directory_path());
  outcome o = run_command(dir.string(), std::string(), {"pwd"}, 20);
  EXPECT_EQ(o.out, dir.string() + "\n");
}

TEST(RunCommandTest, StopsARunThatDoesNotEnd) {
  std::string dir = std::filesystem::temp_directory_path().string();
  outcome o = run_command(dir, std::string(), {"sh", "-c", "while :; do :; done"}, 1);
  EXPECT_TRUE(o.timed_out);
}

TEST(RunPacedTest, SendsEachReplyAfterAPrompt) {
  std::string dir = std::filesystem::temp_directory_path().string();
  outcome o = run_paced(dir, "1\n2\n",
                        {"sh", "-c", "printf 'a? '; read x; printf 'b? '; read y; echo $x$y"}, 20);
  ASSERT_TRUE(o.failure.empty()) << o.failure;
  EXPECT_FALSE(o.timed_out);
  // The replies are missing from the expected output because a pipe does not echo: "a? " releases
  // 1, "b? " releases 2, and echo joins them as 12.
  EXPECT_EQ(o.out, "a? b? 12\n");
  EXPECT_EQ(o.status, 0);
}

TEST(RunPacedTest, AReadWithoutPromptWaits) {
  std::string dir = std::filesystem::temp_directory_path().string();
  // "line\n" ends with a line end, so it does not count as a prompt; the reply is held back and
  // read blocks until the limit. What was printed before the kill must still be returned.
  outcome o = run_paced(dir, "1\n", {"sh", "-c", "echo line; read x; echo $x"}, 1);
  EXPECT_TRUE(o.timed_out);
  EXPECT_EQ(o.out, "line\n");
}

TEST(RunPacedTest, InputEndsAfterTheLastReply) {
  std::string dir = std::filesystem::temp_directory_path().string();
  // cat copies until end of file, so "end" appears only if stdin is closed once the last reply is
  // sent.
  outcome o = run_paced(dir, "1\n", {"sh", "-c", "printf '? '; cat; echo end"}, 20);
  EXPECT_FALSE(o.timed_out);
  EXPECT_EQ(o.out, "? 1\nend\n");
}

TEST(RunCommandTest, MissingProgramIsAFailure) {
  std::string dir = std::filesystem::temp_directory_path().string();
  outcome o = run_command(dir, std::string(), {"/nonexistent/tramutex"}, 20);
  EXPECT_FALSE(o.failure.empty());
}

}  // namespace
}  // namespace e2e
