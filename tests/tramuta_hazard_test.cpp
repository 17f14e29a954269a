// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs of the built tramuta against a failing machine: interrupts in the
// middle of a conversion or an analysis, a pipe whose reader is gone, a full
// disk behind standard output, FIFOs where files are expected. Each run has
// a time limit, so a run that waits forever fails instead of hanging.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"

namespace {

namespace fs = std::filesystem;

constexpr int time_limit_s = 30;

const std::string a_cod = "1 a\n65 1\n66 12\n";
const std::string b_cod = "2 b\n33 1\n34 12\n";

// A fresh folder with a temporary folder "tmp" of its own inside.
struct folder : e2e::folder {
  folder() { fs::create_directory(path() / "tmp"); }
};

// Starts tramuta with args in folder f, its temporary folder f/tmp, stdout
// to out_fd and standard error into f's file "err", in a process group of
// its own.
pid_t start(const folder& f, const std::vector<std::string>& args, int out_fd) {
  return e2e::start(f.path().string(), e2e::program_command(args), -1, out_fd, f.at("err"),
                    {"TMPDIR=" + f.at("tmp")});
}

// Waits until a temporary file (".tmp" in its name) under sub of f holds a
// MiB.
bool wait_for_a_growing_file(const folder& f, const std::string& sub) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_s);
  while (f.largest(sub, ".tmp") < (1 << 20)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

#define SKIP_ON_WINDOWS()                                                    \
  do {                                                                       \
    if (e2e::windows_host()) GTEST_SKIP() << "a POSIX host's own behaviour"; \
  } while (0)

// A signal while converti writes a large output: the temporary goes, the
// former output keeps its content, and the status tells the signal.
TEST(TramutaInterruptTest, ASignalDuringConvertiRemovesTheTemporary) {
  SKIP_ON_WINDOWS();
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    folder f;
    f.put("a.cod", a_cod);
    f.put("b.cod", b_cod);
    f.put("grande-cnv.txt", "former");
    f.sparse("grande.bra", 4ll << 30);
    int out = open("/dev/null", O_WRONLY);
    pid_t pid = start(f, {"converti", "-d", "a.cod", "-a", "b.cod", "grande.bra"}, out);
    close(out);
    EXPECT_TRUE(wait_for_a_growing_file(f, ".")) << strsignal(sig) << ": no temporary grew";
    kill(-pid, sig);
    int ws = e2e::wait_limited(pid, time_limit_s);
    ASSERT_NE(ws, -1) << strsignal(sig) << ": still running";
    EXPECT_EQ(f.names(), "a.cod b.cod err grande-cnv.txt grande.bra tmp") << strsignal(sig);
    EXPECT_EQ(f.get("grande-cnv.txt"), "former") << strsignal(sig);
    ASSERT_TRUE(WIFEXITED(ws)) << strsignal(sig) << ": ended by signal " << WTERMSIG(ws);
    EXPECT_EQ(WEXITSTATUS(ws), 128 + sig) << strsignal(sig);
  }
}

// A signal while analizza converts there and back in its temporary folder:
// the folder goes with what it holds.
TEST(TramutaInterruptTest, ASignalDuringAnalizzaRemovesItsFolder) {
  SKIP_ON_WINDOWS();
  for (int sig : {SIGINT, SIGTERM}) {
    folder f;
    f.put("a.cod", a_cod);
    f.put("b.cod", b_cod);
    f.sparse("grande.bra", 512ll << 20);
    int out = open("/dev/null", O_WRONLY);
    pid_t pid = start(f, {"analizza", "-d", "a.cod", "-a", "b.cod", "grande.bra"}, out);
    close(out);
    EXPECT_TRUE(wait_for_a_growing_file(f, "tmp")) << strsignal(sig) << ": no temporary grew";
    kill(-pid, sig);
    int ws = e2e::wait_limited(pid, time_limit_s);
    ASSERT_NE(ws, -1) << strsignal(sig) << ": still running";
    EXPECT_EQ(f.names("tmp"), "") << strsignal(sig);
    ASSERT_TRUE(WIFEXITED(ws)) << strsignal(sig) << ": ended by signal " << WTERMSIG(ws);
    EXPECT_EQ(WEXITSTATUS(ws), 128 + sig) << strsignal(sig);
  }
}

