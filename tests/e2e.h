// SPDX-License-Identifier: LGPL-2.1-or-later
// End-to-end runs of the built program. One row lays down files in a fresh
// temporary folder, runs the program there with scripted standard input, and
// checks standard output, standard error, the files afterwards and the exit
// status. Rows are written for a POSIX host with "\n" line ends; what differs
// on another host is handled here and in e2e.cpp only.
//
// The environment chooses the program and the host:
//   TRAMUTEX_E2E_PROGRAM  the program to run (default: the built tramutex)
//   TRAMUTEX_E2E_RUNNER   words put before it, e.g. "wine" (whose own
//                         "wine: " lines on standard error are then dropped)
//   TRAMUTEX_E2E_HOST     "posix" (default) or "windows": console line ends
//                         are then CR LF, and posix-only rows are skipped
//   TRAMUTEX_E2E_TIMEOUT  seconds a run may take (default 20)
//   TRAMUTEX_E2E_KEEP     when set, failed rows keep their folder
// The first three can also be given as options: --e2e-program=PATH,
// --e2e-runner=WORDS, --e2e-host=NAME.
#ifndef TRAMUTEX_TESTS_E2E_H_
#define TRAMUTEX_TESTS_E2E_H_

#include <sys/types.h>

#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "gtest/gtest.h"

namespace e2e {

// A file to lay down before the run. The name is relative, with '/' between
// folders; a name that ends in '/' makes an (empty) folder. A non-zero mtime
// (local time, whole seconds) is set as the file's modification time; a
// read-only file is laid down without write permission for anyone.
struct file {
  std::string name = {};
  std::string bytes = {};
  std::time_t mtime = 0;
  bool read_only = false;
};

// What a file must be after the run.
struct after {
  enum kind { exact, present, absent };
  std::string name;
  kind what = exact;
  std::string bytes;
  bool in_folder = false;  // "{folder}" in bytes stands for the run's folder
};
after exact(std::string name, std::string bytes);
// Like exact, with "{folder}" standing for the run's folder (absolute path).
after exact_in_folder(std::string name, std::string bytes);
after present(std::string name);  // a regular file, any content
after absent(std::string name);   // neither file nor folder

struct row {
  std::string name = {};  // the test's name: letters, digits and '_'
  std::vector<file> files = {};
  std::optional<std::string> input = {};  // std::nullopt: no input at all
  std::string out = {};                   // may hold any_line
  std::string err = {};                   // may hold any_line
  std::vector<after> files_after = {};
  bool no_other_files = false;  // every regular file left is listed in files_after
  int status = 0;
  bool posix_only = false;
  std::vector<std::string> args = {};
  // Holds only for a user who is not root (who may write any file): the row
  // is skipped when run as root.
  bool unprivileged = false;
};

// In expected console bytes: any one line, of at least one byte, up to and
// including its line end (for messages that carry the system's own words).
inline const std::string any_line = "\x01<any line>\x01";

// The result of one run.
struct outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when it did not exit normally
  bool timed_out = false;
  std::string failure;  // why the program could not be run at all
};

