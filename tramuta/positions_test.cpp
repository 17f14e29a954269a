// SPDX-License-Identifier: LGPL-2.1-or-later
// analizza and indovina give positions in one unit, the file's bytes from 1,
// in a Unicode braille file as in a print file.
#include <gtest/gtest.h>

#include <string>

#include "tramuta/run_test_util.h"

namespace testutil = records::testutil;

namespace {

std::string line_with(const std::string& text, const std::string& part) {
  std::size_t at = text.find(part);
  if (at == std::string::npos) return "";
  std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(Positions, BytesOfTheFileInAnalizzaAndIndovinaAlike) {
  testutil::scratch_dir dir;
  // 45 cells of three bytes each: the 41st cell begins at the byte 121.
  std::string cells;
  for (int i = 0; i < 45; ++i) cells += "\u2801";
  testutil::lay("w.txt", "\u2803\n" + cells + "\n");
  const std::string over =
      "prima riga più lunga di 40: pagina 1, riga 2, oltre il margine dal byte ";
  tramuta_test::outcome a =
      tramuta_test::run({"analizza", "-d", "unicode", "-a", "unicode", "w.txt"});
  tramuta_test::outcome i = tramuta_test::run({"indovina", "w.txt", "unicode"});
  EXPECT_EQ(line_with(a.out, over), over + "125") << a.out;
  EXPECT_EQ(line_with(i.out, over), over + "125") << i.out;
}

}  // namespace
