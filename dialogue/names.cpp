// SPDX-License-Identifier: LGPL-2.1-or-later
#include "dialogue/names.h"

#include <string>

#include "dialogue/settings.h"
#include "records/textfile.h"
#include "records/units.h"

namespace {

// The positions of a reply or a source name that count: typing fills no more.
constexpr long scanned = 122;

// Writes text into f from position pos (counted from 1) on, as far as f goes.
template <std::size_t N>
void put_at(field<N>& f, long pos, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    long p = pos + static_cast<long>(i);
    if (p >= 1 && p <= static_cast<long>(N)) f.c[static_cast<std::size_t>(p - 1)] = text[i];
  }
}

void prompt(const run_state& s) {
  if (s.name_len <= 0) {
    write_prompt(unit_stdout, " Nome del file da convertire: ", true);
    return;
  }
  std::string text = " Nome del file da convertire (";
  text += field32(s.name.head(s.name_len));
  text += "): ";
  write_prompt(unit_stdout, text, true);
}

// Forms the source name from the reply; a reply with a folder changes the
// working folder and the remembered name, and rewrites the folder file.
void form_source(run_state& s) {
  long backslash = 0, end = 0;
  for (long p = 1; p <= scanned; ++p) {
    char c = s.reply.at(p);
    if (c == '\\') backslash = p;
    if (above_blank(c)) end = p;
  }
  std::string_view reply = s.reply.view();
  if (backslash > 0) {
    s.folder.set(reply.substr(0, static_cast<std::size_t>(backslash)));
    s.folder_len = static_cast<std::int32_t>(backslash);
    s.name.set(reply.substr(static_cast<std::size_t>(backslash),
                            static_cast<std::size_t>(end - backslash)));
    s.name_len = static_cast<std::int32_t>(end - backslash);
    write_folder(s);
    s.source = s.reply;
  } else if (s.folder_len == 0) {
    s.source = s.reply;
  } else {
    std::string joined(s.folder.head(s.folder_len));
    joined += reply.substr(0, static_cast<std::size_t>(end));
    s.source.set(joined);
  }
}

}  // namespace

void name_output(field<128>& source, field<128>& output, std::int32_t& output_len) {
  output = source;
  long dot = 0, visible = 0;
  for (long p = scanned; p >= 1; --p) {
    char c = source.at(p);
    if (c == '.') {
      dot = p;
      break;
    }
    if (above_blank(c) && visible == 0) visible = p;
    if (c == '\\') break;  // a dot of the folder part is no extension
  }
  long ext = dot;
  if (dot == 0) {
    ext = visible + 1;
    put_at(source, ext, ".bra");
  }
  put_at(output, ext, "-cnv.txt");
  for (long p = ext + 8; p <= static_cast<long>(output.size()); ++p)
    output.c[static_cast<std::size_t>(p - 1)] = ' ';
  long len = ext + 7;
  output_len =
      static_cast<std::int32_t>(len < static_cast<long>(output.size()) ? len : output.size());
}

step ask_file(run_state& s) {
  for (;;) {
    prompt(s);
    s.reply = {};
    if (read_text(unit_stdin, s.reply, scanned) != io::ok) return step::input_ended;
    if (!nonblank2(s.reply.view())) s.reply = s.name;
    form_source(s);
    name_output(s.source, s.output, s.output_len);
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
