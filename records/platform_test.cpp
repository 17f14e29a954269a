// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/platform.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "records/textfile.h"
#include "records/units.h"

namespace records {

namespace {

using testutil::entries;
using testutil::lay;
using testutil::open_descriptors;
using testutil::scratch_dir;
using testutil::slurp;

namespace fs = std::filesystem;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The names of a POSIX host: on Windows every name passes unchanged and the
// system itself ignores case, so these cases have nothing to show there.
#ifdef _WIN32
#define SKIP_UNLESS_POSIX() GTEST_SKIP() << "names pass unchanged on Windows"
#else
#define SKIP_UNLESS_POSIX() (void)0
#endif

TEST(OsNameTest, BackslashesCaseAndMissingNames) {
  SKIP_UNLESS_POSIX();
  scratch_dir dir;
  fs::create_directories("Tab/Sub");
  lay("Tab/Alpha.cod", "a");
  lay("Tab/Sub/F.txt", "f");
  lay("both.cod", "1");
  lay("BOTH.cod", "2");
  lay("Upper.COD", "u");
  lay("bOTH.cod", "3");
  lay("Zeta.cod", "z");
  lay("Citt\xc3\xa0.cod", "c");  // "Città" in UTF-8
  struct {
    std::string in, want;
  } cases[] = {
      {"Tab\\Alpha.cod", "Tab/Alpha.cod"},
      {"tab\\alpha.COD", "Tab/Alpha.cod"},
      {"TAB\\SUB\\f.TXT", "Tab/Sub/F.txt"},
      {"upper.cod", "Upper.COD"},
      {"CITT\xc3\xa0.COD", "Citt\xc3\xa0.cod"},
      {"CITT\xc3\x80.COD", "CITT\xc3\x80.COD"},  // only ASCII letters match without case
      {"both.cod", "both.cod"},                  // an exact match wins
      {"BOTH.cod", "BOTH.cod"},
      // several spellings and none exact: the smallest by bytes
      {"Both.COD", "BOTH.cod"},
      {"zETA.COD", "Zeta.cod"},  // Z, the last letter of the fold
      {"TAB\\missing.cod", "Tab/missing.cod"},
      {"nodir\\x.cod", "nodir/x.cod"},
      {"nodir\\ALPHA.cod", "nodir/ALPHA.cod"},
      {"manca.cod", "manca.cod"},
      {"D:\\dati\\x.bra", "D:/dati/x.bra"},
      {".\\tab\\alpha.cod", "./Tab/Alpha.cod"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::os_name(c.in), c.want) << "\"" << c.in << "\"";
}

TEST(FolderMemoTest, SameNamesWhileFoldersAreKept) {
  SKIP_UNLESS_POSIX();
  scratch_dir dir;
  fs::create_directories("Tab");
  lay("Tab/Alpha.cod", "a");
  lay("both.cod", "1");
  lay("BOTH.cod", "2");
  const std::string names[] = {"tab\\alpha.COD", "Both.COD",  "both.cod",
                               "TAB\\manca.cod", "manca.cod", "zz\\x"};
  std::vector<std::string> plain;
  for (const std::string& n : names) plain.push_back(platform::os_name(n));
  platform::folder_memo memo;
  for (int twice = 0; twice < 2; ++twice)
    for (std::size_t i = 0; i < plain.size(); ++i)
      EXPECT_EQ(platform::os_name(names[i]), plain[i]) << names[i];

  // A file the layer puts in place is found at once, one it removes is gone.
  ASSERT_EQ(open_write(9, "Tab\\Nuovo.txt", kind::text), io::ok);
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(platform::os_name("TAB\\NUOVO.TXT"), "Tab/Nuovo.txt");
  ASSERT_EQ(open_read(9, "tab\\nuovo.txt", kind::text), io::ok);
  close_delete(9);
  EXPECT_EQ(platform::os_name("TAB\\NUOVO.TXT"), "Tab/NUOVO.TXT");

  // What another program adds is not seen while the folder is kept.
  lay("Tab/Altro.cod", "x");
  EXPECT_EQ(platform::os_name("tab\\ALTRO.cod"), "Tab/ALTRO.cod");
}

TEST(FolderMemoTest, FoldersAreReadAgainOnceItEnds) {
  SKIP_UNLESS_POSIX();
  scratch_dir dir;
  {
    platform::folder_memo memo;
    EXPECT_EQ(platform::os_name("ALTRO.cod"), "ALTRO.cod");
    lay("Altro.cod", "x");
  }
  EXPECT_EQ(platform::os_name("ALTRO.cod"), "Altro.cod");
}

TEST(OsNameTest, AbsoluteNames) {
  SKIP_UNLESS_POSIX();
  scratch_dir dir;
  fs::create_directories("Tab");
  lay("Tab/Alpha.cod", "a");
  std::string root = dir.path().string();
  EXPECT_EQ(platform::os_name(root + "\\TAB\\ALPHA.COD"), root + "/Tab/Alpha.cod");
  EXPECT_EQ(platform::os_name(root + "/tab/alpha.cod"), root + "/Tab/Alpha.cod");
}

TEST(RewriteTest, ARewrittenFileKeepsItsPermissions) {
  SKIP_UNLESS_POSIX();
  scratch_dir dir;
  using fs::perms;
  for (perms p : {perms::owner_read | perms::owner_write,
                  perms::owner_read | perms::owner_write | perms::group_read,
                  perms::owner_all | perms::group_read | perms::group_exec | perms::others_read}) {
    lay("k.t12", " 1 2\r\n");
    fs::permissions("k.t12", p);
    ASSERT_EQ(open_write(9, "k.t12", kind::text), io::ok);
    line_out(9).integer(3).end();
    ASSERT_EQ(close_unit(9), io::ok);
    EXPECT_EQ(slurp("k.t12"), " 3\r\n");
    EXPECT_EQ(fs::status("k.t12").permissions(), p) << std::oct << static_cast<int>(p);
  }
}

// These hold on every host: they go through the units layer, whose names
// the platform layer turns into the host's.
TEST(HostNamesTest, AFileIsFoundWhateverTheCaseAndSeparator) {
  scratch_dir dir;
  fs::create_directories("Lavoro");
  lay("Lavoro/Testo.BRA", "abc\r\n");
  ASSERT_EQ(open_read(9, "lavoro\\testo.bra", kind::text), io::ok);
  field<8> f;
  ASSERT_EQ(read_text(9, f, 8), io::ok);
  EXPECT_EQ(std::string(f.trimmed()), "abc");
  ASSERT_EQ(close_unit(9), io::ok);
  ASSERT_EQ(open_read(9, "LAVORO\\TESTO.BRA", kind::block), io::ok);
  ASSERT_EQ(close_unit(9), io::ok);
}

TEST(HostNamesTest, RewritingANameThatDiffersInCaseRewritesThatFile) {
  scratch_dir dir;
  fs::create_directories("Cartella");
  lay("Tramutex.T12", " 1 2\r\n 3\r\n");
  lay("Cartella/Out.txt", "old");
  struct {
    std::string name, file;
  } cases[] = {
      {"tramutex.t12", "Tramutex.T12"},
      {"TRAMUTEX.T12", "Tramutex.T12"},
      {"cartella\\out.TXT", "Cartella/Out.txt"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(open_write(9, c.name, kind::text), io::ok) << c.name;
    line_out(9).integer(4).integer(5).end();
    ASSERT_EQ(close_unit(9), io::ok) << c.name;
    EXPECT_EQ(slurp(c.file), " 4 5\r\n") << c.name;
  }
  // A host that ignores case itself may give the entry the case of the name
  // last written; what counts is that no second file appeared.
  EXPECT_EQ(lower(entries(dir.path())), "cartella tramutex.t12");
  EXPECT_EQ(lower(entries(dir.path() / "Cartella")), "out.txt");
}

TEST(HostNamesTest, DeleteFindsTheFileWhateverTheCase) {
  scratch_dir dir;
  lay("Tramutex.PTH", "x\r\n");
  ASSERT_EQ(open_read(9, "tramutex.pth", kind::text), io::ok);
  close_delete(9);
  EXPECT_EQ(entries(dir.path()), "");
}

TEST(PlatformTest, ReasonsAreWords) {
  EXPECT_FALSE(platform::reason_of(ENOENT).empty());
  EXPECT_NE(platform::reason_of(ENOENT), platform::reason_of(EACCES));
}

// The kind of a failed opening says what stands under the name; a folder is
// a folder also where it may not be read. Permissions hold only for a user
// who is not root.
TEST(OpenReadReasonTest, TheFailureTellsWhatTheNameIs) {
  scratch_dir dir;
  fs::create_directory("cartella");
  fs::create_directory("chiusa");
  lay("chiuso.txt", "x");
  const bool permissions = geteuid() != 0;
  struct {
    const char* what;
    std::string name;
    platform::why want;
    bool needs_permissions;
  } cases[] = {
      {"missing", "manca.txt", platform::why::missing, false},
      {"empty name", "", platform::why::missing, false},
      {"folder", "cartella", platform::why::folder, false},
      {"folder that may not be read", "chiusa", platform::why::folder, false},
      {"file that may not be read", "chiuso.txt", platform::why::denied, true},
  };
  fs::permissions("chiusa", fs::perms::none);
  fs::permissions("chiuso.txt", fs::perms::none);
  for (const auto& c : cases) {
    if (c.needs_permissions && !permissions) continue;
    platform::failure why;
    std::FILE* f = platform::open_read(c.name, why);
    EXPECT_EQ(f, nullptr) << c.what;
    if (f != nullptr) std::fclose(f);
    EXPECT_EQ(why.kind, c.want) << c.what;
  }
  fs::permissions("chiusa", fs::perms::owner_all);
  fs::permissions("chiuso.txt", fs::perms::owner_all);
}

// A second stream reads the file that the first one reads, not what its name
// stands for by then, and each closes its own descriptor.
TEST(ReadAgainTest, ReadsTheSameFileWhateverItsNameBecomes) {
  scratch_dir dir;
  lay("a.txt", "prima");
  const std::size_t before = open_descriptors();
  platform::failure why;
  std::FILE* f = platform::open_read("a.txt", why);
  ASSERT_NE(f, nullptr);
  std::FILE* g = platform::read_again(f, why);
  ASSERT_NE(g, nullptr) << platform::words(why);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 5u);
  std::fclose(f);
#ifndef _WIN32
  ASSERT_TRUE(fs::remove("a.txt"));  // an open file's name can go on POSIX hosts
  lay("a.txt", "altra");
#endif
  ASSERT_TRUE(platform::seek(g, 0));
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, g), 5u);
  EXPECT_EQ(std::string(buf, 5), "prima");
  std::fclose(g);
  EXPECT_EQ(open_descriptors(), before);
}

TEST(PlatformTest, SeekBeyondTheStartAndBack) {
  scratch_dir dir;
  lay("s.bin", "0123456789");
  std::FILE* f = std::fopen("s.bin", "rb");
  ASSERT_NE(f, nullptr);
  struct {
    long long at;
    int want;
  } cases[] = {{7, '7'}, {0, '0'}, {9, '9'}, {10, EOF}, {3, '3'}};
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::seek(f, c.at)) << c.at;
    EXPECT_EQ(std::fgetc(f), c.want) << "at " << c.at;
    std::clearerr(f);
  }
  std::fclose(f);
}

