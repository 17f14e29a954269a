// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/units.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "records/test_util.h"
#include "records/textfile.h"

namespace records {

namespace {

using testutil::entries;
using testutil::lay;
using testutil::scratch_dir;
using testutil::slurp;

namespace fs = std::filesystem;

// Each refused opening leaves unit 9 unconnected, so the next case can use the same unit without a
// close in between.
TEST(OpenReadTest, RefusesWhatIsNoReadableFile) {
  struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"missing file", "manca.txt"},
      {"folder", "cartella"},
      {"blank name", "     "},
      {"empty name", ""},
      {"missing folder", "nessuna\\manca.txt"},
      {"leading blanks stay part of the name", " c.txt"},
  };
  scratch_dir dir;
  fs::create_directory("cartella");
  // With c.txt present, the name " c.txt" would open it if the leading blank were dropped; its
  // refusal shows that the blank counts.
  lay("c.txt", "x");
  for (const auto& c : cases) {
    EXPECT_EQ(open_read(9, c.name, kind::text), io::error) << c.what;
    EXPECT_NE(unit_reason(9).kind, platform::why::none) << c.what << ": no reason";
    EXPECT_EQ(unit_at(9).k, kind::none) << c.what << ": unit left connected";
    EXPECT_EQ(entries(dir.path()), "c.txt cartella") << c.what << ": the folder changed";
  }
}

