// SPDX-License-Identifier: LGPL-2.1-or-later
// Reasons as codes: each failure of the record layer carries the kind a
// program tells apart and the system's number, set where the system gave it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "records/platform.h"
#include "records/test_util.h"
#include "records/units.h"

namespace records {

namespace {

using platform::why;
namespace fs = std::filesystem;

TEST(FailureTest, KindsOfSystemNumbers) {
  const struct {
    int err;
    why kind;
  } cases[] = {
      {ENOENT, why::missing}, {EISDIR, why::folder},      {EACCES, why::denied},
      {EPERM, why::denied},   {ENOSPC, why::no_space},    {EIO, why::other},
      {EROFS, why::other},    {ENAMETOOLONG, why::other},
  };
  for (const auto& c : cases) {
    platform::failure f = platform::failure_of(c.err);
    EXPECT_EQ(f.kind, c.kind) << c.err;
    EXPECT_EQ(f.number, c.err);
    EXPECT_EQ(platform::words(f), platform::reason_of(c.err)) << "the system's own words";
  }
  EXPECT_EQ(platform::words({}), "");
  EXPECT_EQ(platform::words(platform::failure_as(why::not_regular)), "not a regular file");
}

// What an opening met comes up as its kind, with the number the system gave.
TEST(FailureTest, OpeningsTellWhatTheyMet) {
  testutil::scratch_dir dir;
  fs::create_directory("cartella");
  const struct {
    const char* what;
    std::string name;
    bool write;
    why kind;
    int number;
  } cases[] = {
      {"missing file", "manca.txt", false, why::missing, ENOENT},
      {"blank name", "   ", false, why::missing, ENOENT},
      {"folder", "cartella", false, why::folder, EISDIR},
      {"device", "/dev/null", false, why::not_regular, 0},
      {"no folder to write in", "manca/nuovo.txt", true, why::missing, ENOENT},
      {"device to write", "/dev/null", true, why::not_regular, 0},
  };
  for (const auto& c : cases) {
    io r = c.write ? open_write(9, c.name, kind::text) : open_read(9, c.name, kind::text);
    EXPECT_EQ(r, io::error) << c.what;
    EXPECT_EQ(unit_reason(9).kind, c.kind) << c.what << ": " << unit_reason(9);
    EXPECT_EQ(unit_reason(9).number, c.number) << c.what;
  }
  // A file written over a folder fails at the close, as a folder.
  ASSERT_EQ(open_write(9, "cartella", kind::text), io::ok);
  EXPECT_EQ(close_unit(9), io::error);
  EXPECT_EQ(unit_reason(9).kind, why::folder) << unit_reason(9);
}

}  // namespace

}  // namespace records