// Standard output that cannot be written: a pipe whose reader is gone (the
// signal of a broken pipe does not end the run), or a full disk. A full disk
// ends the run with status 1 and says so; a pipe whose reader is gone ends
// it quietly with status 141, as the tools of the shell end. Either way the
// files are still converted, and no temporary is left.
TEST(TramutaOutputTest, StandardOutputThatCannotBeWritten) {
  SKIP_ON_WINDOWS();
  struct row {
    const char* what;
    std::vector<std::string> args;
    std::string err;
    std::string names;  // of the folder afterwards
  };
  const std::string lost = ": impossibile scrivere lo standard output\n";
  const row rows[] = {
      {"converti's lines",
       {"converti", "-d", "a.cod", "-a", "b.cod", "x.bra", "y.bra"},
       "tramuta converti" + lost,
       "a.cod b.cod err tmp x-cnv.txt x.bra y-cnv.txt y.bra"},
      {"converti to standard output",
       {"converti", "-d", "a.cod", "-a", "b.cod", "x.bra", "-o", "-"},
       "tramuta converti" + lost,
       "a.cod b.cod err tmp x.bra y.bra"},
      {"verifica's report",
       {"verifica", "a.cod"},
       "tramuta verifica" + lost,
       "a.cod b.cod err tmp x.bra y.bra"},
      {"mostra's cells",
       {"mostra", "-t", "a.cod", "x.bra"},
       "tramuta mostra" + lost,
       "a.cod b.cod err tmp x.bra y.bra"},
  };
  for (const row& r : rows) {
    for (bool pipe_out : {true, false}) {
      SCOPED_TRACE(std::string(r.what) + (pipe_out ? ", a closed pipe" : ", /dev/full"));
      folder f;
      f.put("a.cod", a_cod);
      f.put("b.cod", b_cod);
      f.put("x.bra", std::string(100000, 'A'));
      f.put("y.bra", "BA");
      int out = -1;
      if (pipe_out) {
        int p[2];
        ASSERT_EQ(pipe(p), 0);
        close(p[0]);
        out = p[1];
      } else {
        out = open("/dev/full", O_WRONLY);
        if (out < 0) GTEST_SKIP() << "no /dev/full";
      }
      pid_t pid = start(f, r.args, out);
      close(out);
      int ws = e2e::wait_limited(pid, time_limit_s);
      ASSERT_NE(ws, -1) << "still running";
      ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
      EXPECT_EQ(WEXITSTATUS(ws), pipe_out ? 141 : 1);
      EXPECT_EQ(f.get("err"), pipe_out ? "" : r.err);
      EXPECT_EQ(f.names(), r.names);
      EXPECT_EQ(f.names("tmp"), "");
    }
  }
}

// A FIFO where a file or a table is expected is refused at once, and
// nothing waits for a writer.
TEST(TramutaSpecialFileTest, AFifoIsNotWaitedFor) {
  SKIP_ON_WINDOWS();
  struct row {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  const row rows[] = {
      {{"converti", "-d", "a.cod", "-a", "b.cod", "coda.bra"},
       "tramuta converti: coda.bra: non è un file regolare\n",
       1},
      {{"converti", "-d", "coda.bra", "-a", "b.cod", "x.bra"},
       "tramuta converti: coda.bra: non è un file regolare\n",
       2},
      // The name completed to the FIFO's; a FIFO that another file of the
      // batch would write, opened before any conversion.
      {{"converti", "-d", "a.cod", "-a", "b.cod", "coda"},
       "tramuta converti: coda.bra: non è un file regolare\n",
       1},
      {{"converti", "-d", "a.cod", "-a", "b.cod", "--nome", "{nome}.bra", "coda.bra", "coda.txt"},
       "tramuta converti: coda.bra: non è un file regolare\n"
       "tramuta converti: coda.txt: impossibile scrivere il file coda.bra (non è un file "
       "regolare)\n",
       1},
      {{"verifica", "coda.bra"}, "tramuta verifica: coda.bra: non è un file regolare\n", 2},
      {{"analizza", "-d", "a.cod", "-a", "b.cod", "coda.bra"},
       "tramuta analizza: coda.bra: non è un file regolare\n",
       2},
      {{"mostra", "-t", "a.cod", "coda.bra"},
       "tramuta mostra: coda.bra: non è un file regolare\n",
       2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args[0]);
    folder f;
    f.put("a.cod", a_cod);
    f.put("b.cod", b_cod);
    f.put("x.bra", "A");
    f.put("coda.txt", "A");
    ASSERT_EQ(mkfifo(f.at("coda.bra").c_str(), 0600), 0);
    int out = open("/dev/null", O_WRONLY);
    pid_t pid = start(f, r.args, out);
    close(out);
    int ws = e2e::wait_limited(pid, time_limit_s);
    ASSERT_NE(ws, -1) << "still running: waits for a writer";
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), r.status);
    EXPECT_EQ(f.get("err"), r.err);
  }
}

