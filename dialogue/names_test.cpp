#include "dialogue/names.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct naming_case {
  std::string source;    // the source name as the dialogue formed it
  std::string opened;    // the source name afterwards, trailing blanks removed
  std::string output;    // the output name, trailing blanks removed
  std::int32_t out_len;  // its significant length
};

TEST(NameOutput, ExtensionReplacedOrBraAdded) {
  const std::string long_ext(100, 'x');
  const naming_case cases[] = {
      {"lettera.bra", "lettera.bra", "lettera-cnv.txt", 15},
      {"lettera", "lettera.bra", "lettera-cnv.txt", 15},
      {"lettera.txt", "lettera.txt", "lettera-cnv.txt", 15},
      {"a.b.c", "a.b.c", "a.b-cnv.txt", 11},
      {"lettera.braille2", "lettera.braille2", "lettera-cnv.txt", 15},
      {"D:\\dati\\lettera", "D:\\dati\\lettera.bra", "D:\\dati\\lettera-cnv.txt", 23},
      {"", ".bra", "-cnv.txt", 8},
      {" a", " a.bra", " a-cnv.txt", 10},
      // The folder's dot is taken when the file name has none.
      {"..\\lettera", "..\\lettera", ".-cnv.txt", 9},
      // A dot at 122 is the last one seen; "-cnv.txt" is cut at the field's end.
      {std::string(121, 'x') + ".b", std::string(121, 'x') + ".b",
       std::string(121, 'x') + "-cnv.tx", 129},
      // A dot beyond 122 is not seen: ".bra" goes over it after the last visible.
      {std::string(122, 'x') + ".b", std::string(122, 'x') + ".bra",
       std::string(122, 'x') + "-cnv.t", 130},
      {long_ext + ".q", long_ext + ".q", long_ext + "-cnv.txt", 108},
  };
  for (const naming_case& c : cases) {
    field<128> source(c.source), output("former output name");
    std::int32_t len = -1;
    name_output(source, output, len);
    EXPECT_EQ(std::string(source.trimmed()), c.opened) << c.source;
    EXPECT_EQ(std::string(output.trimmed()), c.output) << c.source;
    EXPECT_EQ(len, c.out_len) << c.source;
  }
}

}  // namespace
