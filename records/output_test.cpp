// SPDX-License-Identifier: LGPL-2.1-or-later
// What an output name may be: only a file (or nothing yet) is replaced, a
// name as long as the file system takes is written, and the temporary names
// are few and, for private files, readable by their owner only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "records/platform.h"
#include "records/test_util.h"
#include "records/units.h"

namespace records {

namespace {

using testutil::entries;
using testutil::lay;
using testutil::scratch_dir;
using testutil::slurp;

namespace fs = std::filesystem;

using testutil::bound_socket;

// A FIFO, a socket, and links to a FIFO and to a device stand for no file: a
// rename would put a file in their place (for /dev/null itself, in the place
// of every process's /dev/null). Opening one for writing is refused at once,
// with the reason of a name that is no regular file, and the name is left as
// it was; a link to a regular file is written through as before.
TEST(OpenWriteTest, NothingButAFileIsReplaced) {
  scratch_dir dir;
  ASSERT_EQ(mkfifo("coda.txt", 0600), 0);
  const int sock = bound_socket("presa.txt");
  ASSERT_GE(sock, 0);
  fs::create_symlink("coda.txt", "alla-coda.txt");
  fs::create_symlink("/dev/null", "nulla.txt");
  lay("vero.txt", "prima");
  fs::create_symlink("vero.txt", "al-vero.txt");
  struct {
    const char* what;
    const char* name;
    fs::file_type was;  // as lstat sees it
  } refused[] = {
      {"FIFO", "coda.txt", fs::file_type::fifo},
      {"FIFO, case-blind name", "CODA.TXT", fs::file_type::fifo},
      {"socket", "presa.txt", fs::file_type::socket},
      {"link to a FIFO", "alla-coda.txt", fs::file_type::symlink},
      {"link to a device", "nulla.txt", fs::file_type::symlink},
  };
  for (kind k : {kind::text, kind::block}) {
    for (const auto& c : refused) {
      SCOPED_TRACE(c.what);
      ASSERT_EQ(open_write(9, c.name, k), io::error);
      EXPECT_EQ(unit_reason(9).kind, platform::why::not_regular);
      EXPECT_EQ(unit_at(9).k, kind::none);
      EXPECT_EQ(fs::symlink_status(platform::os_name(c.name)).type(), c.was);
    }
  }
  ASSERT_EQ(open_write(9, "al-vero.txt", kind::text), io::ok);
  put_bytes(9, "dopo");
  ASSERT_EQ(close_unit(9), io::ok);
  EXPECT_EQ(slurp("vero.txt"), "prima");  // the link itself was replaced, as before
  EXPECT_EQ(slurp("al-vero.txt"), "dopo");
  close(sock);
  EXPECT_EQ(entries(dir.path()), "al-vero.txt alla-coda.txt coda.txt nulla.txt presa.txt vero.txt");
}

// A name as long as the file system takes (255 bytes, and 254) is written:
// its temporary name is cut to fit beside it, never inside a UTF-8 sequence.
TEST(OpenWriteTest, TheLongestNameIsWritten) {
  scratch_dir dir;
  const std::string e_acute = "\xc3\xa9";
  for (const std::string& name :
       {std::string(254, 'n'), std::string(255, 'n'), std::string(253, 'n') + e_acute}) {
    SCOPED_TRACE(name.size());
    ASSERT_EQ(open_write(9, name, kind::block), io::ok) << unit_reason(9);
    const std::string temp = unit_at(9).temp;
    EXPECT_LE(temp.size(), platform::max_name_bytes);
    EXPECT_NE(temp.find(".tmp"), std::string::npos);
    put_bytes(9, "x");
    ASSERT_EQ(close_unit(9), io::ok) << unit_reason(9);
    EXPECT_EQ(slurp(name), "x");
    fs::remove(name);
  }
  EXPECT_EQ(entries(dir.path()), "");
  // The cut name of a UTF-8 name ends before the sequence, not inside it.
  const std::string t = platform::temp_name("d/" + std::string(248, 'n') + e_acute, 12345);
  EXPECT_EQ(t, "d/" + std::string(246, 'n') + ".tmp12345");
  EXPECT_EQ(platform::temp_name("d/corto", 7), "d/corto.tmp7");
}

// Every temporary name taken: open_temp gives up after max_temp_tries names
// with the reason that the file exists, instead of trying for ever.
TEST(OpenWriteTest, TheTemporaryNamesAreBounded) {
  scratch_dir dir;
  const unsigned first = static_cast<unsigned>(getpid()) % 100000;
  for (unsigned i = 0; i <= platform::max_temp_tries; ++i)
    lay(platform::temp_name("pieno.txt", first + i), "");
  std::string temp;
  platform::failure reason;
  EXPECT_EQ(platform::open_temp("pieno.txt", temp, reason), nullptr);
  EXPECT_EQ(reason.number, EEXIST);
  EXPECT_FALSE(fs::exists("pieno.txt"));
}

// A private temporary file is readable and writable by its owner only,
// whatever the umask and whatever file had the name; an ordinary one follows
// the umask, or keeps the mode of the file it rewrites.
TEST(OpenWriteTest, PrivateTemporariesAreTheOwnersOnly) {
  scratch_dir dir;
  const mode_t old = umask(022);
  lay("aperto.txt", "");
  fs::permissions("aperto.txt", fs::perms(0664));
  struct {
    const char* name;
    bool private_file;
    unsigned mode;
  } cases[] = {
      {"nuovo.txt", true, 0600},
      {"aperto.txt", true, 0600},
      {"nuovo.txt", false, 0644},
      {"aperto.txt", false, 0664},
  };
  for (const auto& c : cases) {
    std::string temp;
    platform::failure reason;
    std::FILE* f = platform::open_temp(c.name, temp, reason, c.private_file);
    ASSERT_NE(f, nullptr) << reason;
    struct stat st;
    ASSERT_EQ(fstat(fileno(f), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << c.name << (c.private_file ? " private" : "");
    std::fclose(f);
    platform::remove_file(temp);
  }
  umask(old);
}

}  // namespace

}  // namespace records
