// SPDX-License-Identifier: LGPL-2.1-or-later
// Runs tramuta in the test's process, in a scratch folder, with the streams
// captured: the helper of the tests of the command line's conventions.
#ifndef TRAMUTEX_TRAMUTA_RUN_TEST_UTIL_H_
#define TRAMUTEX_TRAMUTA_RUN_TEST_UTIL_H_

#include <sstream>
#include <string>
#include <vector>

#include "records/test_util.h"
#include "tramuta/tramuta.h"

namespace tramuta_test {

// What one run gave back.
struct outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs "tramuta ARGS" with input as its standard input.
inline outcome run(const std::vector<std::string>& args, const std::string& input = {},
                   bool progress = false) {
  std::vector<const char*> argv{"tramuta"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::istringstream i(input);
  std::ostringstream o, e;
  outcome r;
  r.status = tramuta::run(static_cast<int>(argv.size()), argv.data(), i, o, e, progress);
  r.out = o.str();
  r.err = e.str();
  return r;
}

// The same, with no input, its streams into out and err; returns the status.
inline int run(const std::vector<std::string>& args, std::string& out, std::string& err) {
  outcome r = run(args);
  out = r.out;
  err = r.err;
  return r.status;
}

// A table from the shipped ones, laid down in the current folder.
inline void lay_shipped(const std::string& name) {
  records::testutil::lay(
      name, records::testutil::slurp(std::string(TRAMUTEX_SOURCE_DIR) + "/data/tables/" + name));
}

}  // namespace tramuta_test

#endif  // TRAMUTEX_TRAMUTA_RUN_TEST_UTIL_H_
