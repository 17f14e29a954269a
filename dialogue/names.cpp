// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/names.h"

#include <string>

#include "dialogue/settings.h"
#include "records/textfile.h"
#include "records/units.h"
#include "tables/output_name.h"

using records::above_blank;
using records::check_unit;
using records::field32;
using records::io;
using records::kind;
using records::nonblank2;
using records::unit_stdin;
using records::unit_stdout;
using tables::is_separator;
using tables::name_output;
using tables::scanned_width;

namespace dialogue {

namespace {

void prompt(const run_state& s) {
  // With no remembered name there is nothing to offer, so the question goes out without
  // parentheses.
  if (s.name_len <= 0) {
    write_prompt(unit_stdout, " Nome del file da convertire: ", true);
    return;
  }
  std::string text = " Nome del file da convertire (";
  text += field32(s.name.head(s.name_len));
  text += "): ";
  write_prompt(unit_stdout, text, true);
}

// Forms the source name from the reply; a reply with a folder (a backslash
// or a slash) changes the working folder and the remembered name, and
// rewrites the folder file.
void form_source(run_state& s) {
  // Both are positions counted from 1, with 0 for none; the scan leaves the last separator and the
  // last nonblank character. For "D:\dati\lettera.bra" they are 8 and 19, giving an 8-character
  // folder and an 11-character name.
  long separator = 0, end = 0;
  for (long p = 1; p <= scanned_width; ++p) {
    char c = s.reply.at(p);
    if (is_separator(c)) separator = p;
    if (above_blank(c)) end = p;
  }
  std::string_view reply = s.reply.view();
  if (separator > 0) {
    s.folder.set(reply.substr(0, static_cast<std::size_t>(separator)));
    s.folder_len = static_cast<std::int32_t>(separator);
    // Offset 8 counted from 0 is the character just after the separator. A reply that ends in its
    // separator gives a blank name of length 0.
    s.name.set(reply.substr(static_cast<std::size_t>(separator),
                            static_cast<std::size_t>(end - separator)));
    s.name_len = static_cast<std::int32_t>(end - separator);
    // This happens before ask_file tries to open the file, so the new folder stays in force even
    // when the file is not found.
    write_folder(s);
    s.source = s.reply;
  } else if (s.folder_len == 0) {
    s.source = s.reply;
  } else {
    // The folder already ends with its separator, so none is added. A bare name leaves the
    // remembered name and the folder file as they were.
    std::string joined(s.folder.head(s.folder_len));
    joined += reply.substr(0, static_cast<std::size_t>(end));
    s.source.set(joined);
  }
}

}  // namespace

step ask_file(run_state& s) {
  for (;;) {
    prompt(s);
    s.reply = {};
    if (read_text(unit_stdin, s.reply, scanned_width) != io::ok) return step::input_ended;
    // The remembered name takes the place of an empty reply and goes through form_source as if it
    // had been typed.
    if (!nonblank2(s.reply.view())) s.reply = s.name;
    form_source(s);
    // This must come before the open, because it can complete the source name too: "lettera"
    // becomes "lettera.bra", and that is the name to look for.
    name_output(s.source, s.output, s.output_len);
    // The open only proves that the file can be read; the unit is closed at once, and the
    // conversion later gets the file by name.
    if (open_read(check_unit, s.source.trimmed(), kind::text) == io::ok) {
      (void)close_unit(check_unit);
      write_line(unit_stdout, {" File convertito ", s.output.head(s.output_len)});
      return step::next;
    }
    write_line(unit_stdout, {" Errore: file non trovato nella cartella di lavoro "});
    write_line(unit_stdout,
               {" se si trova in altra cartella, digitarne il nome completo di percorso "});
  }
}

}  // namespace dialogue
