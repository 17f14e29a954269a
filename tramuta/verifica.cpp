// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta verifica: checks code tables without converting anything.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/blockfile.h"
#include "records/platform.h"
#include "records/textfile.h"
#include "records/units.h"
#include "tramuta/i18n.h"
#include "tramuta/inputs.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;
using records::blocks;
using records::carriage_return;
using records::end_marker;
using records::field;
using records::io;
using records::karfile;
using records::kind;
using records::line_feed;
using records::record_length;
using records::table_unit;
using records::target;
using tables::code_line_read;
using tables::codes;
using tables::load_result;
using tables::load_status;
using tables::load_table;
using tables::max_code_line;

namespace tramuta {

const char* const verifica_help =
    N_("Ogni problema è una riga FILE:RIGA: errore|avviso|nota: messaggio. Le celle date a più\n"
       "byte sono note, scritte solo con -v: le tabelle reali ne hanno (maiuscole e minuscole).\n"
       "Senza opzioni errori e avvisi; -q solo gli errori; -v anche le note.\n"
       "Un file .pef è controllato come documento PEF 2008-1, con righe\n"
       "FILE:RIGA:COLONNA: errore: messaggio.\n"
       "\n"
       "Esempi:\n"
       "  tramuta verifica brf.cod italiano.cod\n"
       "  tramuta verifica --severo *.cod\n"
       "  tramuta verifica libro.pef\n"
       "\n"
       "Stato di uscita: 0 in regola; 1 errori (o avvisi, con --severo); 2 uso errato o una\n"
       "tabella che non si può leggere.\n");

runner setup_verifica(CLI::App& app) {
  auto o = std::make_shared<verifica_opts>();
  app.add_flag("-s,--severo", o->severo, _("tratta gli avvisi come errori"));
  app.add_option("TABELLA.cod", o->tables, _("tabelle da controllare (- lo standard input)"))
      ->type_name("");
  return [o](messages& m) { return verifica(*o, m); };
}

namespace {

// What the checks need of a line the loader read.
struct code_line {
  long long number = 0;  // counted as the loader counts, header line 1
  std::int32_t n = 0, d = 0, last = 0;
  int fields = 0;             // numbers of a value other than 0
  bool cut_by_cr = false;     // cut at its 80th byte, a CR right before its line feed
  bool only_numbers = false;  // nothing but numbers and blanks, tabs, commas, signs
};

bool is_digit(std::int32_t b) { return b >= '0' && b <= '9'; }

code_line facts_of(const code_line_read& r) {
  code_line l;
  l.number = r.number;
  l.n = r.n;
  l.d = r.d;
  l.last = r.last;
  bool in_number = false, letters = false;  // in_number: digits of a value other than 0
  for (char c : r.bytes) {
    std::int32_t b = static_cast<unsigned char>(c);
    if (b == line_feed || b == end_marker) break;
    if (is_digit(b)) {
      if (b != '0') in_number = true;
      continue;
    }
    if (in_number) ++l.fields;
    in_number = false;
    if (b != ' ' && b != '\t' && b != ',' && b != '+' && b != '-' && b != carriage_return)
      letters = true;
  }
  if (in_number) ++l.fields;
  l.only_numbers = !letters;
  // The 80th byte is a CR: the line feed after it would have ended the line.
  l.cut_by_cr = l.last == carriage_return;
  return l;
}

bool accepted(std::int32_t n, std::int32_t d) { return n == 32 || (n != 0 && d != 0); }

// The header's number and title, read as the table list reads them, and
// what its first line holds.
struct header {
  bool opened = false;  // the file could be opened
  io status = io::error;
  std::int32_t number = 0;
  field<128> title;
  bool title_on_first_line = true;
  std::string after_number;  // what follows the number on the first line, blanks trimmed
};

header read_header(const input_file& in) {
  header h;
  // The first line, one byte at a time: past the blanks, a sign and the
  // digits of the number, is there anything more before its line feed?
  std::FILE* f = in.stream();
  if (f == nullptr || open_read(table_unit, f, in.os(), kind::block) != io::ok) return h;
  h.opened = true;
  filereset(table_unit);
  enum { blanks, sign, digits, after } state = blanks;
  bool more = false;
  for (std::int32_t b; !more && (b = karfile(table_unit)) != line_feed && b != end_marker;) {
    bool blank = b == ' ' || b == '\t' || b == carriage_return;
    if (state == blanks && blank) continue;
    if (state == blanks && (b == '+' || b == '-')) {
      state = sign;
    } else if ((state == blanks || state == sign || state == digits) && is_digit(b)) {
      state = digits;
    } else if (!blank) {
      more = true;
      h.after_number += static_cast<char>(b);
    } else {
      state = after;
    }
  }
  // The rest of the first line, as it is written.
  for (std::int32_t b; more && (b = karfile(table_unit)) != line_feed && b != end_marker;)
    h.after_number += static_cast<char>(b);
  while (!h.after_number.empty() &&
         (h.after_number.back() == ' ' || h.after_number.back() == '\t' ||
          h.after_number.back() == '\r'))
    h.after_number.pop_back();
  h.title_on_first_line = more;
  (void)close_unit(table_unit);
  f = in.stream();
  if (f == nullptr || open_read(table_unit, f, in.os(), kind::text) != io::ok) return h;
  h.status = read_free(table_unit, {target(h.number), target(h.title)});
  (void)close_unit(table_unit);
  return h;
}

// The digits of a dot code that are not dots 1 to 8, repeated, or out of
// order.
struct dot_digits {
  std::string outside, repeated;
  bool ascending = true;
};

dot_digits look_at_dots(std::int32_t d) {
  dot_digits r;
  std::string s = std::to_string(d);
  std::array<bool, 10> seen{};
  for (std::size_t i = 0; i < s.size(); ++i) {
    int dot = s[i] - '0';
    if (dot < 1 || dot > 8) {
      if (r.outside.find(s[i]) == std::string::npos) r.outside += s[i];
      continue;
    }
    if (seen[static_cast<std::size_t>(dot)] && r.repeated.find(s[i]) == std::string::npos)
      r.repeated += s[i];
    seen[static_cast<std::size_t>(dot)] = true;
    if (i > 0 && s[i] < s[i - 1]) r.ascending = false;
  }
  return r;
}

std::string joined(const std::string& digits) {
  std::string s;
  for (std::size_t i = 0; i < digits.size(); ++i)
    s += std::string(i == 0 ? "" : i + 1 == digits.size() ? _(" e ") : ", ") + digits[i];
  return s;
}

// How the check of one table ended: read through (its findings are
// counted), or the file could not be read (said already).
enum class check_status { checked, unreadable };

// The tally of one table's findings.
struct tally {
  check_status status = check_status::checked;
  long long errors = 0, warnings = 0, notes = 0;
};

// The findings of one table, made as the loader reads it.
class table_check {
 public:
  table_check(const std::string& shown, long long size, bool severo, messages& m)
      : shown_(shown), size_(size), severo_(severo), m_(m) {}

