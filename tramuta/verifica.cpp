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

constexpr std::int32_t nine_digits = 100000000;

// One line of a code table as the loader reads it, with its bytes.
struct code_line {
  long long number = 0;  // counted as the loader counts, header line 1
  std::int32_t n = 0, d = 0, last = 0;
  int read = 0;               // bytes read
  int fields = 0;             // numbers of a value other than 0
  bool cut_by_cr = false;     // cut at its 80th byte, a CR right before its line feed
  bool only_numbers = false;  // nothing but numbers and blanks, tabs, commas, signs
};

bool is_digit(std::int32_t b) { return b >= '0' && b <= '9'; }

// Reads one line on the unit as leggicod does (at most 80 bytes, up to a
// line feed or the end of the data), and what the extra checks need of it.
code_line read_code_line(int u) {
  code_line l;
  std::int32_t v = 0;
  bool second = false, too_long = false, letters = false;
  std::int32_t prev = 0;
  for (int i = 0; i < max_code_line; ++i) {
    std::int32_t b = karfile(u);
    l.last = b;
    ++l.read;
    if (b == line_feed || b == end_marker) break;
    if (is_digit(b)) {
      if (v >= nine_digits)
        too_long = true;
      else
        v = v * 10 + (b - '0');
      (second ? l.d : l.n) = v;
    } else {
      if (v != 0) {
        v = 0;
        second = true;
        ++l.fields;
      }
      if (b != ' ' && b != '\t' && b != ',' && b != '+' && b != '-' && b != carriage_return)
        letters = true;
    }
    prev = b;
  }
  if (v != 0) ++l.fields;
  if (too_long) l.n = l.d = 0;
  l.only_numbers = !letters;
  // The 80th byte is a CR: the line feed after it would have ended the line.
  l.cut_by_cr = l.last != line_feed && l.last != end_marker && prev == carriage_return;
  return l;
}

bool accepted(std::int32_t n, std::int32_t d) { return n == 32 || (n != 0 && d != 0); }

