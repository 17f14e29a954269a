// SPDX-License-Identifier: LGPL-2.1-or-later
// The fixture of tramuta's in-process tests: a case lays down files in a
// fresh folder, runs the command line there through tramuta::run with its
// streams captured, and checks the status, both streams and every file
// afterwards. Each subcommand's test file holds its case tables; the small
// tables the cases share are here.
#ifndef TRAMUTEX_TRAMUTA_TEST_UTIL_H_
#define TRAMUTEX_TRAMUTA_TEST_UTIL_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tramuta/tramuta.h"

namespace tramuta_test {

namespace fs = std::filesystem;

// A file laid down before a run, or expected after it. A name ending in "/"
// is a folder.
struct file {
  std::string name;
  std::string bytes;
};

inline std::string show(const std::vector<file>& v) {
  std::string s;
  for (const file& f : v) s += f.name + " [" + f.bytes + "]\n";
  return s;
}

// Compares line by line; an expected line ending in "*" matches any line
// that begins with the text before it, and a last expected line "*" alone
// matches whatever lines are left.
inline bool lines_match(const std::string& want, const std::string& got) {
  std::istringstream w(want), g(got);
  std::string a, b;
  for (;;) {
    bool more_w = static_cast<bool>(std::getline(w, a));
    bool more_g = static_cast<bool>(std::getline(g, b));
    if (more_w && a == "*" && w.peek() == std::char_traits<char>::eof()) return true;
    if (!more_w || !more_g) return more_w == more_g;
    if (!a.empty() && a.back() == '*') {
      if (b.compare(0, a.size() - 1, a, 0, a.size() - 1) != 0) return false;
    } else if (a != b) {
      return false;
    }
  }
}

// One run of tramuta's command line.
struct cli_case {
  const char* what = "";
  std::vector<file> given = {};
  std::vector<std::string> args = {};
  std::string out = {};
  std::string err = {};
  int status = 0;
  // Every file afterwards, sorted by name; empty: the given files unchanged.
  std::vector<file> after = {};
  std::string input = {};  // standard input
};

// Runs each case in a fresh temporary folder that it enters.
class fixture : public ::testing::Test {
 protected:
  void lay(const std::vector<file>& files) {
    for (const file& f : files) {
      if (f.name.back() == '/')
        fs::create_directories(f.name);
      else
        records::testutil::lay(f.name, f.bytes);
    }
  }

  // Every file and folder under the current folder, names sorted.
  std::vector<file> tree() {
    std::vector<file> v;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(".")) {
      std::string name = e.path().lexically_relative(".").generic_string();
      if (e.is_directory())
        v.push_back({name + "/", ""});
      else
        v.push_back({name, records::testutil::slurp(e.path())});
    }
    std::sort(v.begin(), v.end(), [](const file& a, const file& b) { return a.name < b.name; });
    return v;
  }

  int run(const std::vector<std::string>& args, std::string& out, std::string& err,
          const std::string& input = {}) {
    std::vector<const char*> argv{"tramuta"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream i(input);
    std::ostringstream o, e;
    int rc = tramuta::run(static_cast<int>(argv.size()), argv.data(), i, o, e, false);
    out = o.str();
    err = e.str();
    return rc;
  }

  void run_cases(std::span<const cli_case> cases) {
    for (const cli_case& c : cases) {
      SCOPED_TRACE(c.what);
      for (const fs::directory_entry& e : fs::directory_iterator(".")) fs::remove_all(e.path());
      lay(c.given);
      std::vector<file> before = tree();
      std::string out, err;
      int rc = run(c.args, out, err, c.input);
      EXPECT_EQ(rc, c.status);
      EXPECT_TRUE(lines_match(c.out, out)) << "out:\n" << out << "wanted:\n" << c.out;
      EXPECT_TRUE(lines_match(c.err, err)) << "err:\n" << err << "wanted:\n" << c.err;
      EXPECT_EQ(show(tree()), show(c.after.empty() ? before : c.after));
    }
  }

  records::testutil::scratch_dir dir_;
};

// Two small tables: in b.cod the cell 14 is missing, and in a.cod the bytes
// 65 and 97 share the cell 1.
inline const file table_a{"a.cod", "1 'alfa'\r\n65 1\r\n66 12\r\n67 14\r\n68 145\r\n97 1\r\n"};
inline const file table_b{"b.cod", "2 beta\n33 1\n34 12\n35 145\n"};

// The arguments of a conversion from a.cod to b.cod, then more.
inline std::vector<std::string> ab(std::vector<std::string> more) {
  std::vector<std::string> v{"converti", "--da", "a.cod", "--a", "b.cod"};
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

// The warning of converti for the byte 67 of a.cod, whose cell b.cod lacks.
inline std::string unmatched_c(const std::string& file, const std::string& made) {
  return "tramuta converti: " + file +
         ": avviso: punti 14 del byte 67 di a.cod senza corrispondenza in b.cod: " + made + "\n";
}

}  // namespace tramuta_test

#endif  // TRAMUTEX_TRAMUTA_TEST_UTIL_H_