  void header_findings(const header& h);
  // The observer of the loading.
  void line(const code_line_read& read);
  void end_findings(const load_result& r);
  void shared_cells(const codes& kod);
  const tally& result() const { return t_; }

 private:
  void error(long long line, const std::string& text) {
    m_.finding(shown_, line, "errore", text);
    ++t_.errors;
  }
  void warning(long long line, const std::string& text) {
    if (severo_) return error(line, text);
    m_.finding(shown_, line, "avviso", text);
    ++t_.warnings;
  }
  void note(long long line, const std::string& text) {
    m_.finding(shown_, line, "nota", text);
    ++t_.notes;
  }
  void info(const std::string& text) {
    if (!m_.quiet()) m_.out() << shown_name(shown_) << ": " << text << "\n";
  }
  void first_line(const code_line& first);
  void code_line_findings(const code_line& l);
  void data_end(const code_line& l);

  const std::string& shown_;
  long long size_;
  bool severo_;
  messages& m_;
  tally t_;
  bool header_ok_ = false;
  std::array<long long, 256> line_of_{};  // byte code -> its latest line
  std::array<std::int32_t, 256> dots_of_{};
  code_line last_, final_;  // the last line read; the line that met the end of the data
  long long end_at_ = 0;
  bool data_goes_on_ = false, irregular_ = false;
};

void table_check::header_findings(const header& h) {
  header_ok_ = h.status == io::ok;
  if (h.status == io::ok) {
    field<32> title(h.title.view());
    info(format(_("intestazione: numero %1, titolo \"%2\""), h.number,
                shown_title(title.trimmed())));
    if (!h.title_on_first_line)
      warning(1, _("la riga 1 ha solo il numero: il titolo viene dalla riga seguente"));
    if (h.title.sig() > 32)
      warning(1, _("titolo più lungo di 32 caratteri: l'elenco ne mostra 32"));
    // Without quotes the title ends at its first blank.
    const std::string& t = h.after_number;
    if (h.title_on_first_line && !t.empty() && t[0] != '\'' && t[0] != '"' &&
        t.find_first_of(" \t,") != std::string::npos) {
      const char q = t.find('\'') == std::string::npos ? '\'' : '"';
      warning(1, format(_("titolo senza virgolette: l'elenco ne mostra solo \"%1\" (per tutto il "
                          "titolo: %2)"),
                        title.trimmed(), q + t + q));
    }
  } else if (h.status == io::end) {
    warning(1, _("intestazione incompleta: il file finisce prima del numero e del titolo (l'elenco "
                 "mostra un titolo vuoto)"));
  } else {
    warning(1, _("intestazione illeggibile: non comincia con un numero intero (l'elenco mostra un "
                 "titolo vuoto)"));
  }
}

void table_check::line(const code_line_read& read) {
  code_line l = facts_of(read);
  last_ = l;
  if (l.number == 1)
    first_line(l);
  else if (l.last == end_marker)
    data_end(l);
  else if (!accepted(l.n, l.d))
    irregular_ = true;
  else
    code_line_findings(l);
}

void table_check::first_line(const code_line& first) {
  if (header_ok_ && first.only_numbers && accepted(first.n, first.d) && first.n != 32)
    warning(1, format(_("la riga 1 sembra una riga di codici (byte %1, punti %2), non "
                        "un'intestazione: viene saltata e il byte %1 resta senza punti"),
                      first.n, first.d));
  if (first.cut_by_cr)
    warning(1, _("79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come riga 2 (con il "
                 "solo LF la riga non sarebbe tagliata)"));
  else if (first.last != line_feed && first.last != end_marker && size_ > max_code_line)
    warning(1, format(_("più di %1 byte prima dell'a capo: il resto conta come riga 2"),
                      max_code_line - 1));
}

void table_check::data_end(const code_line& l) {
  final_ = l;
  end_at_ = static_cast<long long>(blocks.reader().nr[table_unit] - 1) * record_length +
            blocks.reader().np[table_unit];
  // After its data the reader returns 26 for good; anything else means
  // that a byte 26 inside the file stopped the loading.
  for (long long k = end_at_; k < size_ && !data_goes_on_; ++k)
    data_goes_on_ = karfile(table_unit) != end_marker;
}

void table_check::code_line_findings(const code_line& l) {
  long long number = l.number;
  if (l.cut_by_cr)
    warning(number, format(_("79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come "
                             "riga %1 (con il solo LF la riga non sarebbe tagliata)"),
                           number + 1));
  else if (l.last != line_feed)
    warning(number, format(_("più di %1 byte prima dell'a capo: il resto conta come riga a sé"),
                           max_code_line - 1));
  if (l.n < 33 || l.n > 255) {
    warning(number,
            format(l.n <= 32 ? _("il byte %1 è fuori da 33..255: la riga non assegna niente (i "
                                 "byte da 1 a 32 restano sempre invariati)")
                             : _("il byte %1 è fuori da 33..255: la riga non assegna niente"),
                   l.n));
    return;
  }
  if (l.fields > 2)
    warning(number, format(_("%1 numeri sulla riga: il byte %2 prende l'ultimo come punti (%3)"),
                           l.fields, l.n, l.d));
  dot_digits dd = look_at_dots(l.d);
  if (!dd.outside.empty())
    warning(number, format(P_("punti %1 del byte %2: la cifra %3 non è un punto (da 1 a 8)",
                              "punti %1 del byte %2: le cifre %3 non sono punti (da 1 a 8)",
                              dd.outside.size()),
                           l.d, l.n, joined(dd.outside)));
  if (!dd.repeated.empty())
    warning(number, format(P_("punti %1 del byte %2: il punto %3 è ripetuto",
                              "punti %1 del byte %2: i punti %3 sono ripetuti", dd.repeated.size()),
                           l.d, l.n, joined(dd.repeated)));
  if (!dd.ascending) {
    std::string sorted = std::to_string(l.d);
    std::sort(sorted.begin(), sorted.end());
    warning(number, format(_("punti %1 del byte %2: cifre non in ordine crescente (una tabella "
                             "che scrive %3 non ha la stessa cella)"),
                           l.d, l.n, sorted));
  }
  std::size_t b = static_cast<std::size_t>(l.n);
  if (line_of_[b] != 0)
    warning(number,
            format(_("il byte %1 è già alla riga %2: vale l'ultima (punti %3 invece di %4)"), l.n,
                   line_of_[b], l.d, dots_of_[b]));
  line_of_[b] = number;
  dots_of_[b] = l.d;
}

void table_check::end_findings(const load_result& r) {
  if (irregular_ || r.status == load_status::irregular) {
    error(static_cast<long long>(r.line),
          last_.n == 0 ? _("formato irregolare: nessun numero")
                       : _("formato irregolare: manca il codice dei punti (o è 0)"));
  } else if (data_goes_on_) {
    long long rest = size_ - end_at_ + 1;
    warning(final_.number,
            format(_("un byte 26 chiude i dati: %1 del file restano fuori"), bytes_text(rest)));
  } else if (final_.n != 0) {
    warning(final_.number, format(_("l'ultima riga non finisce con un a capo e viene scartata "
                                    "(byte %1, punti %2)"),
                                  final_.n, final_.d));
  }
}

// Bytes that share a dot code, each group told on the line of its last
// byte, in line order; then the count of the bytes with a dot code.
void table_check::shared_cells(const codes& kod) {
  std::map<std::int32_t, std::vector<int>> by_cell;
  int stored = 0;
  for (int b = 33; b <= 255; ++b) {
    if (kod[b] == 0) continue;
    by_cell[kod[b]].push_back(b);
    ++stored;
  }
  std::vector<std::pair<long long, std::string>> shared;  // by line
  for (const auto& [d, bytes] : by_cell) {
    if (bytes.size() < 2) continue;
    std::string list;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      list += (i ? ", " : "") +
              format(_("%1 (riga %2)"), bytes[i], line_of_[static_cast<std::size_t>(bytes[i])]);
    shared.emplace_back(line_of_[static_cast<std::size_t>(bytes.back())],
                        format(_("i byte %1 hanno gli stessi punti %2: una conversione verso "
                                 "questa tabella scrive %3"),
                               list, d, bytes.back()));
  }
  std::sort(shared.begin(), shared.end());
  for (const auto& [line, text] : shared) note(line, text);
  if (stored == 0) warning(1, _("nessun byte ha un codice dei punti: la tabella è vuota"));
  info(format(
      P_("%1 byte con il loro codice dei punti", "%1 byte con il loro codice dei punti", stored),
      stored));
}

// Checks one table, found as a regular file: its header, then its lines as
// the loader reads them, then what it holds.
tally check(const std::string& shown, const input_file& in, bool severo, messages& m) {
  header h = read_header(in);
  codes kod = {};
  load_result r;
  std::FILE* f = h.opened ? in.stream() : nullptr;
  if (f != nullptr) {
    table_check c(shown, platform::size_of(f), severo, m);
    c.header_findings(h);
    r = load_table(f, in.os(), kod, [&c](const code_line_read& l) { c.line(l); });
    if (r.status != load_status::cannot_open) {
      c.end_findings(r);
      if (r.status == load_status::ok) c.shared_cells(kod);
      return c.result();
    }
  }
  m.error(shown, _("impossibile leggere il file"));
  tally t;
  t.status = check_status::unreadable;
  return t;
}

}  // namespace

int verifica(const verifica_opts& o, messages& m) {
  if (o.tables.empty()) {
    m.error("", _("nessuna tabella da verificare"));
    return 2;
  }
  bool bad = false, unreadable = false;
  for (const std::string& name : o.tables) {
    input_file in(m, name);
    if (!in.ok()) {
      unreadable = true;
      continue;
    }
    if (is_pef_file_name(name)) {
      int st = verifica_pef(m, name, in);
      unreadable = unreadable || st == 2;
      bad = bad || st == 1;
      continue;
    }
    tally t = check(name, in, o.severo, m);
    if (t.status == check_status::unreadable) {
      unreadable = true;
      continue;
    }
    std::string summary;
    if (t.errors > 0) summary = format(P_("%1 errore", "%1 errori", t.errors), t.errors);
    if (t.warnings > 0)
      summary += (summary.empty() ? "" : ", ") +
                 format(P_("%1 avviso", "%1 avvisi", t.warnings), t.warnings);
    if (summary.empty()) summary = _("in regola");
    if (t.notes > 0) summary += ", " + format(P_("%1 nota", "%1 note", t.notes), t.notes);
    if (!m.quiet()) m.out() << shown_name(name) << ": " << summary << "\n";
    if (t.errors > 0) bad = true;
  }
  return unreadable ? 2 : bad ? 1 : 0;
}

}  // namespace tramuta
