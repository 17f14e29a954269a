// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/convert.h"

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/textfile.h"
#include "records/units.h"

using records::io;
using records::kar26;
using records::kind;
using records::output_unit;
using records::source_unit;

namespace tables {

namespace {

// The rest of opening a pass, once the source is connected.
bool open_output(std::string_view output, pass_result& r) {
  filereset(source_unit);
  if (open_write(output_unit, output, kind::block) != io::ok) {
    // The reason is taken from the output unit here, and the source, already open by now, is
    // closed before returning, because a failed open_pass must leave nothing open.
    r.status = pass_status::no_output;
    r.reason = unit_reason(output_unit);
    (void)close_unit(source_unit);
    return false;
  }
  filereset(output_unit);
  return true;
}

}  // namespace

bool open_pass(std::string_view source, std::string_view output, pass_result& r) {
  if (open_read(source_unit, source, kind::block) != io::ok) {
    // Returning before open_output runs means that a missing source never touches the output name.
    r.status = pass_status::no_source;
    r.reason = unit_reason(source_unit);
    return false;
  }
  return open_output(output, r);
}

bool open_pass(std::FILE* source, std::string_view source_os, std::string_view output,
               pass_result& r) {
  if (open_read(source_unit, source, source_os, kind::block) != io::ok) {
    r.status = pass_status::no_source;
    r.reason = unit_reason(source_unit);
    return false;
  }
  return open_output(output, r);
}

bool close_output(pass_result& r) {
  // The marker has to go out before close_unit, which ends the unit and puts the output in place.
  scrifile(output_unit, kar26);
  if (close_unit(output_unit) == io::ok) return true;
  r.status = pass_status::no_output;
  r.reason = unit_reason(output_unit);
  // convert_bytes has stored its count by now, so it is cleared: a failed close leaves no output
  // to count.
  r.bytes = 0;
  return false;
}

pass_result convert_bytes(std::string_view source, std::string_view output, const codes& kod) {
  pass_result r;
  if (!open_pass(source, output, r)) return r;
  // No write failure is tested for here. It comes out in close_output, which needs r.bytes set
  // beforehand so that it can reset it.
  r.bytes = passfile(source_unit, output_unit, kod);
  (void)close_unit(source_unit);
  (void)close_output(r);
  return r;
}

}  // namespace tables