// The header's number and title, read as the table list reads them, and
// what its first line holds.
struct header {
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

// How the check of one table ended: read through (its findings are
// counted), or the file could not be read (said already).
enum class check_status { checked, unreadable };

// The tally of one table's findings.
struct tally {
  check_status status = check_status::checked;
  long long errors = 0, warnings = 0, notes = 0;
};

// Checks one table, found as a regular file.
tally check(const std::string& shown, const std::string& name, long long size, bool severo,
            messages& m) {
  tally t;
  auto error = [&](long long line, const std::string& text) {
    m.finding(shown, line, "errore", text);
    ++t.errors;
  };
  auto warning = [&](long long line, const std::string& text) {
    if (severo) return error(line, text);
    m.finding(shown, line, "avviso", text);
    ++t.warnings;
  };
  auto note = [&](long long line, const std::string& text) {
    m.finding(shown, line, "nota", text);
    ++t.notes;
  };
  auto info = [&](const std::string& text) {
    if (!m.quiet()) m.out() << shown << ": " << text << "\n";
  };

  codes kod = {};
  load_result r = load_table(name, kod);
  if (r.status == load_status::cannot_open) {
    m.error(shown, "impossibile leggere il file");
    t.status = check_status::unreadable;
    return t;
  }

  header h = read_header(name);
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

  // Reads the table on unit 1 the way load_table does, one line at a time.
  if (open_read(table_unit, name, kind::block) != io::ok) {
    m.error(shown, "impossibile leggere il file");
    t.status = check_status::unreadable;
    return t;
  }
  filereset(table_unit);
  code_line first = read_code_line(table_unit);
  first.number = 1;
  // The loader skips 80 bytes or up to a line feed, and a 26 does not end
  // the skip: read on to 80 bytes as it does.
  for (int read = first.read; first.last == end_marker && read < max_code_line; ++read)
    if (karfile(table_unit) == line_feed) break;
  if (h.status == io::ok && first.only_numbers && accepted(first.n, first.d) && first.n != 32)
    warning(1, "la riga 1 sembra una riga di codici (byte " + std::to_string(first.n) + ", punti " +
                   std::to_string(first.d) + "), non un'intestazione: viene saltata e il byte " +
                   std::to_string(first.n) + " resta senza punti");
  if (first.cut_by_cr)
    warning(1,
            "79 caratteri e CR LF: il CR è l'80° byte, e l'a capo resta come riga 2 (con il "
            "solo LF la riga non sarebbe tagliata)");
  else if (first.last != line_feed && first.last != end_marker && size > max_code_line)
    warning(1, "più di " + std::to_string(max_code_line - 1) +
                   " byte prima dell'a capo: il resto conta come riga 2");

  std::array<long long, 256> line_of{};  // byte code -> its latest line
  std::array<std::int32_t, 256> dots_of{};
  code_line l, final;
  long long end_at = 0;
  bool data_goes_on = false, irregular = false;
  for (long long number = 2;; ++number) {
    l = read_code_line(table_unit);
    l.number = number;
    if (l.last == end_marker) {
      final = l;
      end_at = static_cast<long long>(blocks.reader().nr[table_unit] - 1) * record_length +
               blocks.reader().np[table_unit];
      // After its data the reader returns 26 for good; anything else means
      // that a byte 26 inside the file stopped the loading.
      for (long long k = end_at; k < size && !data_goes_on; ++k)
        data_goes_on = karfile(table_unit) != end_marker;
      break;
    }
    if (!accepted(l.n, l.d)) {
      irregular = true;
      break;
    }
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
      continue;
    }
    if (l.fields > 2)
      warning(number, std::to_string(l.fields) + " numeri sulla riga: il byte " +
                          std::to_string(l.n) + " prende l'ultimo come punti (" +
                          std::to_string(l.d) + ")");
    dot_digits dd = look_at_dots(l.d);
    if (!dd.outside.empty())
      warning(number,
              "punti " + std::to_string(l.d) + " del byte " + std::to_string(l.n) + ": " +
                  (dd.outside.size() == 1 ? "la cifra " : "le cifre ") + joined(dd.outside) +
                  (dd.outside.size() == 1 ? " non è un punto" : " non sono punti") + " (da 1 a 8)");
    if (!dd.repeated.empty())
      warning(number, "punti " + std::to_string(l.d) + " del byte " + std::to_string(l.n) + ": " +
                          (dd.repeated.size() == 1 ? "il punto " : "i punti ") +
                          joined(dd.repeated) +
                          (dd.repeated.size() == 1 ? " è ripetuto" : " sono ripetuti"));
    if (!dd.ascending) {
      std::string sorted = std::to_string(l.d);
      std::sort(sorted.begin(), sorted.end());
      warning(number, "punti " + std::to_string(l.d) + " del byte " + std::to_string(l.n) +
                          ": cifre non in ordine crescente (una tabella che scrive " + sorted +
                          " non ha la stessa cella)");
    }
    std::size_t b = static_cast<std::size_t>(l.n);
    if (line_of[b] != 0)
      warning(number, "il byte " + std::to_string(l.n) + " è già alla riga " +
                          std::to_string(line_of[b]) + ": vale l'ultima (punti " +
                          std::to_string(l.d) + " invece di " + std::to_string(dots_of[b]) + ")");
    line_of[b] = number;
    dots_of[b] = l.d;
  }
  (void)close_unit(table_unit);

  if (irregular || r.status == load_status::irregular) {
    std::string what = l.n == 0 ? "nessun numero" : "manca il codice dei punti (o è 0)";
    error(static_cast<long long>(r.line), "formato irregolare: " + what);
  } else if (data_goes_on) {
    long long rest = size - end_at + 1;
    warning(final.number,
            "un byte 26 chiude i dati: " + bytes_text(rest) + " del file restano fuori");
  } else if (final.n != 0) {
    warning(final.number, "l'ultima riga non finisce con un a capo e viene scartata (byte " +
                              std::to_string(final.n) + ", punti " + std::to_string(final.d) + ")");
  }

  if (r.status == load_status::ok) {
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
                std::to_string(line_of[static_cast<std::size_t>(bytes[i])]) + ")";
      shared.emplace_back(line_of[static_cast<std::size_t>(bytes.back())],
                          "i byte " + list + " hanno gli stessi punti " + std::to_string(d) +
                              ": una conversione verso questa tabella scrive " +
                              std::to_string(bytes.back()));
    }
    std::sort(shared.begin(), shared.end());
    for (const auto& [line, text] : shared) note(line, text);
    if (stored == 0) warning(1, "nessun byte ha un codice dei punti: la tabella è vuota");
    info(std::to_string(stored) + " byte con il loro codice dei punti");
  }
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
    if (t.status == check_status::unreadable) {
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
