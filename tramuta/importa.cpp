// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta importa: a public braille table (liblouis, BRLTTY) as a code table.
#include <CLI/CLI.hpp>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/platform.h"
#include "tables/importer.h"
#include "tables/scrivicod.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"
#include "tramuta/table_names.h"
#include "tramuta/tramuta.h"

namespace importer = tables::importer;
namespace platform = records::platform;
namespace public_table = tables::public_table;
using records::import_unit;
using tables::cod_text;
using tables::dots_of_cell;
using tables::put_utf8;
using tables::write_whole;

namespace tramuta {

namespace {

// Turns public braille tables into one code table and tells on standard error what became of them.
// importa opens the tables in the order given, settles the output name, lets importer::run read
// them while a callback prints the findings, then sums up what was left out or skipped. Writing
// comes last, after the error count, so a table with errors leaves the output untouched. The title
// is encoded into the code page for the file and decoded again for the closing message.
// Throughout, a table from standard input has two names: the temporary path used for reading and
// the "-" used in messages.
constexpr std::size_t shown_chars = 10;  // characters listed for each reason
// Counted in bytes of the code page, after encoding: in ISO-8859-1 an "è" uses one of the 32,
// though it is two bytes of UTF-8.
constexpr std::size_t max_title = 32;

// "U+00E9 é": the code point, and the character itself when it prints.
std::string char_text(char32_t c) {
  std::string s = public_table::code_point_text(c);
  // Controls, spaces, invisible marks and everything from U+FFF0 up, so also all characters beyond
  // the first plane, are shown by number alone. U+2018 lies between two of the ranges and is
  // printed; U+2028 is not.
  bool blank = c <= 32 || (c >= 0x7f && c <= 0xa0) || c == 0xad || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f) ||
               (c >= 0x205f && c <= 0x206f) || c == 0x3000 || c == 0xfeff || c >= 0xfff0;
  if (!blank) {
    s += ' ';
    put_utf8(s, c);
  }
  return s;
}

// The title in the bytes of the code page: characters it lacks become '?'.
std::string title_bytes(const std::string& title, const std::string& codifica) {
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < title.size();) {
    // next_utf8 moves i forward itself, which is why the loop has no step of its own. A negative
    // result becomes '?'.
    std::int32_t c = public_table::next_utf8(title, i);
    chars.push_back(c < 0 ? U'?' : static_cast<char32_t>(c));
  }
  std::vector<int> bytes;
  platform::failure reason;
  std::string r;
  if (!platform::encode_code_page(codifica, chars, bytes, reason)) return "?";
  // A value below 32 becomes '?', so a line feed in the title cannot split the first line of the
  // table.
  for (int b : bytes) r += b >= 32 ? static_cast<char>(b) : '?';
  // The cut comes before the trailing spaces are dropped, because it can itself leave a space at
  // the end, as when byte 32 of a 40-byte title is a space.
  if (r.size() > max_title) r.resize(max_title);
  while (!r.empty() && r.back() == ' ') r.pop_back();
  // The title is never empty: one made of spaces alone has been stripped to nothing by now and
  // becomes "?".
  return r.empty() ? "?" : r;
}

// The title's bytes in the code page back as UTF-8, to be shown.
std::string title_text(const std::string& bytes, const std::string& codifica) {
  std::array<std::int32_t, 256> chars{};
  platform::failure reason;
  if (!platform::decode_code_page(codifica, chars, reason)) return shown_title(bytes);
  std::string r;
  for (char c : bytes) {
    // The cast keeps the index within 0 to 255: where char is signed, byte 0xE0 would otherwise
    // index at -32.
    std::int32_t u = chars[static_cast<unsigned char>(c)];
    put_utf8(r, u < 0 ? U'?' : static_cast<char32_t>(u));
  }
  return r;
}

std::string default_output(const std::string& table) {
  std::string b = public_table::base_name(table);
  std::size_t dot = b.rfind('.');
  // Just the last extension goes: "a.b.ttb" gives "a.b.cod". A name whose only dot comes first,
  // such as ".ttb", is kept whole and gives ".ttb.cod".
  if (dot != std::string::npos && dot > 0) b.resize(dot);
  return b + ".cod";
}

}  // namespace