// Bytes written past the stream's buffer land between those written through
// it, in the order of the calls, and the stream stands after them: a later
// seek and write land where asked.
TEST(WriteUnbufferedTest, TakesTurnsWithTheStream) {
  scratch_dir dir;
  std::FILE* f = std::fopen("u.bin", "wb");
  ASSERT_NE(f, nullptr);
  const std::string big(200000, 'b');
  const auto* bytes = reinterpret_cast<const unsigned char*>(big.data());
  ASSERT_EQ(std::fputs("head", f), 1);
  EXPECT_EQ(platform::write_unbuffered(f, bytes, big.size()), big.size());
  ASSERT_EQ(std::fputs("tail", f), 1);
  EXPECT_EQ(platform::write_unbuffered(f, bytes, 3), 3u);
  ASSERT_TRUE(platform::seek(f, 2));
  ASSERT_EQ(std::fputs("AD", f), 1);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_TRUE(slurp("u.bin") == "heAD" + big + "tail" + "bbb");
}

// A file written in parts, each sent on its way with write_back, holds every
// byte after sync, and the flushes started on the way leave no descriptor
// behind, whether the file is synced or only let go.
TEST(WriteBackTest, FlushesEndBeforeTheFileClosesAndLeaveNothingOpen) {
  scratch_dir dir;
  const std::size_t before = open_descriptors();
  const std::string part(3 << 20, 'x');
  for (bool synced : {true, false}) {
    std::FILE* f = std::fopen("w.bin", "wb");
    ASSERT_NE(f, nullptr);
    long long written = 0;
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(std::fwrite(part.data(), 1, part.size(), f), part.size());
      ASSERT_EQ(std::fflush(f), 0);
      platform::write_back(f, written, written + static_cast<long long>(part.size()));
      written += static_cast<long long>(part.size());
    }
    platform::failure reason;
    if (synced)
      EXPECT_TRUE(platform::sync(f, reason)) << reason;
    else
      EXPECT_TRUE(platform::end_write_back(f, reason)) << reason;
    std::fclose(f);
    EXPECT_EQ(open_descriptors(), before) << (synced ? "synced" : "let go");
    EXPECT_EQ(fs::file_size("w.bin"), static_cast<std::uintmax_t>(written));
  }
}

