// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "records/test_util.h"

namespace testutil = records::testutil;

namespace dialogue {

namespace {

class SettingsTest : public testing::Test {
 protected:
  bool exists(const char* name) { return std::filesystem::exists(dir_.file(name)); }
  testutil::scratch_dir dir_;
  // One state serves all the cases of a test, so values left by one case are still there when the
  // next one reads its file.
  run_state s;
};

struct pair_case {
  std::string file;
  std::int32_t a, b;
  bool kept;
};

// A blank, a line end or a comma may separate the numbers. A missing second number, a word, "5.0"
// or a number beyond 32 bits makes the file invalid. Then " 3" gives 0 and 0, not 3 and 0, because
// read_pair copies the numbers only after both are read.
TEST_F(SettingsTest, PairFile) {
  pair_case cases[] = {
      {" 3 5\r\n", 3, 5, true},    {"3\r\n5\r\n", 3, 5, true},
      {"3,5", 3, 5, true},         {" 3\r\n", 0, 0, false},
      {"", 0, 0, false},           {" 3 x\r\n", 0, 0, false},
      {" 3 5.0\r\n", 0, 0, false}, {" 99999999999 1\r\n", 0, 0, false},
  };
  for (const pair_case& c : cases) {
    dir_.put("tramutex.t12", c.file);
    // No case expects -7, so a pair that read_pair failed to reset would show.
    s.pair[0] = s.pair[1] = -7;
    read_pair(s);
    EXPECT_EQ(s.pair[0], c.a) << c.file;
    EXPECT_EQ(s.pair[1], c.b) << c.file;
    EXPECT_EQ(exists("tramutex.t12"), c.kept) << c.file;
  }
  // Without a file the read returns early, and it must not create one.
  std::filesystem::remove("tramutex.t12");
  read_pair(s);
  EXPECT_FALSE(exists("tramutex.t12"));
}

struct folder_case {
  std::string file;
  bool kept;
  std::int32_t folder_len, name_len;
  std::string folder, name;
};

TEST_F(SettingsTest, FolderFile) {
  // 3 + 124 + 1 = 128 characters, the longest folder a field can hold; the cases below refuse 129.
  const std::string folder128 = "D:\\" + std::string(124, 'c') + "\\";
  // The stated lengths rule over the text: with " 4 3" the folder is cut to "D:\d" and the name to
  // "abc". The first character of each value line is dropped, so a folder line with three leading
  // blanks still begins with blanks and is refused. A name of length 0 is valid, but its line must
  // be there.
  folder_case cases[] = {
      {" 8 11\r\n D:\\dati\\\r\n lettera.bra\r\n", true, 8, 11, "D:\\dati\\", "lettera.bra"},
      {" 8 11\n D:\\dati\\\n lettera.bra", true, 8, 11, "D:\\dati\\", "lettera.bra"},
      {" 22 7\r\n D:\\Documenti Braille\\\r\n a, b/c\r\n", true, 22, 7, "D:\\Documenti Braille\\",
       "a, b/c"},
      {" 8 0\r\n D:\\dati\\\r\n \r\n", true, 8, 0, "D:\\dati\\", ""},
      {" 4 3\r\n D:\\dati\\\r\n abcdef\r\n", true, 4, 3, "D:\\d", "abc"},
      {" 128 1\r\n " + folder128 + "\r\n a\r\n", true, 128, 1, folder128, "a"},
      // a repeat count stands for that many empty values, 1 as 2
      {" 8 1*\r\n D:\\dati\\\r\n \r\n", true, 8, 0, "D:\\dati\\", ""},
      {" 8 2*\r\n D:\\dati\\\r\n \r\n", true, 8, 0, "D:\\dati\\", ""},
      // a file deleted at start leaves the defaults, whatever it held
      {" 8 11\r\n\r\n lettera.bra\r\n", false, 0, 0, "", ""},
      {" 8 11\r\n   D:\\dati\\\r\n lettera.bra\r\n", false, 0, 0, "", ""},
      {" 8 11\r\n D:\\dati\\\r\n", false, 0, 0, "", ""},
      {" 8 11\r\n", false, 0, 0, "", ""},
      {" 8\r\n", false, 0, 0, "", ""},
      {" 8 x\r\n D:\\dati\\\r\n a\r\n", false, 0, 0, "", ""},
      {" 200 1\r\n D:\\dati\\\r\n a\r\n", false, 0, 0, "", ""},
      {" 129 1\r\n D:\\dati\\\r\n a\r\n", false, 0, 0, "", ""},
      {" -1 1\r\n D:\\dati\\\r\n a\r\n", false, 0, 0, "", ""},
  };
  for (const folder_case& c : cases) {
    dir_.put("tramutex.pth", c.file);
    // The state still holds the case before, so this also checks the clearing. In " 8 1*" the name
    // length gets no value and must come out as 0, although the preceding case left 1.
    read_folder(s);
    EXPECT_EQ(exists("tramutex.pth"), c.kept) << c.file;
    EXPECT_EQ(s.folder_len, c.folder_len) << c.file;
    EXPECT_EQ(s.name_len, c.name_len) << c.file;
    EXPECT_EQ(s.folder.trimmed(), c.folder) << c.file;
    EXPECT_EQ(s.name.trimmed(), c.name) << c.file;
  }
}

TEST_F(SettingsTest, RewrittenWhole) {
  dir_.put("tramutex.pth", " 1 1\r\n a\r\n b\r\n and a longer former content\r\n");
  s.folder.set("D:\\dati\\");
  s.folder_len = 8;
  s.name.set("lettera.bra");
  s.name_len = 11;
  write_folder(s);
  EXPECT_EQ(testutil::slurp(dir_.file("tramutex.pth")), " 8 11\r\n D:\\dati\\\r\n lettera.bra\r\n");
  // Only the length changes and s.name keeps its text, so the length alone decides what is saved.
  // The name line is still written, as a single blank, because read_folder refuses a file without
  // it.
  s.name_len = 0;
  write_folder(s);
  EXPECT_EQ(testutil::slurp(dir_.file("tramutex.pth")), " 8 0\r\n D:\\dati\\\r\n \r\n");

  dir_.put("tramutex.t12", " 1 2\r\n 3 4\r\n");
  s.pair[0] = 3;
  s.pair[1] = 5;
  write_pair(s);
  EXPECT_EQ(testutil::slurp(dir_.file("tramutex.t12")), " 3 5\r\n");
}

TEST_F(SettingsTest, UnwritableFileWarnsAndLeavesNothingBehind) {
  // A folder that bears the pair file's name cannot be replaced by a file, which makes the save
  // fail.
  std::filesystem::create_directory(dir_.file("tramutex.t12"));
  testing::internal::CaptureStdout();
  write_pair(s);
  std::string out = testing::internal::GetCapturedStdout();
  // Exactly one warning is expected, whether the open or the close fails. Of the two leading
  // blanks one belongs to the text and the other to the console line.
  EXPECT_EQ(out, "  Attenzione: impossibile salvare il file tramutex.t12\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("tramutex.t12")));
  // The one entry is the folder made above; a temporary file left behind would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

}  // namespace

}  // namespace dialogue