const char* const importa_help =
    N_("Le tabelle .ttb e .tti sono di BRLTTY, le altre (.dis, .ctb, .utb, .uti...) di liblouis;\n"
       "un carattere prende il byte che lo rappresenta nella codifica (--codifica).\n"
       "Il rapporto va sullo standard error; -o - scrive la tabella sullo standard output.\n"
       "\n"
       "Esempi:\n"
       "  tramuta importa /etc/brltty/Text/it.ttb -o italiano.cod --titolo 'Braille italiano'\n"
       "  tramuta importa --codifica cp1252 /usr/share/liblouis/tables/de-eurobrl6.dis\n"
       "\n"
       "Stato di uscita: 0 tabella scritta; 1 errori nelle tabelle (non scritta) o scrittura\n"
       "fallita; 2 uso errato, una tabella che non si può leggere o una codifica sconosciuta.\n");

runner setup_importa(CLI::App& app) {
  // CLI11 fills these fields while parsing, after this function is over; the pointer held by the
  // runner keeps them alive until importa reads them.
  auto o = std::make_shared<importa_opts>();
  app.add_option("-o,--uscita", o->uscita,
                 _("tabella dei codici da scrivere (- per lo standard output)"))
      ->type_name("USCITA.cod");
  app.add_option("--codifica", o->codifica, _("codifica a 8 bit dei byte (se manca: ISO-8859-1)"))
      ->type_name("CODIFICA");
  app.add_option("--titolo", o->titolo, _("titolo della tabella (se manca: quello della fonte)"))
      ->type_name("TITOLO");
  app.add_option("TABELLA", o->tables,
                 _("tabelle da importare, in ordine di precedenza (- lo standard input)"))
      ->type_name("")
      ->required();
  return [o](messages& m) { return importa(*o, m); };
}