// A flush that fails on its own thread is reported when the file's flushes
// end, once: here the file is a pipe, which the system cannot flush (on
// Linux the flush writes a range of the file, and a pipe has no offsets).
TEST(WriteBackTest, AFailedFlushIsReportedAtTheEnd) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  std::FILE* f = fdopen(p[1], "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fputc('x', f), 'x');
  ASSERT_EQ(std::fflush(f), 0);
  platform::write_back(f, 0, 1);
  platform::failure reason;
  EXPECT_FALSE(platform::end_write_back(f, reason));
  EXPECT_EQ(reason.kind, platform::why::other);
#ifdef __linux__
  EXPECT_EQ(reason.number, ESPIPE);
#else
  EXPECT_EQ(reason.number, EINVAL);
#endif
  reason = {};
  EXPECT_TRUE(platform::end_write_back(f, reason)) << reason;
  std::fclose(f);
  close(p[0]);
}

}  // namespace

namespace {

// Runs body in a child process that has the interrupt cleanup installed and
// then sends itself sig; returns the child's exit status (-1 when it did not
// exit normally). The child ends by the handler, never by returning.
int interrupted(int sig, const std::function<void()>& body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The signal as a fresh process has it, even when the tests themselves
    // run with it ignored (under nohup, say), which the handler respects.
    signal(sig, SIG_DFL);
    platform::install_interrupt_cleanup();
    body();
    raise(sig);
    _exit(99);  // the handler did not end the process
  }
  int ws = 0;
  waitpid(pid, &ws, 0);
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

}  // namespace

