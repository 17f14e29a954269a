// SPDX-License-Identifier: LGPL-2.1-or-later
// A reader that stops early ends the run quietly with status 141; any other
// failed write stays an error with status 1.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tramuta/tramuta.h"

namespace testutil = records::testutil;

namespace {

// An output stream that refuses every byte.
class refusing_buf : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

bool gone() { return true; }
bool still_there() { return false; }

int run_into_refusing(bool (*reader_gone)(), std::string& err) {
  testutil::lay("a.cod", "1 a\n65 1\n");
  testutil::lay("x.bra", std::string(5000, 'A'));
  const char* argv[] = {"tramuta", "mostra", "-t", "a.cod", "x.bra"};
  refusing_buf buf;
  std::ostream out(&buf);
  std::istringstream in;
  std::ostringstream e;
  int status = tramuta::run(5, argv, in, out, e, false, reader_gone);
  err = e.str();
  return status;
}

TEST(BrokenPipe, AReaderGoneEndsTheRunQuietlyWith141) {
  testutil::scratch_dir dir;
  std::string err;
  EXPECT_EQ(run_into_refusing(gone, err), 141);
  EXPECT_EQ(err, "");
}

TEST(BrokenPipe, AnyOtherFailedWriteStaysAnError) {
  testutil::scratch_dir dir;
  std::string err;
  EXPECT_EQ(run_into_refusing(still_there, err), 1);
  EXPECT_EQ(err, "tramuta mostra: impossibile scrivere lo standard output\n");
  EXPECT_EQ(run_into_refusing(nullptr, err), 1);
}

}  // namespace
