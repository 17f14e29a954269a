// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs of the built program against what a hostile folder or a failing
// machine offers: FIFOs and devices where files are expected, writes that the
// system refuses, and the durability of every file put in place. Each run has
// a time limit, so a program that waits forever fails instead of hanging.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"
#include "tests/rows.h"

namespace {

namespace fs = std::filesystem;
using namespace rows;

constexpr int time_limit_s = 15;

// 40 characters: the catalogue keeps the first 32.
const std::string long_cod = "abcdefghijklmnopqrstuvwxyz0123456789.cod";
const std::string cut_cod = long_cod.substr(0, 32);

using e2e::folder;

e2e::outcome run_in(const folder& f, const std::string& input,
                    const std::vector<std::string>& before = {}) {
  std::vector<std::string> cmd = before;
  std::vector<std::string> prog = e2e::program_command({});
  cmd.insert(cmd.end(), prog.begin(), prog.end());
  return e2e::run_command(f.path().string(), input, cmd, time_limit_s);
}

#define SKIP_ON_WINDOWS()                                               \
  do {                                                                  \
    if (e2e::windows_host()) GTEST_SKIP() << "no FIFOs or links there"; \
  } while (0)

void make_fifo(const folder& f, const std::string& name) {
  ASSERT_EQ(mkfifo(f.at(name).c_str(), 0600), 0) << name;
}

// Special files where the program reads: each is a file that cannot be
// opened, reported with the usual words, and nothing waits for a writer or
// reads without end.
TEST(SpecialFileTest, Cases) {
  SKIP_ON_WINDOWS();
  const std::string open_failed = "  Errore: impossibile aprire il file ";
  struct hazard {
    const char* what;
    std::function<void(const folder&)> lay;
    std::string input;
    std::string out;
    int status;
  } cases[] = {
      {"a FIFO as the source fails the name check",
       [](const folder& f) { make_fifo(f, "coda.bra"); }, "coda.bra\n",
       banner + ask_name() + not_found + ask_name(), 1},
      {"a link to /dev/zero as the source fails the name check",
       [](const folder& f) { fs::create_symlink("/dev/zero", f.at("zero.bra")); }, "zero\n",
       banner + ask_name() + not_found + ask_name(), 1},
      // A listed table of 40 characters is opened under its first 32, and
      // that name is a FIFO, or a link to /dev/zero.
      {"a FIFO as the source table: blank title, cannot be opened",
       [](const folder& f) {
         f.put(long_cod, a_cod);
         make_fifo(f, cut_cod);
         f.put("b.cod", b_cod);
       },
       "lettera.bra\n1\n2\n\n",
       banner + ask_name() + converted("lettera-cnv.txt") + heading + entry(1, cut_cod, "") +
           entry(2, "b.cod", "Tabella B") + ask_source + ask_target + pair_line(cut_cod, "b.cod") +
           open_failed + cut_cod + "\n" + closing,
       1},
      {"a link to /dev/zero as the target table",
       [](const folder& f) {
         f.put("a.cod", a_cod);
         f.put(long_cod, b_cod);
         fs::create_symlink("/dev/zero", f.at(cut_cod));
       },
       "lettera.bra\n1\n2\n\n",
       banner + ask_name() + converted("lettera-cnv.txt") + heading +
           entry(1, "a.cod", "Tabella A") + entry(2, cut_cod, "") + ask_source + ask_target +
           pair_line("a.cod", cut_cod) + open_failed + cut_cod + "\n" + closing,
       1},
      {"a FIFO as the pair file is no pair, and is kept: the pair cannot be saved",
       [](const folder& f) {
         make_fifo(f, "tramutex.t12");
         f.put("a.cod", a_cod);
         f.put("b.cod", b_cod);
       },
       "lettera.bra\n1\n2\n\n",
       banner + ask_name() + converted("lettera-cnv.txt") + list_ab() + ask_source + ask_target +
           pair_line("a.cod", "b.cod") +
           "  Attenzione: impossibile salvare il file tramutex.t12\n" + finish("lettera-cnv.txt"),
       0},
      {"a FIFO as the folder file is no folder file",
       [](const folder& f) { make_fifo(f, "tramutex.pth"); }, "", banner + ask_name(), 1},
  };
  for (const hazard& c : cases) {
    folder f;
    f.put("lettera.bra", in_a);
    c.lay(f);
    e2e::outcome o = run_in(f, c.input);
    ASSERT_TRUE(o.failure.empty()) << c.what << ": " << o.failure;
    EXPECT_FALSE(o.timed_out) << c.what << ": still waiting after " << time_limit_s << " s";
    EXPECT_EQ(e2e::match_console(c.out, o.out, false), "") << c.what;
    EXPECT_EQ(o.status, c.status) << c.what << "\n" << o.err;
    EXPECT_EQ(f.get("lettera.bra"), in_a) << c.what;
  }
}

// A device name as the source fails the name check on every host (on
// Windows NUL is there, but is no file; on POSIX a link to /dev/null).
TEST(SpecialFileTest, ADeviceIsNoSource) {
  folder f;
  if (!e2e::windows_host()) fs::create_symlink("/dev/null", f.at("nul.bra"));
  for (const char* reply : {"NUL", "nul.bra"}) {
    e2e::outcome o = run_in(f, std::string(reply) + "\n");
    ASSERT_TRUE(o.failure.empty()) << reply << ": " << o.failure;
    EXPECT_FALSE(o.timed_out) << reply;
    EXPECT_EQ(e2e::match_console(banner + ask_name() + not_found + ask_name(), o.out,
                                 e2e::windows_host()),
              "")
        << reply;
    EXPECT_EQ(o.status, 1) << reply;
  }
}

// The pair file that is a FIFO is neither written into (which would wait for
// a reader) nor replaced by a file after a run that chose a pair: no output
// is put in the place of something that is not a file. The conversion is
// done all the same.
TEST(SpecialFileTest, AFifoInTheWayOfASettingsFileIsKeptNotWrittenInto) {
  SKIP_ON_WINDOWS();
  folder f;
  make_fifo(f, "tramutex.t12");
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  f.put("lettera.bra", in_a);
  e2e::outcome o = run_in(f, "lettera.bra\n1\n2\n\n");
  ASSERT_FALSE(o.timed_out);
  EXPECT_TRUE(fs::is_fifo(f.at("tramutex.t12")));
  EXPECT_EQ(f.get("lettera-cnv.txt"), in_b);
}

// The byte counts of every read(2) of a strace log, summed.
long long bytes_read(const std::string& log) {
  static const std::regex read_line(R"re(\bread\(\d+,.*\)\s+=\s+(\d+))re");
  long long sum = 0;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, read_line)) sum += std::stoll(m[1]);
  }
  return sum;
}

