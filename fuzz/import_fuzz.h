// SPDX-License-Identifier: LGPL-2.1-or-later
// What the two table-import targets check alike: the input laid as a table
// (beside a small file it may include), imported; every finding within the
// file's lines and counted as the import counts; the same input imported
// twice gives the same table; and the table exported as both formats and
// imported again gives back its map.
#ifndef TRAMUTEX_FUZZ_IMPORT_FUZZ_H_
#define TRAMUTEX_FUZZ_IMPORT_FUZZ_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "records/platform.h"
#include "tables/exporter.h"
#include "tables/importer.h"

namespace fuzz {

// Counts one more than the newlines, so empty input has 1 line and "a\nb\n" has 3: a position just
// after a final newline still counts as a line.
inline long lines_of(const std::uint8_t* data, std::size_t size) {
  long n = 1;
  for (std::size_t i = 0; i < size; ++i) n += data[i] == '\n';
  return n;
}

inline tables::importer::result import_once(const std::string& path, long max_line, long& errors) {
  tables::importer::options o;
  o.tables = {path};
  errors = 0;
  return tables::importer::run(o, [&](const tables::public_table::finding& f) {
    if (f.level == tables::public_table::severity::error) ++errors;
    if (f.line < 0) mismatch("a finding with a negative line");
    if (f.file == path && f.line > max_line) mismatch("a finding past the last line");
    if (tables::public_table::italian_text(f.text).empty()) mismatch("a finding without a message");
  });
}

inline void check_import(const std::uint8_t* data, std::size_t size, const char* name,
                         const char* include_name, const char* include_text) {
  // Set on the first call only: later calls in the process keep that first name, and likewise the
  // first include file, whatever they pass.
  static const std::string path = scratch_file(name);
  // The initializer also writes the include file, once and before any import can look for it; the
  // table under test is laid anew on each call.
  static const std::string inc = [&] {
    std::string p = scratch_file(include_name);
    lay_file(p, reinterpret_cast<const std::uint8_t*>(include_text),
             std::char_traits<char>::length(include_text));
    return p;
  }();
  (void)inc;
  lay_file(path, data, size);
  long errors = 0;
  tables::importer::result r = import_once(path, lines_of(data, size), errors);
  if (!r.read || !r.code_page) mismatch("a table laid on the disk could not be read");
  // Clashes are not among the errors the callback counted, so they are added here: 2 error
  // findings and 1 clash must give r.errors of 3.
  if (errors + static_cast<long>(r.clashes.size()) != r.errors)
    mismatch("errors counted apart from the findings");
  long again_errors = 0;
  tables::importer::result again = import_once(path, lines_of(data, size), again_errors);
  // The map has 257 entries, so the bound includes 256, an index no byte can have and which must
  // stay 0.
  for (int b = 0; b <= 256; ++b) {
    if (again.kod[b] != r.kod[b]) mismatch("two imports of one table differ");
    if ((b < 33 || b > 255) && r.kod[b] != 0) mismatch("a byte outside 33..255 got a cell");
    if (r.kod[b] != 0 && tables::cell_of_ascending_dots(r.kod[b]) < 0)
      mismatch("a dot code not in order");
  }
  tables::exporter::code_page chars;
  records::platform::failure reason;
  if (!tables::exporter::load_code_page("ISO-8859-1", chars, reason))
    mismatch(records::platform::words(reason));
  static const std::string out_dis = scratch_file("export.dis");
  static const std::string out_ttb = scratch_file("export.ttb");
  // Looping over addresses lets the comparison below pick the format: the .dis file gets dis, the
  // other ttb.
  for (const std::string* out : {&out_dis, &out_ttb}) {
    auto f = out == &out_dis ? tables::exporter::format::dis : tables::exporter::format::ttb;
    tables::exporter::result e = tables::exporter::text(r.kod, "t", "t", f, chars);
    if (!e.left.empty()) mismatch("an imported byte could not be exported");
    lay_file(*out, reinterpret_cast<const std::uint8_t*>(e.text.data()), e.text.size());
    long back_errors = 0;
    tables::importer::result back = import_once(
        *out, lines_of(reinterpret_cast<const std::uint8_t*>(e.text.data()), e.text.size()),
        back_errors);
    // Clashes count in back.errors too, so the exported text must be free of them even when the
    // fuzzed table was not.
    if (back.errors != 0) mismatch("the export of a table has errors");
    for (int b = 0; b <= 256; ++b)
      if (back.kod[b] != r.kod[b])
        mismatch("export and import again changed byte " + std::to_string(b));
  }
}

}  // namespace fuzz

#endif  // TRAMUTEX_FUZZ_IMPORT_FUZZ_H_
