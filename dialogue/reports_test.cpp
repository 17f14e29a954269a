// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/reports.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using records::field;
using tables::load_status;

namespace dialogue {

namespace {

// A table of more than 2^31 lines (a 6.4 GB file of "32" lines) has its
// irregular line counted and reported whole.
TEST(ReportLoadTest, LineNumbersBeyondThirtyTwoBitsAreShownWhole) {
  struct {
    std::int64_t line;
    std::string shown;
  } cases[] = {
      {2, "  alla riga  2\n"},
      {2147483647, "  alla riga  2147483647\n"},
      {2147483648, "  alla riga  2147483648\n"},
      {6400000003, "  alla riga  6400000003\n"},
      {9223372036854775807, "  alla riga  9223372036854775807\n"},
  };
  field<32> name("t.cod");
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    report_load({load_status::irregular, c.line, {}}, name);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "  Errore: formato irregolare del file " + std::string(name.view()) + "\n" + c.shown)
        << c.line;
  }
}

}  // namespace

}  // namespace dialogue