// What the handler removes: every temporary still being written, the files
// and folders put on the list by hand; never a file put in place, nor one
// that was taken off the list.
TEST(InterruptCleanupTest, Cases) {
  SKIP_UNLESS_POSIX();
  struct {
    const char* what;
    int sig;
    std::function<void()> body;
    std::string left;  // the folder's entries afterwards
  } cases[] = {
      {"a temporary being written goes", SIGINT,
       [] {
         std::string temp;
         platform::failure reason;
         std::FILE* f = platform::open_temp("out.txt", temp, reason);
         std::fputs("half", f);
         std::fflush(f);
       },
       "former.txt"},
      {"two temporaries go, by any signal", SIGTERM,
       [] {
         std::string t1, t2;
         platform::failure reason;
         platform::open_temp("out.txt", t1, reason);
         platform::open_temp("former.txt", t2, reason);
       },
       "former.txt"},
      {"a file put in place stays", SIGHUP,
       [] {
         std::string temp;
         platform::failure reason;
         std::FILE* f = platform::open_temp("out.txt", temp, reason);
         std::fclose(f);
         platform::replace(temp, "out.txt", reason);
       },
       "former.txt out.txt"},
      {"a name taken off the list is left alone", SIGINT,
       [] {
         std::string temp;
         platform::failure reason;
         std::fclose(platform::open_temp("out.txt", temp, reason));
         platform::remove_file(temp);
         lay(temp, "not ours");  // the same name, made by someone else
         lay("keep.txt", "k");
         platform::watch_temp("keep.txt");
         platform::unwatch_temp("keep.txt");
       },
       "former.txt keep.txt out.txt.tmp0"},
      {"a folder released frees its slot; a later folder of its name stays", SIGINT,
       [] {
         // More rounds than the list has slots: each release must free one.
         for (int k = 0; k < 70; ++k) {
           fs::create_directory("scratch");
           platform::watch_temp("scratch", true);
           fs::remove("scratch");
           platform::unwatch_temp("scratch");
         }
         fs::create_directory("scratch");  // someone else's, and empty
         lay("part.tmp0", "p");
         platform::watch_temp("part.tmp0");
       },
       "former.txt scratch"},
      {"a watched folder and its files go", SIGTERM,
       [] {
         fs::create_directory("scratch");
         platform::watch_temp("scratch", true);
         std::string temp;
         platform::failure reason;
         platform::open_temp("scratch/part", temp, reason);
         lay("scratch/piece", "p");
         platform::watch_temp("scratch/piece");
       },
       "former.txt"},
  };
  for (const auto& c : cases) {
    scratch_dir dir;
    lay("former.txt", "former");
    int status = interrupted(c.sig, c.body);
    EXPECT_EQ(status, 128 + c.sig) << c.what;
    std::string left = entries(dir.path());
    // The name of a temporary carries the child's number: compare its stem.
    std::size_t tmp = left.find(".tmp");
    if (tmp != std::string::npos) left = left.substr(0, tmp + 4) + "0";
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(slurp("former.txt"), "former") << c.what;
  }
}

}  // namespace records