// converti opens each source once, when its turn comes: a file that is gone
// by then, or may no longer be read, is told as such a file is told at the
// start, with status 1 and nothing written for it, and the others are
// converted. The run is held still (SIGSTOP) while its one thread converts
// the first, large file, so that the later sources are not opened yet; on a
// machine so busy that the large file was done before the run was held, the
// run is made again with a larger one.
TEST(TramutaCheckingTest, ASourceLostBeforeItsTurnIsToldAsAtTheStart) {
  SKIP_ON_WINDOWS();
  const bool permissions = geteuid() != 0;  // root reads any file
  for (long long mib : {128, 1024}) {
    SCOPED_TRACE(std::to_string(mib) + " MiB");
    folder f;
    f.put("a.cod", a_cod);
    f.put("b.cod", b_cod);
    f.sparse("grande.bra", mib << 20);
    f.put("p.bra", "A");
    f.put("q.bra", "A");
    f.put("r.bra", "B");
    int out = open(f.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = start(f,
                      {"converti", "-j", "1", "-d", "a.cod", "-a", "b.cod", "grande.bra", "p.bra",
                       "q.bra", "r.bra"},
                      out);
    close(out);
    ASSERT_TRUE(wait_for_a_growing_file(f, "."));
    kill(-pid, SIGSTOP);
    const bool in_time = f.largest(".", ".tmp") >= 0;  // the first file is not done yet
    if (in_time) {
      fs::remove(f.at("p.bra"));
      if (permissions) chmod(f.at("q.bra").c_str(), 0);
    }
    kill(-pid, SIGCONT);
    int ws = e2e::wait_limited(pid, time_limit_s);
    if (permissions) chmod(f.at("q.bra").c_str(), 0600);
    ASSERT_NE(ws, -1) << "still running";
    if (!in_time && mib < 1024) continue;
    ASSERT_TRUE(in_time) << "the large file was converted before the run was held";
    ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
    EXPECT_EQ(WEXITSTATUS(ws), 1);
    // The lines of the small files (the large one's losses aside).
    std::string err, lines;
    for (std::istringstream in(f.get("err")); std::getline(in, err);)
      if (err.find("grande.bra") == std::string::npos) lines += err + "\n";
    EXPECT_EQ(lines, "tramuta converti: p.bra: file non trovato\n" +
                         std::string(permissions ? "tramuta converti: q.bra: impossibile leggere "
                                                   "il file (permesso negato)\n"
                                                 : ""));
    lines.clear();
    for (std::istringstream in(f.get("out")); std::getline(in, err);)
      if (err.find("grande.bra") == std::string::npos) lines += err + "\n";
    EXPECT_EQ(lines, std::string(permissions ? "" : "q.bra -> q-cnv.txt: 1 byte\n") +
                         "r.bra -> r-cnv.txt: 1 byte\n");
    EXPECT_EQ(f.names(), std::string("a.cod b.cod err grande-cnv.txt grande.bra out ") +
                             (permissions ? "" : "q-cnv.txt ") + "q.bra r-cnv.txt r.bra tmp");
    break;
  }
}

// However many files a batch names, converti holds few of them open: a run
// allowed 48 descriptors converts 260 files on four threads, among them 60
// whose outputs are sources named at the start (each writer is opened when
// the source it writes is checked, long before its turn).
TEST(TramutaCheckingTest, ABatchKeepsFewFilesOpen) {
  SKIP_ON_WINDOWS();
  if (e2e::under_wine()) GTEST_SKIP() << "the limit is the POSIX shell's";
  folder f;
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  const int pairs = 60, plain = 200;
  std::vector<std::string> args{"converti", "-j", "4", "-d", "a.cod", "-a", "b.cod"};
  std::string want_out, want_err;
  for (int k = 0; k < pairs; ++k) {
    const std::string x = "x" + std::to_string(k);
    f.put(x + "-cnv.txt", "A");
    f.put(x + ".bra", "B");
    args.push_back(x + "-cnv.txt");
    want_err += "tramuta converti: " + x + "-cnv.txt: è il file di uscita di " + x + ".bra\n";
  }
  for (int k = 0; k < plain; ++k) {
    const std::string p = "p" + std::to_string(k);
    f.put(p + ".bra", "A");
    args.push_back(p + ".bra");
    want_out += p + ".bra -> " + p + "-cnv.txt: 1 byte\n";
  }
  for (int k = 0; k < pairs; ++k) {
    const std::string x = "x" + std::to_string(k);
    args.push_back(x + ".bra");
    want_out += x + ".bra -> " + x + "-cnv.txt: 1 byte\n";
  }
  std::vector<std::string> cmd{"/bin/sh", "-c", "ulimit -n 48 && exec \"$@\"", "sh"};
  for (const std::string& w : e2e::program_command(args)) cmd.push_back(w);
  int out = open(f.at("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = e2e::start(f.path().string(), cmd, -1, out, f.at("err"), {"TMPDIR=" + f.at("tmp")});
  close(out);
  int ws = e2e::wait_limited(pid, time_limit_s);
  ASSERT_NE(ws, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 1);
  EXPECT_EQ(f.get("out"), want_out);
  EXPECT_EQ(f.get("err"), want_err);
  EXPECT_EQ(f.get("x59-cnv.txt"), "\"");
  EXPECT_EQ(f.get("p199-cnv.txt"), "!");
}

// Standard input is read into a temporary copy: once the run ends, the
// temporary folder holds nothing of it.
TEST(TramutaTemporaryTest, StandardInputLeavesNoCopyBehind) {
  SKIP_ON_WINDOWS();
  const std::vector<std::vector<std::string>> runs = {
      {"verifica", "-"},
      {"analizza", "-d", "a.cod", "-a", "b.cod", "-"},
      {"indovina", "-"},
      {"mostra", "-t", "a.cod", "-"},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(args[0]);
    folder f;
    f.put("a.cod", a_cod);
    f.put("b.cod", b_cod);
    f.put("input", args[0] == "verifica" ? a_cod : "ABBA\n");
    int in = open(f.at("input").c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    pid_t pid = e2e::start(f.path().string(), e2e::program_command(args), in, out, f.at("err"),
                           {"TMPDIR=" + f.at("tmp")});
    close(in);
    close(out);
    int ws = e2e::wait_limited(pid, time_limit_s);
    ASSERT_NE(ws, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
    EXPECT_NE(WEXITSTATUS(ws), 2) << f.get("err");
    EXPECT_EQ(f.names("tmp"), "");
  }
}

// Started with SIGHUP ignored, as nohup starts a program: a SIGHUP in the
// middle of a conversion does not end it.
TEST(TramutaInterruptTest, ASignalIgnoredFromTheStartStaysIgnored) {
  SKIP_ON_WINDOWS();
  folder f;
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  constexpr long long size = 256ll << 20;
  f.sparse("grande.bra", size);
  std::vector<std::string> cmd = {"bash", "-c", "trap '' HUP; exec \"$@\"", "bash"};
  for (const std::string& w :
       e2e::program_command({"converti", "-d", "a.cod", "-a", "b.cod", "grande.bra"}))
    cmd.push_back(w);
  int out = open("/dev/null", O_WRONLY);
  pid_t pid = e2e::start(f.path().string(), cmd, -1, out, f.at("err"));
  close(out);
  ASSERT_TRUE(wait_for_a_growing_file(f, ".")) << "no temporary grew";
  kill(-pid, SIGHUP);
  int ws = e2e::wait_limited(pid, time_limit_s);
  ASSERT_NE(ws, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 0) << f.get("err");
  EXPECT_EQ(f.largest(".", "grande-cnv.txt"), size);
  EXPECT_EQ(f.names(), "a.cod b.cod err grande-cnv.txt grande.bra tmp");
}

// Runs tramuta with args in f under a file-size limit (ulimit -f 2048), its signal
// left at the default, standard error into f's err: the wait status.
int run_with_file_limit(folder& f, const std::vector<std::string>& args) {
  std::vector<std::string> cmd = {"bash", "-c", "trap - XFSZ; ulimit -f 2048; exec \"$@\"", "bash"};
  for (const std::string& w : e2e::program_command(args)) cmd.push_back(w);
  int out = open("/dev/null", O_WRONLY);
  pid_t pid = e2e::start(f.path().string(), cmd, -1, out, f.at("err"));
  close(out);
  return e2e::wait_limited(pid, time_limit_s);
}

// Beyond the file-size limit, with its signal left at the default: the write
// fails and is told, and no temporary is left; the signal does not end the
// run.
TEST(TramutaOutputTest, AFileSizeLimitIsAFailedWrite) {
  SKIP_ON_WINDOWS();
  folder f;
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  f.put("grande-cnv.txt", "former");
  f.sparse("grande.bra", 64ll << 20);
  int ws = run_with_file_limit(f, {"converti", "-d", "a.cod", "-a", "b.cod", "grande.bra"});
  ASSERT_NE(ws, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 1);
  EXPECT_NE(f.get("err").find("tramuta converti: grande.bra: impossibile scrivere il file "
                              "grande-cnv.txt"),
            std::string::npos)
      << f.get("err");
  EXPECT_EQ(f.get("grande-cnv.txt"), "former");
  EXPECT_EQ(f.names(), "a.cod b.cod err grande-cnv.txt grande.bra tmp");
  EXPECT_EQ(f.names("tmp"), "");
}

// The same for a PEF, read in parts on several threads: the write that
// fails ends the reading in parts, and the reading again from the start
// tells it, the former file kept and no temporary file left.
TEST(TramutaOutputTest, AFileSizeLimitReadingAPefIsAFailedWrite) {
  SKIP_ON_WINDOWS();
  folder f;
  f.put("b.cod", b_cod);
  f.put("libro-cnv.txt", "former");
  std::string row = "<row>";
  for (int i = 0; i < 40; ++i) row += "\u2801";
  row += "</row>";
  std::string page = "<page>";
  for (int i = 0; i < 25; ++i) page += row;
  page += "</page>\n";
  std::string pef =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pef version=\"2008-1\" "
      "xmlns=\"http://www.daisy.org/ns/2008/pef\"><head><meta "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:format>application/x-pef+xml</dc:format>"
      "<dc:identifier>x</dc:identifier></meta></head><body><volume cols=\"40\" rows=\"25\" "
      "rowgap=\"0\" duplex=\"false\"><section>";
  for (int i = 0; i < 4000; ++i) pef += page;  // 13 MiB, 4.2 MB converted
  pef += "</section></volume></body></pef>\n";
  f.put("libro.pef", pef);
  int ws = run_with_file_limit(f, {"converti", "-d", "pef", "-a", "b.cod", "libro.pef"});
  ASSERT_NE(ws, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(ws)) << "ended by signal " << WTERMSIG(ws);
  EXPECT_EQ(WEXITSTATUS(ws), 1);
  EXPECT_NE(f.get("err").find("tramuta converti: libro.pef: impossibile scrivere il file "
                              "libro-cnv.txt"),
            std::string::npos)
      << f.get("err");
  EXPECT_EQ(f.get("libro-cnv.txt"), "former");
  EXPECT_EQ(f.names(), "b.cod err libro-cnv.txt libro.pef tmp");
  EXPECT_EQ(f.names("tmp"), "");
}

// Every converted file is synced to the disk before the rename that puts it
// in place, and its folder after (one worker, so that the trace reads in
// order).
TEST(TramutaDurabilityTest, EveryOutputIsSyncedBeforeAndAfterItsRename) {
  SKIP_ON_WINDOWS();
  if (!e2e::strace_works()) GTEST_SKIP() << "strace cannot trace here";
  folder f;
  f.put("a.cod", a_cod);
  f.put("b.cod", b_cod);
  f.put("x.bra", "AB");
  f.put("y.bra", std::string(100000, 'B'));
  fs::create_directory(f.path() / "out");
  std::string log = f.path().parent_path() / (f.path().filename().string() + ".strace");
  std::vector<std::string> cmd =
      e2e::traced({"-f", "-qq", "-e", "trace=openat,open,rename,renameat,renameat2,fsync", "-e",
                   "signal=none", "-o", log});
  for (const std::string& w : e2e::program_command({"converti", "--lavori", "1", "-d", "a.cod",
                                                    "-a", "b.cod", "-c", "out", "x.bra", "y.bra"}))
    cmd.push_back(w);
  int out = open("/dev/null", O_WRONLY);
  pid_t pid = e2e::start(f.path().string(), cmd, -1, out, f.at("err"));
  close(out);
  int ws = e2e::wait_limited(pid, time_limit_s);
  std::string trace = [&] {
    std::ifstream in(log);
    std::stringstream t;
    t << in.rdbuf();
    return t.str();
  }();
  fs::remove(log);
  ASSERT_NE(ws, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0) << f.get("err");
  EXPECT_EQ(f.get("out/x-cnv.txt"), "!\"");
  int renames = 0;
  EXPECT_EQ(e2e::durability_faults(trace, renames), "");
  EXPECT_EQ(renames, 2) << trace;
}

}  // namespace
