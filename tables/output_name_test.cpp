// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/output_name.h"

#include <gtest/gtest.h>

#include <string>

using records::field;

namespace tables {

namespace {

struct naming_case {
  std::string source;
  std::string source_after;  // the name the file is looked for under
  std::string output;
};

TEST(NameOutputTest, OutputIsTheNameWithoutExtensionAndCnvTxt) {
  naming_case cases[] = {
      {"lettera.bra", "lettera.bra", "lettera-cnv.txt"},
      {"lettera", "lettera.bra", "lettera-cnv.txt"},
      {"lettera.txt", "lettera.txt", "lettera-cnv.txt"},
      {"a.b.c", "a.b.c", "a.b-cnv.txt"},
      {"lettera.braille2", "lettera.braille2", "lettera-cnv.txt"},
      {"D:/altro/lettera.bra", "D:/altro/lettera.bra", "D:/altro/lettera-cnv.txt"},
      {"D:\\dati\\lettera", "D:\\dati\\lettera.bra", "D:\\dati\\lettera-cnv.txt"},
      {"", ".bra", "-cnv.txt"},
      {" x y", " x y.bra", " x y-cnv.txt"},
      // The extension dot is looked for after the last separator only: a
      // backslash or a slash.
      {"..\\lettera", "..\\lettera.bra", "..\\lettera-cnv.txt"},
      {"dati.2024\\lettera", "dati.2024\\lettera.bra", "dati.2024\\lettera-cnv.txt"},
      {"dati.2024\\lettera.txt", "dati.2024\\lettera.txt", "dati.2024\\lettera-cnv.txt"},
      {"D:\\dati.old\\a.b.c", "D:\\dati.old\\a.b.c", "D:\\dati.old\\a.b-cnv.txt"},
      {"D:\\dati.old\\", "D:\\dati.old\\.bra", "D:\\dati.old\\-cnv.txt"},
      {"../lettera", "../lettera.bra", "../lettera-cnv.txt"},
      {"dati.2024/lettera", "dati.2024/lettera.bra", "dati.2024/lettera-cnv.txt"},
      {"dati.2024/lettera.txt", "dati.2024/lettera.txt", "dati.2024/lettera-cnv.txt"},
      {"dati.old\\x/lettera", "dati.old\\x/lettera.bra", "dati.old\\x/lettera-cnv.txt"},
  };
  for (const naming_case& c : cases) {
    field<128> source(c.source), output;
    std::int32_t len = -1;
    name_output(source, output, len);
    EXPECT_EQ(source.trimmed(), c.source_after) << c.source;
    EXPECT_EQ(output.head(len), c.output) << c.source;
    EXPECT_EQ(output.trimmed(), c.output) << c.source;
  }
}

TEST(NameOutputTest, NamesAtTheEndOfTheFieldAreCutNotOverrun) {
  // 122 visible characters and no dot: ".bra" lands at 123..126, "-cnv.txt"
  // from 123 on is cut at 128.
  field<128> source(std::string(122, 'x')), output;
  std::int32_t len = -1;
  name_output(source, output, len);
  EXPECT_EQ(source.trimmed(), std::string(122, 'x') + ".bra");
  EXPECT_EQ(len, 128);
  EXPECT_EQ(output.view(), std::string(122, 'x') + "-cnv.t");

  // Only positions 1 to 122 are scanned for the dot.
  field<128> late(std::string(123, 'y') + ".z");
  name_output(late, output, len);
  EXPECT_EQ(late.view().substr(0, 125), std::string(122, 'y') + ".br");
}

}  // namespace

}  // namespace tables
