// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/catalogue.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/test_util.h"

namespace testutil = records::testutil;

namespace dialogue {

namespace {

// Runs the catalogue reader in a scratch folder holding the listing file.
class CatalogueTest : public testing::Test {
 protected:
  // Puts the listing on disk, reads it back and returns that catalogue, after checking that the
  // reading from memory gives the same count and names. Each test that goes through here thus
  // covers both ways.
  catalogue read(const std::string& listing) {
    dir_.put("tabelle.txt", listing);
    catalogue cat;
    read_catalogue(cat);
    // The same listing held in memory (when it could not be saved) reads
    // the same.
    catalogue held;
    // An impossible count, so that the comparison fails if the reader leaves the old value in
    // place.
    held.count = -1;
    read_catalogue(held, listing);
    EXPECT_EQ(held.count, cat.count);
    for (int k = 1; k <= cat.count && k <= held.count; ++k)
      EXPECT_EQ(held.names[k].view(), cat.names[k].view()) << k;
    return cat;
  }
  testutil::scratch_dir dir_;
};

const std::string header = " Volume\r\n Serial\r\n\r\n Directory\r\n";

// An entry line with the name at column 37.
std::string entry(const std::string& name) {
  // The text before the name is 36 characters long: 10 + 2 + 5 for date and time, 15 blanks, 3 for
  // the size and 1 blank.
  return "22/12/2026  10:00               821 " + name + "\r\n";
}

// Entries are numbered from 1. The names are compared at their full width, trailing blanks
// included.
std::vector<std::string> names(const catalogue& cat) {
  std::vector<std::string> v;
  for (int k = 1; k <= cat.count; ++k) v.emplace_back(cat.names[k].view());
  return v;
}

std::string f32(const std::string& s) {
  std::string r = s;
  r.resize(32, ' ');
  return r;
}

TEST_F(CatalogueTest, NamesFromColumn37UntilALineThatBeginsWithABlank) {
  catalogue cat = read(header + "\r\n" + entry("brf.cod") + entry("a b.cod") +
                       "               2 File(s)\r\n" + entry("dopo.cod"));
  EXPECT_EQ(names(cat), (std::vector<std::string>{f32("brf.cod"), f32("a b.cod")}));
}

TEST_F(CatalogueTest, FullStopInLine5SelectsColumn45) {
  // The 44 x's fill the columns before 45 and also make the line begin with a character above
  // blank, as an entry must.
  catalogue cat = read(header + ".\r\n" + std::string(44, 'x') + "brf.cod\r\n");
  EXPECT_EQ(names(cat), (std::vector<std::string>{f32("brf.cod")}));
}

TEST_F(CatalogueTest, NamesAreCutAt32Characters) {
  // With ".cod" the names are 32 and 33 characters long: the first just fits, the second loses its
  // last letter.
  std::string n32(28, 'n'), n33(29, 'm');
  catalogue cat = read(header + "\r\n" + entry(n32 + ".cod") + entry(n33 + ".cod"));
  EXPECT_EQ(names(cat), (std::vector<std::string>{n32 + ".cod", n33 + ".co"}));
}

TEST_F(CatalogueTest, ByteAbove127InColumn1IsAnEntryLine) {
  // Where char is signed, 0xE9 is negative and a plain comparison would place it below the blank,
  // ending the list. It replaces the first character, so the name stays in column 37.
  catalogue cat = read(header + "\r\n" + "\xe9" + entry("x.cod").substr(1));
  EXPECT_EQ(cat.count, 1);
}

TEST_F(CatalogueTest, LastLineWithoutLineEndIsNotDelivered) {
  std::string last = entry("ultimo.cod");
  // Takes off the CR and the line feed, leaving a whole entry that has no line end.
  last.resize(last.size() - 2);
  catalogue cat = read(header + "\r\n" + entry("primo.cod") + last);
  EXPECT_EQ(names(cat), (std::vector<std::string>{f32("primo.cod")}));
}

TEST_F(CatalogueTest, ShortListingsAndAMissingFileGiveAnEmptyCatalogue) {
  EXPECT_EQ(read(header + "\r\n").count, 0);
  EXPECT_EQ(read(header).count, 0);
  std::filesystem::remove("tabelle.txt");
  catalogue cat;
  // A leftover count must be set to 0 even when there is no file to open.
  cat.count = 7;
  read_catalogue(cat);
  EXPECT_EQ(cat.count, 0);
  // Trying to read the listing must not create it.
  EXPECT_FALSE(std::filesystem::exists("tabelle.txt"));
}

TEST_F(CatalogueTest, First100EntriesAreKept) {
  std::string listing = header + "\r\n";
  // With 100 names taken, the 101st entry ends the reading; the names already stored stay as they
  // are.
  for (int k = 1; k <= 120; ++k) listing += entry("t" + std::to_string(k) + ".cod");
  catalogue cat = read(listing);
  ASSERT_EQ(cat.count, 100);
  EXPECT_EQ(cat.names[100].trimmed(), "t100.cod");
}

TEST_F(CatalogueTest, BlankNameColumnsKeepTheirNumber) {
  // The line "x" is filled with blanks, so its name is blank, yet it counts as entry 1 and b.cod
  // is number 2.
  catalogue cat = read(header + "\r\n" + "x\r\n" + entry("b.cod"));
  ASSERT_EQ(cat.count, 2);
  EXPECT_EQ(cat.names[1].trimmed(), "");
  EXPECT_EQ(cat.names[2].trimmed(), "b.cod");
}

TEST_F(CatalogueTest, ListingStepThenReadingNumbersTheTablesCaseBlind) {
  dir_.put("Zeta.cod", "1 z\r\n");
  dir_.put("alfa.COD", "1 a\r\n");
  dir_.put("Brf.cod", "1 b\r\n");
  dir_.put("nota.txt", "");
  std::string unsaved;
  list_tables(unsaved);
  EXPECT_EQ(unsaved, "");
  catalogue cat;
  read_catalogue(cat, unsaved);
  // By byte values the capitals would come first: Brf, Zeta, alfa. The extension is matched
  // without regard to case too, and nota.txt is left out.
  EXPECT_EQ(names(cat),
            (std::vector<std::string>{f32("alfa.COD"), f32("Brf.cod"), f32("Zeta.cod")}));
}

// Where the listing file cannot be put (a folder holds its name), the
// warning, and the tables from the listing made in memory.
TEST_F(CatalogueTest, AListingThatCannotBeSavedIsReadFromMemory) {
  dir_.put("b.cod", "1 b\r\n");
  dir_.put("a.cod", "1 a\r\n");
  std::filesystem::create_directory(dir_.file("tabelle.txt"));
  // A file inside keeps the folder from being removed as an empty one. The last check sees that it
  // is still there.
  dir_.put("tabelle.txt/resta", "x");
  std::string unsaved;
  testing::internal::CaptureStdout();
  list_tables(unsaved);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "  Attenzione: impossibile salvare il file tabelle.txt\n");
  EXPECT_NE(unsaved, "");
  catalogue cat;
  read_catalogue(cat, unsaved);
  EXPECT_EQ(names(cat), (std::vector<std::string>{f32("a.cod"), f32("b.cod")}));
  // The failed saving must leave no other file behind in the folder.
  EXPECT_EQ(testutil::entries(dir_.path()), "a.cod b.cod tabelle.txt");
  EXPECT_EQ(testutil::entries(dir_.file("tabelle.txt")), "resta");
}

// With two spellings of the listing's name, the file written is the one
// read: the listing is whole and current.
TEST_F(CatalogueTest, TheListingWrittenIsTheOneRead) {
  dir_.put("a.cod", "1 a\r\n");
  // Both old listings name a table that does not exist, so reading a stale one would show up in
  // the names.
  dir_.put("tabelle.txt", header + "\r\n" + entry("vecchio.cod"));
  dir_.put("TABELLE.TXT", header + "\r\n" + entry("antico.cod"));
  std::string unsaved;
  list_tables(unsaved);
  catalogue cat;
  read_catalogue(cat, unsaved);
  EXPECT_EQ(names(cat), (std::vector<std::string>{f32("a.cod")}));
}

}  // namespace

}  // namespace dialogue
