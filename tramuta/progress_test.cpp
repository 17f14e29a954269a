// SPDX-License-Identifier: LGPL-2.1-or-later
// The progress line of converti: a few updates a second at most, none while
// result lines come fast, its figures with a decimal comma, and an option
// that turns it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "tramuta/run_test_util.h"

namespace testutil = records::testutil;

namespace {

// Converts n small files with both streams on one terminal; returns what
// the terminal got, and the seconds it took.
std::string convert_many(int n, bool off, std::chrono::milliseconds interval, double& seconds) {
  testutil::lay("a.cod", "1 a\n65 1\n");
  tramuta::converti_opts o;
  o.da = o.a = "a.cod";
  o.senza_avanzamento = off;
  for (int i = 0; i < n; ++i) {
    o.files.push_back("f" + std::to_string(i) + ".bra");
    testutil::lay(o.files.back(), std::string(static_cast<std::size_t>(i) * 1000, 'A'));
  }
  std::istringstream in;
  std::ostringstream both;
  tramuta::messages m("converti", in, both, both, tramuta::verbosity::normal, true);
  m.progress_interval(interval);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(tramuta::converti(o, m), 0);
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return both.str();
}

long long drawn(const std::string& text) {
  long long n = 0;
  for (std::size_t at = 0; (at = text.find("\rfile ", at)) != std::string::npos; ++at) ++n;
  return n;
}

TEST(ProgressLine, AtMostAFewUpdatesASecond) {
  testutil::scratch_dir dir;
  double seconds = 0;
  std::string text = convert_many(300, false, std::chrono::milliseconds(250), seconds);
  // One draw a quarter of a second at most, where one was drawn for every
  // file before.
  EXPECT_LE(drawn(text), static_cast<long long>(seconds * 4) + 1) << seconds;
  // Every result line is there, whole, one after another.
  EXPECT_NE(text.find("f0.bra -> f0-cnv.txt: 0 byte\nf1.bra -> f1-cnv.txt: 1000 byte\n"),
            std::string::npos);
}

TEST(ProgressLine, FiguresWithADecimalComma) {
  testutil::scratch_dir dir;
  double seconds = 0;
  std::string text = convert_many(3, false, std::chrono::milliseconds(0), seconds);
  EXPECT_NE(text.find("\rfile 3 su 3, 0,0 MiB convertiti"), std::string::npos) << text;
  EXPECT_EQ(text.find("0.0 MiB"), std::string::npos) << text;
}

TEST(ProgressLine, SenzaAvanzamentoTurnsItOff) {
  testutil::scratch_dir dir;
  double seconds = 0;
  std::string text = convert_many(3, true, std::chrono::milliseconds(0), seconds);
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
  tramuta_test::outcome r = tramuta_test::run({"converti", "--help"});
  EXPECT_NE(r.out.find("--senza-avanzamento"), std::string::npos);
}

}  // namespace