// A fresh folder under the system's temporary folder, made by the object
// and removed with what it holds (read-only parts too) when it goes, unless
// kept. Its path is empty when it could not be made.
class folder {
 public:
  folder();
  ~folder();
  folder(const folder&) = delete;
  folder& operator=(const folder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void keep() { keep_ = true; }
  // The full name of name in the folder.
  std::string at(const std::string& name) const;
  // Writes a file in the folder, with the folders above it.
  void put(const std::string& name, const std::string& bytes) const;
  // The bytes of a file in the folder; empty when it cannot be read.
  std::string get(const std::string& name) const;
  // A file of that size, all bytes 0, that takes no disk.
  void sparse(const std::string& name, long long size) const;
  // The names in sub (relative to the folder; not below it), sorted, joined
  // with blanks.
  std::string names(const std::string& sub = ".") const;
  // The size of the largest file under sub, at any depth, whose name holds
  // part; -1 when none.
  long long largest(const std::string& sub, const std::string& part = "") const;

 private:
  std::filesystem::path path_;
  bool keep_ = false;
};

// The program an end-to-end binary runs when neither TRAMUTEX_E2E_PROGRAM nor
// --e2e-program names one: each binary defines it (default_program.cpp).
extern const char* const default_program;

// The command line that starts the program under test: the runner's words,
// the program, then args.
std::vector<std::string> program_command(const std::vector<std::string>& args);

// Runs command (searched in PATH when it holds no '/') in folder, with stdin
// from input (no input at all when absent). Gives up after timeout_s seconds
// and kills the run.
outcome run_command(const std::string& folder, const std::optional<std::string>& input,
                    std::vector<std::string> command, int timeout_s);

// Starts command (searched in PATH when it holds no '/') in folder, in a
// process group of its own, and returns at once: stdin from in_fd (-1:
// /dev/null), stdout to out_fd, standard error into the file err_path. The
// signals this runner ignores are back at their defaults, as a shell starts
// a program; env holds NAME=VALUE settings added to its environment.
// Returns the pid, or -1 when no process could be made.
pid_t start(const std::string& folder, std::vector<std::string> command, int in_fd, int out_fd,
            const std::string& err_path, const std::vector<std::string>& env = {});

// Waits for the process pid (the leader of its own process group) up to
// timeout_s seconds, and kills its group when it has not ended by then.
// Returns its wait status, or -1 when it was killed on the time limit.
int wait_limited(int pid, int timeout_s);

// Like run_command, with stdin and stdout through pipes: each line of input
// is sent only when the program has written something new that does not end
// with a line end (a prompt); stdin is closed after the last line.
outcome run_paced(const std::string& folder, const std::string& input,
                  std::vector<std::string> command, int timeout_s);

// True when strace can trace a program here.
bool strace_works();

// The start of a command that runs what follows under strace with
// strace_args. LeakSanitizer cannot work in a traced process, so a sanitizer
// build's leak check is turned off there; every other sanitizer option stays
// as given.
std::vector<std::string> traced(std::vector<std::string> strace_args);

// What a strace log of open, openat, rename, renameat, renameat2 and fsync
// shows wrong with the files put in place: each file renamed into place must
// have been synced through a descriptor opened on it, and after each rename
// an open of its folder and an fsync of that descriptor must come before the
// next rename or the end. Empty when all is well; renames counts the renames.
std::string durability_faults(const std::string& log, int& renames);

// True when the runner is Wine.
bool under_wine();

// True when the host is Windows (TRAMUTEX_E2E_HOST=windows).
bool windows_host();

// Expected console bytes as a host writes them: "\n" becomes "\r\n" on
// Windows.
std::string host_lines(std::string_view text, bool windows);

// Compares actual console bytes with expected ones (any_line allowed), line
// ends as the host writes them. Returns an empty string when they match,
// else a description of the first difference.
std::string match_console(std::string_view expected, std::string_view actual, bool windows);

// A byte string shown with C escapes, for failure messages.
std::string shown(std::string_view bytes);

// The bytes of a file of the source tree (path relative to its root).
std::string source_file(const std::string& path);

// A local date and time as a file time.
std::time_t local_time(int year, int month, int day, int hour, int minute);

// Text helpers for writing rows.
std::string pad(std::string_view text, std::size_t width);    // blank-fill on the right
std::string rjust(std::string_view text, std::size_t width);  // the 32-column prompt field

void PrintTo(const row& r, std::ostream* os);

// The tests that run one row: RowTest with the replies given at once,
// PacedRowTest with each reply typed after its prompt (rows with replies
// only). Each table instantiates them with its rows:
//   INSTANTIATE_TEST_SUITE_P(Subject, RowTest, testing::ValuesIn(rows), e2e::row_name);
//   INSTANTIATE_TEST_SUITE_P(Subject, PacedRowTest, testing::ValuesIn(e2e::with_replies(rows)),
//                            e2e::row_name);
class RowTest : public testing::TestWithParam<row> {};
class PacedRowTest : public testing::TestWithParam<row> {};
std::string row_name(const testing::TestParamInfo<row>& info);
// The rows that type at least one reply.
std::vector<row> with_replies(const std::vector<row>& rows);

}  // namespace e2e

#endif  // TRAMUTEX_TESTS_E2E_H_