// A write that the system refuses (beyond the file-size limit, with the
// signal of that limit ignored): the run reports the output as not written,
// reads the source no further than the failure, and leaves no temporary
// file and the former output untouched.
TEST(WriteFailureTest, TheConversionStopsAtTheFirstFailedWrite) {
  SKIP_ON_WINDOWS();
  if (!e2e::strace_works()) GTEST_SKIP() << "strace cannot trace here";
  folder f;
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  f.put("tramutex.t12", " 1 2\r\n");
  f.put("grande-cnv.txt", "former");
  constexpr long long source_bytes = 64ll << 20;
  {
    std::ofstream(f.at("grande.bra"));
    fs::resize_file(f.at("grande.bra"), source_bytes);  // zero bytes, cheap to lay down
  }
  std::string log = f.path().parent_path() / (f.path().filename().string() + ".strace");
  e2e::outcome o =
      run_in(f, "grande.bra\n\n\n",
             e2e::traced({"-f", "-qq", "-e", "trace=read", "-e", "signal=none", "-o", log, "bash",
                          "-c", "trap '' XFSZ; ulimit -f 2048; exec \"$0\""}));
  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  fs::remove(log);
  ASSERT_TRUE(o.failure.empty()) << o.failure;
  ASSERT_FALSE(o.timed_out);
  EXPECT_NE(o.out.find("  Errore: impossibile scrivere il file grande-cnv.txt\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(o.status, 1);
  long long read = bytes_read(s.str());
  EXPECT_GT(read, 1ll << 20);
  EXPECT_LT(read, 8ll << 20) << "read on after the output was lost";
  EXPECT_EQ(f.get("grande-cnv.txt"), "former");
  EXPECT_EQ(f.names(), "a.cod b.cod grande-cnv.txt grande.bra tabelle.txt tramutex.t12");
}

// Every file put in place by a rename was synced to the disk before it (its
// temporary's descriptor), and every rename is followed by a sync of the
// folder that holds it, before the program goes on to anything else on the
// disk.
TEST(DurabilityTest, EveryRenameIsFollowedByASyncOfItsFolder) {
  SKIP_ON_WINDOWS();
  if (!e2e::strace_works()) GTEST_SKIP() << "strace cannot trace here";
  folder f;
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  f.put("sub/lettera.bra", in_a);
  std::string log = f.path().parent_path() / (f.path().filename().string() + ".strace");
  e2e::outcome o =
      run_in(f, "sub\\lettera.bra\n1\n2\n\n",
             e2e::traced({"-qq", "-e", "trace=openat,open,rename,renameat,renameat2,fsync,close",
                          "-e", "signal=none", "-o", log}));
  std::ifstream in(log);
  std::stringstream s;
  s << in.rdbuf();
  fs::remove(log);
  ASSERT_TRUE(o.failure.empty()) << o.failure;
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(f.get("sub/lettera-cnv.txt"), in_b);

  int renames = 0;
  EXPECT_EQ(e2e::durability_faults(s.str(), renames), "");
  // The folder file, the listing, the pair file and the output.
  EXPECT_GE(renames, 3) << s.str();
}

// The names in f that hold ".tmp": temporaries left behind.
std::string temporaries(const folder& f) {
  std::string out;
  for (const auto& e : fs::directory_iterator(f.path())) {
    std::string n = e.path().filename().string();
    if (n.find(".tmp") != std::string::npos) out += " " + n;
  }
  return out;
}

// ---- The listing file ---------------------------------------------------------

// A link named tabelle.txt is replaced by the listing, never followed: the
// file it points to, outside the folder, keeps its content.
TEST(ListingFileTest, ALinkIsReplacedNotFollowed) {
  SKIP_ON_WINDOWS();
  folder f;
  folder outside;
  outside.put("altro.txt", "unrelated");
  fs::create_symlink(outside.at("altro.txt"), f.at("tabelle.txt"));
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  f.put("lettera.bra", in_a);
  e2e::outcome o = run_in(f, "lettera.bra\n1\n2\n\n");
  ASSERT_FALSE(o.timed_out);
  EXPECT_EQ(e2e::match_console(banner + ask_name() + converted("lettera-cnv.txt") + list_ab() +
                                   ask_source + ask_target + pair_line("a.cod", "b.cod") +
                                   finish("lettera-cnv.txt"),
                               o.out, false),
            "");
  EXPECT_EQ(outside.get("altro.txt"), "unrelated");
  EXPECT_FALSE(fs::is_symlink(f.at("tabelle.txt")));
  EXPECT_NE(f.get("tabelle.txt").find("a.cod\r\n"), std::string::npos);
}

// A listing that the disk refuses part of (here a file-size limit of 1 KiB
// for the program, not for its console, its signal ignored, with 40 tables): not cut without a
// word, but warned of, and every table is still offered.
TEST(ListingFileTest, AListingCutByTheDiskIsWarnedOfAndReadFromMemory) {
  SKIP_ON_WINDOWS();
  folder f;
  std::string list = heading;
  for (int k = 1; k <= 40; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "t%02d.cod", k);
    f.put(name, std::to_string(k) + " 'T" + std::to_string(k) + "'\r\n65 1\r\n");
    list += entry(k, name, "T" + std::to_string(k));
  }
  f.put("lettera.bra", "A");
  e2e::outcome o =
      run_in(f, "lettera.bra\n1\n2\n\n",
             {"bash", "-c", "set -o pipefail; trap '' XFSZ; (ulimit -f 1; exec \"$0\") | cat"});
  ASSERT_TRUE(o.failure.empty()) << o.failure;
  ASSERT_FALSE(o.timed_out);
  EXPECT_EQ(e2e::match_console(banner + "  Attenzione: impossibile salvare il file tabelle.txt\n" +
                                   ask_name() + converted("lettera-cnv.txt") + list + ask_source +
                                   ask_target + pair_line("t01.cod", "t02.cod") +
                                   finish("lettera-cnv.txt"),
                               o.out, false),
            "");
  EXPECT_EQ(o.status, 0);
  EXPECT_FALSE(fs::exists(f.at("tabelle.txt")));
  EXPECT_EQ(temporaries(f), "");
}

// A folder that may not be written (for a user who is not root): the
// tables are still listed, each file that cannot be saved is said so, and
// the conversion fails with its reason.
TEST(ListingFileTest, AFolderThatMayNotBeWrittenStillListsTheTables) {
  SKIP_ON_WINDOWS();
  if (geteuid() == 0) GTEST_SKIP() << "root may write any folder";
  folder f;
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  f.put("lettera.bra", in_a);
  fs::permissions(f.path(), fs::perms::owner_read | fs::perms::owner_exec);
  e2e::outcome o = run_in(f, "lettera.bra\n1\n2\n\n");
  fs::permissions(f.path(), fs::perms::owner_all);
  ASSERT_TRUE(o.failure.empty()) << o.failure;
  ASSERT_FALSE(o.timed_out);
  EXPECT_EQ(
      e2e::match_console(
          banner + "  Attenzione: impossibile salvare il file tabelle.txt\n" + ask_name() +
              converted("lettera-cnv.txt") + list_ab() + ask_source + ask_target +
              pair_line("a.cod", "b.cod") +
              "  Attenzione: impossibile salvare il file tramutex.t12\n" + blank_line +
              "  Errore: impossibile scrivere il file lettera-cnv.txt\n" + e2e::any_line + closing,
          o.out, false),
      "");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(f.names(), "a.cod b.cod lettera.bra");
}

// ---- Console output that cannot be written --------------------------------

// Standard output refused (a full device, a closed descriptor, a pipe whose
// reader has gone): the run ends at once with status 1, says so on standard
// error, and converts nothing.
TEST(ConsoleWriteTest, LostOutputEndsTheRunWithStatusOne) {
  struct {
    const char* what;
    std::string redirect;  // for the shell that starts the program
    bool posix_only;
  } cases[] = {
      {"a full device", ">/dev/full", false},
      {"a closed descriptor", ">&-", true},
  };
  for (const auto& c : cases) {
    if (c.posix_only && e2e::windows_host()) continue;
    folder f;
    f.put("a.cod", a_cod);
    f.put("b.cod", b_cod);
    f.put("tramutex.t12", " 1 2\r\n");
    f.put("lettera.bra", in_a);
    std::vector<std::string> cmd = {"bash", "-c", "exec \"$@\" " + c.redirect, "bash"};
    std::vector<std::string> prog = e2e::program_command({});
    cmd.insert(cmd.end(), prog.begin(), prog.end());
    e2e::outcome o = e2e::run_command(f.path().string(), "lettera.bra\n\n\n", cmd, time_limit_s);
    ASSERT_TRUE(o.failure.empty()) << c.what << ": " << o.failure;
    EXPECT_FALSE(o.timed_out) << c.what;
    EXPECT_EQ(o.status, 1) << c.what;
    EXPECT_EQ(e2e::match_console("  Errore: impossibile scrivere l'output della console \n", o.err,
                                 e2e::windows_host()),
              "")
        << c.what;
    EXPECT_FALSE(fs::exists(f.at("lettera-cnv.txt"))) << c.what;
    EXPECT_EQ(f.get("tramutex.t12"), " 1 2\r\n") << c.what;
  }
}

// Starts the program in folder f with stdin from in_fd and stdout to out_fd,
// standard error into err_path, in a process group of its own.
pid_t start(const folder& f, int in_fd, int out_fd, const std::string& err_path) {
  return e2e::start(f.path().string(), e2e::program_command({}), in_fd, out_fd, err_path);
}

// A pipe whose reader is gone: the write fails (the signal of a broken pipe
// does not end the program), and the run ends with status 1.
TEST(ConsoleWriteTest, APipeWithoutReaderIsALostOutput) {
  SKIP_ON_WINDOWS();
  folder f;
  f.put("lettera.bra", in_a);
  f.put("input", "lettera.bra\n\n\n");
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  int in = open(f.at("input").c_str(), O_RDONLY);
  std::string err_path = f.path().string() + ".err";
  pid_t pid = start(f, in, p[1], err_path);
  close(in);
  close(p[1]);
  int ws = e2e::wait_limited(pid, time_limit_s);
  std::ifstream e(err_path);
  std::stringstream err;
  err << e.rdbuf();
  fs::remove(err_path);
  ASSERT_NE(ws, -1) << "still running after " << time_limit_s << " s";
  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 1);
  EXPECT_EQ(err.str(), "  Errore: impossibile scrivere l'output della console \n");
}