int importa(const importa_opts& o, messages& m) {
  const std::string cmd = "tramuta importa: ";
  // tables.front() below needs at least one entry, also for a caller that does not go through the
  // parser and its required().
  if (o.tables.empty()) {
    m.error("", _("nessuna tabella da importare"));
    return 2;
  }
  if (o.codifica.empty()) {
    m.error("", _(empty_code_page));
    return 2;
  }
  // "-": a liblouis table on standard input, read once into a temporary
  // file; its findings name it "-".
  // Each table is read from the stream its opening gave.
  std::vector<std::unique_ptr<input_file>> inputs;
  std::vector<std::string> tables;
  // Runs parallel to tables: entry i opens the stream of path i, so both must be pushed together.
  std::vector<platform::stream_opener> streams;
  std::string spooled;
  const input_file* spooled_in = nullptr;
  auto stream_of = [](const input_file* in) {
    // The opener holds a bare pointer to the input_file. It stays valid while inputs grows,
    // because the vector moves the unique_ptr and not the object, but inputs must outlive
    // importer::run.
    return [in](platform::failure& why) { return in->stream(why); };
  };
  for (const std::string& t : o.tables) {
    // Standard input can be read just once, so a second "-" reuses the path and stream of the
    // first: "- x.dis -" gives three tables from two input_file objects.
    if (t == stdio_name && !spooled.empty()) {
      tables.push_back(spooled);
      streams.push_back(stream_of(spooled_in));
      continue;
    }
    inputs.push_back(std::make_unique<input_file>(m, t == stdio_name ? t : find_public_table(t)));
    if (!inputs.back()->ok()) return 2;
    tables.push_back(inputs.back()->path());
    streams.push_back(stream_of(inputs.back().get()));
    if (t == stdio_name) {
      spooled = tables.back();
      spooled_in = inputs.back().get();
    }
  }
  auto shown = [&](const std::string& file) {
    // Without the test for empty, an empty file name would match when no table came from standard
    // input.
    return !spooled.empty() && file == spooled ? std::string(stdio_name) : file;
  };
  const std::string first = shown(tables.front());
  // The first table decides when --uscita is missing: "a.ttb -" writes a.cod, while "- a.ttb"
  // writes to standard output.
  std::string output = !o.uscita.empty()     ? o.uscita
                       : first == stdio_name ? std::string(stdio_name)
                                             : default_output(first);
  // Checked before the import starts, since writing would replace one of the sources. The
  // temporary file is left out because the user never named it.
  for (const std::string& t : tables)
    if (output != stdio_name && t != spooled && same_file(output, t)) {
      m.error(t, _("il file di uscita è il file stesso"));
      return 2;
    }
  std::ostream& err = m.err();
  std::ostream& out = m.out();
  const bool say = !m.quiet();
  importer::options io;
  io.tables = tables;
  io.streams = streams;
  io.codifica = o.codifica;
  long findings = 0;
  importer::result r = importer::run(io, [&](const public_table::finding& f) {
    ++findings;
    // Notes need verbose and warnings are dropped by quiet; errors pass both tests, so they are
    // printed in either mode.
    if (f.level == public_table::severity::note && !m.verbose()) return;
    if (f.level == public_table::severity::warning && m.quiet()) return;
    err << shown(f.file);
    if (f.line > 0) err << ":" << f.line;
    err << ": " << _(public_table::severity_text(f.level)) << ": " << engine_text(f.text);
    if (f.reason) err << ": " << reason_words(f.reason);
    err << "\n";
  });
  if (!r.code_page) {
    m.error(o.codifica, code_page_words(r.reason, o.codifica));
    return 2;
  }
  if (!r.read) {
    m.error(first, _("impossibile leggere la tabella"));
    return 2;
  }
  // Not tied to say, unlike the summaries below: a clash means the chosen code page does not suit
  // the table.
  for (const importer::clash& c : r.clashes)
    err << cmd
        << format(_("byte %1: %2 (punti %3) e %4 (punti %5) cadono sullo stesso byte in %6: la "
                    "codifica non va per questa tabella"),
                  c.byte, char_text(c.first), dots_of_cell(c.first_dots), char_text(c.second),
                  dots_of_cell(c.second_dots), o.codifica)
        << "\n";

  if (say)
    err << cmd << shown_name(first) << ": "
        << format(P_("%1 byte con una cella in %2", "%1 byte con una cella in %2", r.with_cell),
                  r.with_cell, o.codifica)
        << "\n";
  // Grouping by reason gives one line per reason, in the order of left_why, with the characters in
  // the order the importer left them.
  std::map<importer::left_why, std::vector<char32_t>> left;
  for (const importer::left_out& l : r.left) left[l.why].push_back(l.c);
  for (const auto& [why, chars] : left) {
    if (!say) break;
    err << cmd << shown_name(first) << ": "
        << format(P_("%1 carattere lasciato fuori: %2: ", "%1 caratteri lasciati fuori: %2: ",
                     chars.size()),
                  chars.size(), _(importer::why_text(why)));
    for (std::size_t i = 0; i < chars.size() && i < shown_chars; ++i)
      err << (i ? ", " : "") << char_text(chars[i]);
    // The comparison also guards the subtraction, which is unsigned and would wrap below ten. With
    // 13 characters, ten are listed and " e altri 3" follows.
    if (chars.size() > shown_chars) err << format(_(" e altri %1"), chars.size() - shown_chars);
    err << "\n";
  }
  if (!r.skipped.empty() && say) {
    long total = 0;
    // Adds up instructions, not kinds: always 2, capsletter 1 and lowercase 1 make 4.
    for (const auto& kv : r.skipped) total += kv.second;
    err << cmd << shown_name(first) << ": "
        << format(_("%1 istruzioni saltate (non danno una cella a un carattere):"), total);
    bool firstk = true;
    for (const auto& [k, n] : r.skipped) {
      err << (firstk ? " " : ", ") << engine_text(k) << " " << n;
      firstk = false;
    }
    err << "\n";
  }
  // Placed after the summaries, so that the counts are shown for a failed import too.
  if (r.errors > 0) {
    err << cmd << shown_name(first) << ": "
        << format(P_("%1 errore: la tabella non viene scritta",
                     "%1 errori: la tabella non viene scritta", r.errors),
                  r.errors)
        << "\n";
    return 1;
  }

  // A table from standard input has no name to take a title from.
  if (first == stdio_name && r.title == importer::without_extension(tables.front()))
    r.title = "standard input";
  std::string title = title_bytes(o.titolo.empty() ? r.title : o.titolo, o.codifica);
  // The 1 is the number that opens the header, before the title, as in 1 'Prova'.
  std::string text = cod_text(1, title, r.kod);
  if (output == "-") {
    out << text;
    // Buffered output can fail as late as the flush, so the stream is tested after it; a full disk
    // then gives status 1.
    out.flush();
    return out ? 0 : 1;
  }
  platform::failure reason;
  if (!write_whole(import_unit, output, text, reason)) {
    m.error(output, format(_("impossibile scrivere il file: %1"), reason_words(reason)));
    return 1;
  }
  // Shows the title as it was stored, after the cut and with any '?', which may differ from the
  // one asked for.
  if (say)
    err << cmd << shown_name(first) << " -> " << shown_name(output) << ": titolo \""
        << title_text(title, o.codifica) << "\"\n";
  return 0;
}

}  // namespace tramuta