// A FIFO (its writing end held open here, so no opening waits), a link to a
// device and a device itself are no regular files: each is refused at once,
// with a reason, as a file that cannot be opened; a link to a regular file
// is read.
TEST(OpenReadTest, OnlyRegularFilesAreRead) {
  scratch_dir dir;
  ASSERT_EQ(mkfifo("coda.bra", 0600), 0);
  // On Linux, opening a FIFO for both reading and writing succeeds without a partner at the other
  // end, whereas a non-blocking write-only opening would fail while there is no reader.
  int writer = open("coda.bra", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(write(writer, "65 1\n", 5), 5);
  fs::create_symlink("/dev/zero", "zero.bra");
  lay("vero.bra", "x");
  fs::create_symlink("vero.bra", "link.bra");
  struct {
    const char* what;
    std::string name;
    io want;
  } cases[] = {
      {"FIFO", "coda.bra", io::error},
      {"FIFO, case-blind name", "CODA.BRA", io::error},
      {"link to /dev/zero", "zero.bra", io::error},
      {"device", "/dev/null", io::error},
      {"regular file", "vero.bra", io::ok},
      {"link to a regular file", "link.bra", io::ok},
  };
  // Both kinds of connection go through the same table, so the rule about regular files cannot
  // hold for text and lapse for block files.
  for (kind k : {kind::text, kind::block}) {
    for (const auto& c : cases) {
      EXPECT_EQ(open_read(1, c.name, k), c.want) << c.what;
      if (c.want == io::error) {
        EXPECT_NE(unit_reason(1).kind, platform::why::none) << c.what << ": no reason";
        EXPECT_EQ(unit_at(1).k, kind::none) << c.what << ": unit left connected";
      }
      (void)close_unit(1);
    }
  }
  close(writer);
}

// The line read back proves that the padded name reached c.txt itself, not merely that some
// opening succeeded.
TEST(OpenReadTest, TrailingBlanksOfTheNameAreDropped) {
  scratch_dir dir;
  lay("c.txt", "riga\r\n");
  ASSERT_EQ(open_read(9, "c.txt      ", kind::text), io::ok);
  field<8> f;
  ASSERT_EQ(read_text(9, f, 8), io::ok);
  EXPECT_EQ(std::string(f.trimmed()), "riga");
  EXPECT_EQ(close_unit(9), io::ok);
}

TEST(OpenWriteTest, ReplacesTheFileOnlyAtClose) {
  scratch_dir dir;
  lay("s.t12", " 1\r\n 2\r\n 3\r\n");
  ASSERT_EQ(open_write(9, "s.t12", kind::text), io::ok);
  // Each integer is written after a blank and end() adds CR LF, so 7 and 8 become " 7 8\r\n".
  // Until the close these bytes belong to the temporary file, and s.t12 still shows its three old
  // lines.
  line_out(9).integer(7).integer(8).end();
  EXPECT_EQ(slurp("s.t12"), " 1\r\n 2\r\n 3\r\n") << "old content kept until the close";
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(slurp("s.t12"), " 7 8\r\n");
  EXPECT_EQ(entries(dir.path()), "s.t12") << "no temporary file left";
  EXPECT_EQ(unit_at(9).k, kind::none);
}

TEST(OpenWriteTest, CreatesAMissingFile) {
  scratch_dir dir;
  // The blanks after the name must go before the file is created, or the folder would list a name
  // ending in blanks. The text written gains a leading blank, as the content checked below shows.
  ASSERT_EQ(open_write(9, "nuovo.pth  ", kind::text), io::ok);
  write_line(9, {"C:\\lavoro"});
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(entries(dir.path()), "nuovo.pth");
  EXPECT_EQ(slurp("nuovo.pth"), " C:\\lavoro\r\n");
}

// Nothing is written between the opening and the close, so the replacement has to happen even for
// zero bytes; skipping it would leave "vecchio" in place.
TEST(OpenWriteTest, AnEmptyRewriteLeavesAnEmptyFile) {
  scratch_dir dir;
  lay("e.txt", "vecchio\r\n");
  ASSERT_EQ(open_write(9, "e.txt", kind::text), io::ok);
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(slurp("e.txt"), "");
}

// A backslash is an ordinary character in a POSIX file name, so "nessuna\\x.txt" could be created
// in the scratch folder if it were passed on unchanged. Its refusal shows that it is taken as a
// folder separator, like the forward slash.
TEST(OpenWriteTest, FailsWithAReasonAndLeavesNothing) {
  struct {
    const char* what;
    std::string name;
  } cases[] = {
      {"missing folder", "nessuna\\x.txt"},
      {"missing folder, forward", "nessuna/x.txt"},
      {"blank name", "   "},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    EXPECT_EQ(open_write(9, c.name, kind::text), io::error) << c.what;
    EXPECT_NE(unit_reason(9).kind, platform::why::none) << c.what << ": no reason";
    EXPECT_EQ(unit_at(9).k, kind::none) << c.what;
    EXPECT_EQ(entries(dir.path()), "") << c.what << ": stray file";
  }
}

// The test accepts a refusal at either stage, but requires a reason on the unit, the folder still
// there and no temporary file beside it.
TEST(OpenWriteTest, AFolderCannotBeRewritten) {
  scratch_dir dir;
  fs::create_directory("cartella");
  io r = open_write(9, "cartella", kind::text);
  if (r == io::ok) {  // refused at the open or at the close
    write_line(9, {"x"});
    r = close_unit(9);
  }
  EXPECT_EQ(r, io::error);
  // When the failure comes at the close, the reason is read after the unit has been released, so
  // releasing it must not clear the reason.
  EXPECT_NE(unit_reason(9).kind, platform::why::none);
  EXPECT_TRUE(fs::is_directory("cartella"));
  EXPECT_EQ(entries(dir.path()), "cartella") << "stray temporary file";
}

TEST(CloseTest, DeleteRemovesTheFile) {
  scratch_dir dir;
  lay("a.t12", " 1 2\r\n");
  lay("b.txt", "keep");
  ASSERT_EQ(open_read(9, "a.t12", kind::text), io::ok);
  close_delete(9);
  EXPECT_EQ(entries(dir.path()), "b.txt");
  EXPECT_EQ(unit_at(9).k, kind::none);
}

// Two files are at stake here: the former a.t12 and the temporary one holding "x". An empty folder
// shows that neither survives.
TEST(CloseTest, DeleteOfAFileBeingWrittenRemovesItToo) {
  scratch_dir dir;
  lay("a.t12", " 1 2\r\n");
  ASSERT_EQ(open_write(9, "a.t12", kind::text), io::ok);
  write_line(9, {"x"});
  close_delete(9);
  EXPECT_EQ(entries(dir.path()), "");
  EXPECT_EQ(unit_at(9).k, kind::none);
}

// A unit that is not connected has no file to act on: close_unit reports ok and close_delete
// removes nothing, so a.txt keeps its content.
TEST(CloseTest, AnUnconnectedUnitIsLeftAlone) {
  scratch_dir dir;
  lay("a.txt", "x");
  EXPECT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(close_unit(42), io::ok);
  close_delete(9);
  close_delete(77);
  EXPECT_EQ(entries(dir.path()), "a.txt");
  EXPECT_EQ(slurp("a.txt"), "x");
}

// close_all must finish each write as close_unit does, not drop it as discard_unit does: both
// files stand under their own names and no temporary file remains.
TEST(CloseTest, CloseAllFinishesFilesBeingWritten) {
  scratch_dir dir;
  ASSERT_EQ(open_write(9, "n.txt", kind::text), io::ok);
  ASSERT_EQ(open_write(3, "m.txt", kind::text), io::ok);
  write_line(9, {"nove"});
  write_line(3, {"tre"});
  close_all();
  EXPECT_EQ(slurp("n.txt"), " nove\r\n");
  EXPECT_EQ(slurp("m.txt"), " tre\r\n");
  EXPECT_EQ(entries(dir.path()), "m.txt n.txt");
}

// A unit still connected is not opened again: the opening fails, and the
// file being written is neither finished behind the caller's back nor lost;
// its own close puts it in place and reports how that went.
TEST(OpenTest, OpeningAConnectedUnitIsRefused) {
  scratch_dir dir;
  lay("old.txt", "riga\r\n");
  ASSERT_EQ(open_write(9, "w.txt", kind::text), io::ok);
  write_line(9, {"scritto"});
  EXPECT_EQ(open_read(9, "old.txt", kind::text), io::error);
  EXPECT_EQ(open_write(9, "w2.txt", kind::text), io::error);
  EXPECT_EQ(unit_at(9).k, kind::text);
  EXPECT_TRUE(unit_at(9).writable);
  // The refused openings must not leave their reason here, or a later look at the unit would blame
  // the healthy write for them.
  EXPECT_EQ(unit_reason(9).kind, platform::why::none);
  EXPECT_FALSE(fs::exists("w.txt")) << "the write was finished by the opening";
  // This line goes to the same stream after two refusals. Finding both lines in w.txt shows that
  // the stream was neither restarted nor replaced.
  write_line(9, {"ancora"});
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(slurp("w.txt"), " scritto\r\n ancora\r\n");
  ASSERT_EQ(open_read(9, "old.txt", kind::text), io::ok);
  // The same rule on a unit being read: the next line must be "riga" from old.txt, not " scritto"
  // from w.txt.
  EXPECT_EQ(open_read(9, "w.txt", kind::text), io::error);
  std::string line;
  bool eol = false;
  ASSERT_EQ(read_line(9, line, eol), io::ok);
  EXPECT_EQ(line, "riga") << "the unit read on from another file";
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(entries(dir.path()), "old.txt w.txt");
}

// A file opened by the platform layer is connected as an opening by name
// connects it, and the unit owns it: it reads the file opened even once the
// name has gone, closes it at its close, and a connected unit refuses it and
// closes it at once.
TEST(OpenTest, AnOpenedFileIsConnectedAndOwned) {
  scratch_dir dir;
  lay("a.txt", "prima\r\n");
  lay("b.txt", "seconda\r\n");
  // Descriptors are compared with this count, because a leaked or prematurely closed stream would
  // not show in the lines read.
  const std::size_t before = testutil::open_descriptors();
  platform::failure why;
  std::FILE* a = platform::open_read("a.txt", why);
  ASSERT_NE(a, nullptr);
#ifndef _WIN32
  // With the name gone before the unit is connected, reading "prima" is possible only through the
  // stream handed over, not by opening the name again.
  ASSERT_TRUE(fs::remove("a.txt"));  // a POSIX file outlives its name
#endif
  ASSERT_EQ(open_read(9, a, "a.txt", kind::text), io::ok);
  std::FILE* b = platform::open_read("b.txt", why);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(open_read(9, b, "b.txt", kind::text), io::error);
  // One descriptor above the start is the stream of a.txt. The refused one of b.txt has been
  // closed already, so the caller must not use or close b after the call.
  EXPECT_EQ(testutil::open_descriptors(), before + 1) << "the refused stream was kept";
  std::string line;
  bool eol = false;
  ASSERT_EQ(read_line(9, line, eol), io::ok);
  EXPECT_EQ(line, "prima");
  EXPECT_EQ(unit_at(9).os, "a.txt");
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(testutil::open_descriptors(), before);
}

TEST(OpenTest, ConsoleUnitsAreNeverOpened) {
  scratch_dir dir;
  lay("a.txt", "x");
  EXPECT_EQ(open_read(unit_stdin, "a.txt", kind::text), io::error);
  EXPECT_EQ(open_write(unit_stdout, "b.txt", kind::text), io::error);
  EXPECT_EQ(unit_at(unit_stdin).k, kind::console_in);
  EXPECT_EQ(unit_at(unit_stdout).k, kind::console_out);
  EXPECT_EQ(entries(dir.path()), "a.txt");
}

// Only a carriage return directly before the line feed is dropped: "a\r\r\n" yields "a\r" with eol
// true. In "a\nlast\r" no line feed follows the last CR, so it stays in the line and eol is false.
TEST(ReadLineTest, LineEnds) {
  struct {
    std::string in,
        want;  // each line read, "|" after a line with a line end, "." after one without
  } cases[] = {
      {"a\r\nb\n", "a|b|"}, {"a\r\r\n", "a\r|"},        {"\r\n\n", "||"},
      {"last", "last."},    {"a\nlast\r", "a|last\r."}, {"", ""},
  };
  scratch_dir dir;
  for (const auto& c : cases) {
    lay("l.txt", c.in);
    ASSERT_EQ(open_read(9, "l.txt", kind::text), io::ok);
    std::string got, line;
    bool eol = false;
    while (read_line(9, line, eol) == io::ok) got += line + (eol ? "|" : ".");
    EXPECT_EQ(got, c.want) << "\"" << c.in << "\"";
    // The loop has already met the end once; asking again must give the end again, not an error or
    // an empty line.
    EXPECT_EQ(read_line(9, line, eol), io::end);
    ASSERT_EQ(close_unit(9), io::ok);
  }
}

}  // namespace

}  // namespace records
