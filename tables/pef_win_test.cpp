// SPDX-License-Identifier: LGPL-2.1-or-later
// The PEF reader's checks for Windows hosts, a plain program (GoogleTest is
// not built for the cross compiler): the documents of pef_cases.h read with
// XmlLite must give the symbols and the messages that expat gives, at the
// same places, but for XML that is not well formed, whose place on the
// line and words are the parser's own. Run in an empty folder; writes its
// documents there. Exit status 0 when every check holds, else 1, each
// failure on standard error.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tables/pef.h"
#include "tables/pef_cases.h"

namespace pef_cases = tables::pef_cases;
namespace platform = records::platform;
using tables::pef_error;
using tables::pef_status;
using tables::pef_summary;
using tables::read_pef;

namespace {

int failures = 0;

void fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "pef_win_test: %s: %s\n", what.c_str(), why.c_str());
  ++failures;
}

// True under Wine, whose XmlLite reads less than Windows' own.
bool under_wine() {
  HMODULE nt = GetModuleHandleA("ntdll.dll");
  return nt != nullptr && GetProcAddress(nt, "wine_get_version") != nullptr;
}

struct read_out {
  pef_status st;
  std::string text;
  pef_error e;
};

read_out read(const std::string& bytes) {
  const char* name = "in.pef";
  {
    std::ofstream f(name, std::ios::binary | std::ios::trunc);
    f << bytes;
  }
  pef_cases::collect c;
  pef_summary s;
  read_out r;
  platform::failure reason;
  r.st = read_pef(name, c, s, r.e, reason);
  r.text = c.text;
  std::remove(name);
  return r;
}

std::string place(long long line, long long column) {
  return std::to_string(line) + ":" + std::to_string(column);
}

}  // namespace

int main() {
  const bool wine = under_wine();
  int passed_over = 0;
  for (const pef_cases::holds& h : pef_cases::documents_that_hold()) {
    if (h.past_wine && wine) {
      ++passed_over;
      continue;
    }
    read_out r = read(h.bytes);
    if (r.st != pef_status::ok)
      fail(h.what,
           "not read: " + place(r.e.line, r.e.column) + " " + tables::italian_text(r.e.text));
    else if (r.text != h.symbols)
      fail(h.what, "symbols " + r.text + ", want " + h.symbols);
  }
  for (const pef_cases::broken& b : pef_cases::each_rule_broken_once()) {
    read_out r = read(b.bytes);
    if (r.st != pef_status::broken) {
      fail(b.what, "not told as a broken rule");
      continue;
    }
    if (tables::italian_text(r.e.text).find(b.word) == std::string::npos)
      fail(b.what,
           "message without \"" + std::string(b.word) + "\": " + tables::italian_text(r.e.text));
    if (r.e.line != b.line || (!b.xml_place && r.e.column != b.column) || r.e.column < 1)
      fail(b.what, "placed at " + place(r.e.line, r.e.column) + ", want " +
                       place(b.line, b.column) + (b.xml_place ? " (the line)" : ""));
  }
  // A document that cannot be read is told so, not taken for an empty one.
  {
    pef_cases::collect c;
    pef_summary s;
    pef_error e;
    platform::failure reason;
    if (read_pef("manca.pef", c, s, e, reason) != pef_status::no_file)
      fail("a missing file", "not told as missing");
  }
  if (passed_over > 0)
    std::printf("pef_win_test: %d documents that Wine's XmlLite does not read passed over\n",
                passed_over);
  if (failures > 0) return 1;
  std::printf("pef_win_test: all passed\n");
  return 0;
}
