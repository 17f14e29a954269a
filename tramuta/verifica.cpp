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
#include "records/textfile.h"
#include "records/units.h"
#include "tramuta/common.h"
#include "tramuta/tramuta.h"

namespace tramuta {

const char* const verifica_help =
    "Ogni problema è una riga FILE:RIGA: errore|avviso|nota: messaggio. Le celle date a più\n"
    "byte sono note: le tabelle reali ne hanno (maiuscole e minuscole).\n"
    "\n"
    "Esempi:\n"
    "  tramuta verifica brf.cod italiano.cod\n"
    "  tramuta verifica --severo *.cod\n"
    "\n"
    "Stato di uscita: 0 in regola; 1 errori (o avvisi, con --severo); 2 uso errato o una\n"
    "tabella che non si può leggere.\n";

runner setup_verifica(CLI::App& app) {
  auto o = std::make_shared<verifica_opts>();
  app.add_flag("-s,--severo", o->severo, "tratta gli avvisi come errori");
  app.add_option("TABELLA.cod", o->tables, "tabelle da controllare (- lo standard input)")
      ->type_name("");
  return [o](messages& m) { return verifica(*o, m); };
}

namespace {

constexpr int table_unit = 1;
constexpr std::int32_t line_feed = 10;
constexpr std::int32_t carriage_return = 13;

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
};

header read_header(const std::string& name) {
  header h;
  // The first line, one byte at a time: past the blanks, a sign and the
  // digits of the number, is there anything more before its line feed?
  if (open_read(table_unit, name, kind::block) != io::ok) return h;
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
    } else {
      state = after;
    }
  }
  h.title_on_first_line = more;
  (void)close_unit(table_unit);
  if (open_read(table_unit, name, kind::text) != io::ok) return h;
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
    s += std::string(i == 0 ? "" : i + 1 == digits.size() ? " e " : ", ") + digits[i];
  return s;
}

// The tally of one table's findings.
struct tally {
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
    if (!m_.quiet()) m_.out() << shown_ << ": " << text << "\n";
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
    info("intestazione: numero " + std::to_string(h.number) + ", titolo \"" +
         std::string(title.trimmed()) + "\"");
    if (!h.title_on_first_line)
      warning(1, "la riga 1 ha solo il numero: il titolo viene dalla riga seguente");
    if (h.title.sig() > 32) warning(1, "titolo più lungo di 32 caratteri: l'elenco ne mostra 32");
  } else if (h.status == io::end) {
    warning(1,
            "intestazione incompleta: il file finisce prima del numero e del titolo (l'elenco "
            "mostra un titolo vuoto)");
  } else {
    warning(1,
            "intestazione illeggibile: non comincia con un numero intero (l'elenco mostra un "
            "titolo vuoto)");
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
    warning(1, "la riga 1 sembra una riga di codici (byte " + std::to_string(first.n) + ", punti " +
                   std::to_string(first.d) + "), non un'intestazione: viene saltata e il byte " +
                   std::to_string(first.n) + " resta senza punti");
  if (first.cut_by_cr)
    warning(1,
            "79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come riga 2 (con il "
            "solo LF la riga non sarebbe tagliata)");
  else if (first.last != line_feed && first.last != end_marker && size_ > max_code_line)
    warning(1, "più di " + std::to_string(max_code_line - 1) +
                   " byte prima dell'a capo: il resto conta come riga 2");
}

void table_check::data_end(const code_line& l) {
  final_ = l;
  end_at_ = static_cast<long long>(blocks.reader().nr[load_unit] - 1) * record_length +
            blocks.reader().np[load_unit];
  // After its data the reader returns 26 for good; anything else means
  // that a byte 26 inside the file stopped the loading.
  for (long long k = end_at_; k < size_ && !data_goes_on_; ++k)
    data_goes_on_ = karfile(load_unit) != end_marker;
}