// ---- Interrupts ---------------------------------------------------------------

// The size of the first temporary in f, or -1 when there is none.
long long temporary_size(const folder& f) {
  for (const auto& e : fs::directory_iterator(f.path())) {
    std::string n = e.path().filename().string();
    std::error_code ec;
    if (n.find(".tmp") != std::string::npos) {
      auto size = fs::file_size(e.path(), ec);
      if (!ec) return static_cast<long long>(size);
    }
  }
  return -1;
}

// A signal sent while a large file is being converted: the temporary goes,
// the former output keeps its content, and the status tells the signal.
// Under Wine a SIGINT to the program's process group is the console's
// Ctrl-C, which the Windows build handles alike.
TEST(InterruptTest, ASignalDuringTheConversionRemovesTheTemporary) {
  std::vector<int> signals = {SIGINT, SIGTERM, SIGHUP};
  if (e2e::windows_host()) signals = {SIGINT};
  for (int sig : signals) {
    folder f;
    f.put("a.cod", a_cod);
    f.put("b.cod", b_cod);
    f.put("tramutex.t12", " 1 2\r\n");
    f.put("grande-cnv.txt", "former");
    f.put("input", "grande.bra\n\n\n");
    {
      std::ofstream(f.at("grande.bra"));
      fs::resize_file(f.at("grande.bra"), 8ll << 30);  // sparse: zero bytes, no disk
    }
    int in = open(f.at("input").c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    std::string err_path = f.path().string() + ".err";
    pid_t pid = start(f, in, out, err_path);
    close(in);
    close(out);
    // Wait until the output is being written, well before it can be done.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_s);
    while (temporary_size(f) < (1 << 20) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(temporary_size(f), 1 << 20) << strsignal(sig) << ": no temporary grew";
    kill(-pid, sig);  // to the process group, as a terminal sends Ctrl-C
    int ws = e2e::wait_limited(pid, time_limit_s);
    fs::remove(err_path);
    ASSERT_NE(ws, -1) << strsignal(sig) << ": still running";
    EXPECT_EQ(temporaries(f), "") << strsignal(sig);
    EXPECT_EQ(f.get("grande-cnv.txt"), "former") << strsignal(sig);
    ASSERT_TRUE(WIFEXITED(ws)) << strsignal(sig) << ": ended by signal " << WTERMSIG(ws);
    EXPECT_EQ(WEXITSTATUS(ws), 128 + sig) << strsignal(sig);
  }
}

// A signal while the program waits for a reply: nothing is being written,
// nothing is left, the status tells the signal.
TEST(InterruptTest, ASignalAtAPromptEndsTheRun) {
  SKIP_ON_WINDOWS();
  folder f;
  f.put("lettera.bra", in_a);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  int out = open("/dev/null", O_WRONLY);
  std::string err_path = f.path().string() + ".err";
  pid_t pid = start(f, p[0], out, err_path);
  close(p[0]);
  close(out);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(pid, SIGINT);
  int ws = e2e::wait_limited(pid, time_limit_s);
  close(p[1]);
  fs::remove(err_path);
  ASSERT_NE(ws, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 130);
  EXPECT_EQ(temporaries(f), "");
}

}  // namespace