void table_check::code_line_findings(const code_line& l) {
  long long number = l.number;
  if (l.cut_by_cr)
    warning(number, "79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come riga " +
                        std::to_string(number + 1) +
                        " (con il solo LF la riga non sarebbe tagliata)");
  else if (l.last != line_feed)
    warning(number, "più di " + std::to_string(max_code_line - 1) +
                        " byte prima dell'a capo: il resto conta come riga a sé");
  if (l.n < 33 || l.n > 255) {
    warning(number, "il byte " + std::to_string(l.n) +
                        " è fuori da 33..255: la riga non assegna niente" +
                        (l.n <= 32 ? " (i byte da 1 a 32 restano sempre invariati)" : ""));
    return;
  }
  if (l.fields > 2)
    warning(number, std::to_string(l.fields) + " numeri sulla riga: il byte " +
                        std::to_string(l.n) + " prende l'ultimo come punti (" +
                        std::to_string(l.d) + ")");
  dot_digits dd = look_at_dots(l.d);
  if (!dd.outside.empty())
    warning(number, "punti " + std::to_string(l.d) + " del byte " + std::to_string(l.n) + ": " +
                        (dd.outside.size() == 1 ? "la cifra " : "le cifre ") + joined(dd.outside) +
                        (dd.outside.size() == 1 ? " non è un punto" : " non sono punti") +
                        " (da 1 a 8)");
  if (!dd.repeated.empty())
    warning(number, "punti " + std::to_string(l.d) + " del byte " + std::to_string(l.n) + ": " +
                        (dd.repeated.size() == 1 ? "il punto " : "i punti ") + joined(dd.repeated) +
                        (dd.repeated.size() == 1 ? " è ripetuto" : " sono ripetuti"));
  if (!dd.ascending) {
    std::string sorted = std::to_string(l.d);
    std::sort(sorted.begin(), sorted.end());
    warning(number, "punti " + std::to_string(l.d) + " del byte " + std::to_string(l.n) +
                        ": cifre non in ordine crescente (una tabella che scrive " + sorted +
                        " non ha la stessa cella)");
  }
  std::size_t b = static_cast<std::size_t>(l.n);
  if (line_of_[b] != 0)
    warning(number, "il byte " + std::to_string(l.n) + " è già alla riga " +
                        std::to_string(line_of_[b]) + ": vale l'ultima (punti " +
                        std::to_string(l.d) + " invece di " + std::to_string(dots_of_[b]) + ")");
  line_of_[b] = number;
  dots_of_[b] = l.d;
}

void table_check::end_findings(const load_result& r) {
  if (irregular_ || r.status == load_status::irregular) {
    std::string what = last_.n == 0 ? "nessun numero" : "manca il codice dei punti (o è 0)";
    error(static_cast<long long>(r.line), "formato irregolare: " + what);
  } else if (data_goes_on_) {
    long long rest = size_ - end_at_ + 1;
    warning(final_.number,
            "un byte 26 chiude i dati: " + bytes_text(rest) + " del file restano fuori");
  } else if (final_.n != 0) {
    warning(final_.number, "l'ultima riga non finisce con un a capo e viene scartata (byte " +
                               std::to_string(final_.n) + ", punti " + std::to_string(final_.d) +
                               ")");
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
      list += (i ? ", " : "") + std::to_string(bytes[i]) + " (riga " +
              std::to_string(line_of_[static_cast<std::size_t>(bytes[i])]) + ")";
    shared.emplace_back(line_of_[static_cast<std::size_t>(bytes.back())],
                        "i byte " + list + " hanno gli stessi punti " + std::to_string(d) +
                            ": una conversione verso questa tabella scrive " +
                            std::to_string(bytes.back()));
  }
  std::sort(shared.begin(), shared.end());
  for (const auto& [line, text] : shared) note(line, text);
  if (stored == 0) warning(1, "nessun byte ha un codice dei punti: la tabella è vuota");
  info(std::to_string(stored) + " byte con il loro codice dei punti");
}

// Checks one table, found as a regular file: its header, then its lines as
// the loader reads them, then what it holds.
tally check(const std::string& shown, const std::string& name, long long size, bool severo,
            messages& m) {
  header h = read_header(name);
  codes kod = {};
  load_result r;
  if (h.opened) {
    table_check c(shown, size, severo, m);
    c.header_findings(h);
    r = load_table(name, kod, [&c](const code_line_read& l) { c.line(l); });
    if (r.status != load_status::cannot_open) {
      c.end_findings(r);
      if (r.status == load_status::ok) c.shared_cells(kod);
      return c.result();
    }
  }
  m.error(shown, "impossibile leggere il file");
  tally t;
  t.errors = -1;
  return t;
}

std::string counted(long long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int verifica(const verifica_opts& o, messages& m) {
  if (o.tables.empty()) {
    m.error("", "nessuna tabella da verificare");
    return 2;
  }
  bool bad = false, unreadable = false;
  for (const std::string& name : o.tables) {
    input_file in(m, name);
    if (!in.ok()) {
      unreadable = true;
      continue;
    }
    tally t = check(name, in.path(), file_size(in.path()), o.severo, m);
    if (t.errors < 0) {
      unreadable = true;
      continue;
    }
    std::string summary;
    if (t.errors > 0) summary = counted(t.errors, "errore", "errori");
    if (t.warnings > 0)
      summary += (summary.empty() ? "" : ", ") + counted(t.warnings, "avviso", "avvisi");
    if (summary.empty()) summary = "in regola";
    if (t.notes > 0) summary += ", " + counted(t.notes, "nota", "note");
    if (!m.quiet()) m.out() << name << ": " << summary << "\n";
    if (t.errors > 0) bad = true;
  }
  return unreadable ? 2 : bad ? 1 : 0;
}

}  // namespace tramuta
