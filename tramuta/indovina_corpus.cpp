// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/indovina_corpus.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "tramuta/messages.h"
#include "tramuta/modello.h"
#include "tramuta/tramuta.h"

using tables::codes;
using tables::load_status;
using tables::load_table;

namespace tramuta::corpus {

namespace {

namespace fs = std::filesystem;

// Binary mode keeps every byte as it is on disk. A file that cannot be opened gives an empty
// string.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Replaces what the file held. run() writes every test case to the same path, so each case must be
// ranked before the next one is laid down.
void lay(const fs::path& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The cell of a dot code, -1 for none.
int cell_of(std::int32_t code) {
  // Zero and negative codes have no cell, so the result is -1 or at least 1, never 0: the blank
  // cell has to be handled by the caller, as write_in does.
  if (code <= 0) return -1;
  int mask = 0;
  // Each decimal digit is a dot and dot d sets bit d - 1, in whatever order the digits stand: 1245
  // gives 1 + 2 + 8 + 16 = 27. A digit 0 or 9 rejects the whole code.
  for (; code > 0; code /= 10) {
    int d = code % 10;
    if (d < 1 || d > 8) return -1;
    mask |= 1 << (d - 1);
  }
  return mask;
}

// The cells of Unicode braille text with its layout: a cell 0 to 255, or
// 256 + a layout byte.
std::vector<int> cells_of(const std::string& utf8) {
  std::vector<int> v;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      // Adding 256 keeps layout apart from the cells: a newline becomes 266, while a space becomes
      // the blank cell 0.
      v.push_back(c == 32 ? 0 : 256 + c);
      ++i;
      continue;
    }
    // Expects the three-byte UTF-8 form of U+2800 to U+28FF, whose low eight bits are the cell:
    // two come from the second byte and six from the third. E2 A0 9B, U+281B, gives 0 and 27, so
    // cell 27, the same number cell_of gives for 1245.
    v.push_back(((static_cast<unsigned char>(utf8[i + 1]) & 0x03) << 6) |
                (static_cast<unsigned char>(utf8[i + 2]) & 0x3F));
    i += 3;
  }
  return v;
}

// The cells written in a table: each cell as its lowest byte, or its
// highest; the blank as 32. False when a cell has no byte.
bool write_in(const std::vector<int>& cells, const codes& kod, bool lowest, std::string& out) {
  int byte_of[256] = {};
  // Going down from 255, the first byte met for a cell is the highest. With lowest set, each later
  // one replaces it, so the last to stay is the lowest: if 65 and 97 share a cell, the result is
  // 65, otherwise 97. Zero can mark a cell without a byte because the loop stops at 33.
  for (int b = 255; b >= 33; --b) {
    int mask = cell_of(kod[b]);
    if (mask > 0 && (byte_of[mask] == 0 || lowest)) byte_of[mask] = b;
  }
  byte_of[0] = 32;
  out.clear();
  for (int c : cells) {
    if (c >= 256) {
      out += static_cast<char>(c - 256);
      continue;
    }
    // out is left partly written here, so the text may be used only when the function returns
    // true.
    if (byte_of[c] == 0) return false;
    out += static_cast<char>(byte_of[c]);
  }
  return true;
}

// The forms of braille, by the letter the corpus script gives them.
std::string form_group(const std::string& form) {
  // Expects the form without its language, as run() cuts it: "6", not "it6". Whatever starts with
  // none of the three digits falls under grade 1.
  if (form.starts_with("8")) return "braille informatico a 8 punti";
  if (form.starts_with("6")) return "braille informatico a 6 punti";
  if (form.starts_with("2")) return "grado 2 (contratto)";
  return "grado 1 (integrale)";
}

// The shipped tables of each language.
bool own_table(const std::string& lang, const std::string& table) {
  static const std::map<std::string, std::vector<std::string>> own = {
      {"it", {"italiano.cod"}}, {"en", {"braille-ascii.cod", "brf.cod", "inglese-uk.cod"}},
      {"fr", {"francese.cod"}}, {"de", {"tedesco.cod"}},
      {"es", {"spagnolo.cod"}}, {"pt", {"portoghese.cod"}},
      {"nl", {"olandese.cod"}},
  };
  auto it = own.find(lang);
  if (it == own.end()) return false;
  // The whole name must match, case included. A table that load_candidates renamed with its folder
  // in front is therefore not counted as the language's own.
  return std::find(it->second.begin(), it->second.end(), table) != it->second.end();
}

// True when the two tables read every byte of bytes as the same cell.
bool read_alike(std::string_view bytes, const candidate& a, const candidate& b) {
  // Unicode braille has no table of byte codes to compare, so it is alike only to Unicode braille.
  if (a.unicode || b.unicode) return a.unicode == b.unicode;
  for (char ch : bytes) {
    unsigned char x = static_cast<unsigned char>(ch);
    // The space and the layout bytes are passed over: write_in writes them the same way for every
    // table, so they say nothing about which one was used.
    if (x > 32 && a.kod[x] != b.kod[x]) return false;
  }
  return true;
}

// Keeps the counts beside the ranking because agreement() needs them again after the ranking is
// made.
struct verdict {
  ranking r;
  file_counts c;
};

// Stops the whole program when a file cannot be read: a case left out would shift the percentages
// without a sign. Unicode braille is always counted, since load_candidates always adds it as a
// candidate.
verdict rank_file(const fs::path& p, const std::vector<candidate>& tables) {
  verdict v;
  std::string reason;
  if (!read_counts(p.string(), v.c, nullptr, reason, true)) {
    std::fprintf(stderr, "indovina corpus: %s: %s\n", p.string().c_str(), reason.c_str());
    std::abort();
  }
  v.r = rank_tables(v.c, tables);
  return v;
}

// The answer is judged by how it reads the file, not by its name: another table in first place is
// right too if its agreement with the true one is complete.
bool reads_as(const verdict& v, const std::vector<candidate>& tables, std::size_t truth) {
  return agreement(v.c, tables[v.r.rows[0].table], tables[truth]) >= 1.0;
}

struct scratch {
  fs::path dir;
  scratch() {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a string of our own, and
    // it holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "tramutex-corpus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
  }
  ~scratch() {
    // The error code keeps remove_all from throwing out of the destructor; a folder that cannot be
    // removed is left behind.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

}  // namespace

std::vector<candidate> load_candidates(const std::vector<std::string>& folders) {
  std::vector<candidate> v;
  for (const std::string& folder : folders) {
    std::vector<fs::path> names;
    std::error_code ec;
    // A folder that cannot be opened adds no tables and raises no error.
    for (const auto& e : fs::directory_iterator(folder, ec))
      if (e.path().extension() == ".cod") names.push_back(e.path());
    // Sorted within each folder, while the folders keep the order they were given in. run() picks
    // cases by table index, so a stable order is what makes two runs comparable.
    std::sort(names.begin(), names.end());
    for (const fs::path& p : names) {
      candidate c;
      c.name = p.filename().string();
      // A name already taken by an earlier folder gets its own folder in front, as in
      // "altre/brf.cod", so that reports can tell the two apart. The first one keeps the bare
      // name.
      if (std::any_of(v.begin(), v.end(), [&](const candidate& o) { return o.name == c.name; }))
        c.name = p.parent_path().filename().string() + "/" + c.name;
      if (load_table(p.string(), c.kod).status == load_status::ok) v.push_back(c);
    }
  }
  // Unicode braille must stay the last candidate: run() takes the last index as Unicode and loops
  // over the ones before it as code tables.
  candidate u;
  u.name = "unicode";
  u.unicode = true;
  v.push_back(u);
  return v;
}

int import_public_tables(const std::string& folder) {
  const char* home = std::getenv("HOME");
  // The environment variable replaces the whole default path, not just its beginning.
  std::string cache = std::getenv("TRAMUTEX_BRLTTY_CACHE") != nullptr
                          ? std::getenv("TRAMUTEX_BRLTTY_CACHE")
                          : std::string(home != nullptr ? home : "") + "/.cache/tramutex/brltty";
  const std::string brltty = cache + "/etc/brltty/Text/", louis = "/usr/share/liblouis/tables/";
  // page is the character set handed to importa as codifica together with the table at path.
  struct source {
    std::string path, page;
  };
  const std::vector<source> sources = {
      {brltty + "en-nabcc.ttb", "ISO-8859-1"},
      {brltty + "en_US.ttb", "ISO-8859-1"},
      {brltty + "en.ttb", "ISO-8859-1"},
      {brltty + "fr_FR.ttb", "ISO-8859-1"},
      {brltty + "fr_CA.ttb", "ISO-8859-1"},
      {brltty + "fr-2007.ttb", "ISO-8859-1"},
      {brltty + "fr-vs.ttb", "ISO-8859-1"},
      {brltty + "nl_BE.ttb", "ISO-8859-15"},
      {brltty + "nl_NL.ttb", "ISO-8859-15"},
      {brltty + "hu.ttb", "ISO-8859-2"},
      {brltty + "hr.ttb", "ISO-8859-2"},
      {brltty + "ro.ttb", "ISO-8859-2"},
      {brltty + "sk.ttb", "ISO-8859-2"},
      {brltty + "sl.ttb", "ISO-8859-2"},
      {brltty + "et.ttb", "ISO-8859-15"},
      {brltty + "is.ttb", "ISO-8859-1"},
      {brltty + "cy.ttb", "ISO-8859-1"},
      {brltty + "tr.ttb", "ISO-8859-9"},
      {brltty + "eo.ttb", "ISO-8859-3"},
      {brltty + "lt.ttb", "ISO-8859-13"},
      {louis + "en-us-brf.dis", "ISO-8859-1"},
      {louis + "es-new.dis", "ISO-8859-1"},
      {louis + "es-old.dis", "ISO-8859-1"},
      {louis + "nl-BE.dis", "ISO-8859-1"},
      {louis + "de-de.dis", "ISO-8859-1"},
      {louis + "text_nabcc.dis", "ISO-8859-1"},
      {louis + "se-se.dis", "ISO-8859-1"},
      {louis + "no-no.dis", "ISO-8859-1"},
      {louis + "da-dk-octobraille.dis", "ISO-8859-1"},
      {louis + "us-table.dis", "ISO-8859-1"},
  };
  int written = 0;
  for (const source& s : sources) {
    fs::path p(s.path);
    std::string base = p.stem().string();
    // The prefix tells the two origins apart: en.ttb becomes brltty-en.cod and en-us-brf.dis
    // becomes louis-en-us-brf.cod.
    std::string out =
        folder + "/" + (p.extension() == ".ttb" ? "brltty-" : "louis-") + base + ".cod";
    importa_opts o;
    o.tables = {s.path};
    o.uscita = out;
    o.codifica = s.page;
    // importa gets streams in memory, so nothing it says reaches the terminal. A source that fails
    // is just not counted, and the caller sees it as a lower total.
    std::istringstream in;
    std::ostringstream sink, err;
    messages m("importa", in, sink, err, verbosity::quiet);
    if (importa(o, m) == 0) ++written;
  }
  return written;
}

// Builds the cases one after another in a single scratch file, ranks each and adds the outcome to
// the tallies. tables must end with Unicode braille, as load_candidates returns it, and every must
// be at least 1 because it is used as a divisor.
results run(const std::vector<candidate>& tables, int every) {
  results res;
  scratch tmp;
  const fs::path file = tmp.dir / "f.bra";
  // Another corpus of the same shape can be run in its place.
  const char* other = std::getenv("TRAMUTEX_INDOVINA_BRL");
  const char* other_texts = std::getenv("TRAMUTEX_INDOVINA_TESTI");
  // The two variables work separately: with only the braille folder replaced, the texts are looked
  // for in its "testi" subfolder.
  const fs::path data =
      other != nullptr ? fs::path(other) : fs::path(TRAMUTEX_SOURCE_DIR) / "tests/data/indovina";
  const fs::path texts = other_texts != nullptr ? fs::path(other_texts) : data / "testi";
  const bool tell = std::getenv("TRAMUTEX_INDOVINA_DETTAGLI") != nullptr;
  std::vector<fs::path> brl;
  for (const auto& e : fs::directory_iterator(data))
    if (e.path().extension() == ".brl") brl.push_back(e.path());
  // The position in this list helps decide how each text is written and which cases are sampled,
  // so it must not depend on the order of the folder listing.
  std::sort(brl.begin(), brl.end());
  long long counter = 0;
  // Each call uses up one number, so it must be asked exactly once per possible case. With every =
  // 3, cases 0, 3, 6 and so on are run.
  auto chosen = [&] { return counter++ % every == 0; };
  auto note_wrong = [&](const std::string& what, const verdict& v) {
    res.wrong_sure.push_back(what + ": " + tables[v.r.rows[0].table].name);
  };
  std::size_t unicode = tables.size() - 1;

  for (std::size_t k = 0; k < brl.size(); ++k) {
    std::string stem = brl[k].stem().string();  // it-pinocchio-it6
    std::string lang = stem.substr(0, 2);
    // Skips the last dash and the two letters of the language: "it-pinocchio-it6" leaves "6".
    std::string form = stem.substr(stem.rfind('-') + 3);
    std::vector<int> cells = cells_of(slurp(brl[k]));
    // One file is added to several groups, so the groups do not sum to the total. A whole text of
    // 300 bytes falls in the 200 B group, since the sizes are lower bounds.
    auto count = [&](const std::string& what, std::size_t size, bool own, bool ok, bool clear) {
      res.groups["lingua " + lang].add(ok, clear);
      res.groups["forma: " + form_group(form)].add(ok, clear);
      res.groups[size >= 1024  ? "file di almeno 1 KiB"
                 : size >= 500 ? "file di 500 B"
                               : "file di 200 B"]
          .add(ok, clear);
      res.all.add(ok, clear);
      if (size >= 1024) {
        res.all_1k.add(ok, clear);
        if (own) res.own_1k.add(ok, clear);
      }
      (void)what;
    };
    // The Unicode braille itself.
    if (chosen()) {
      lay(file, slurp(brl[k]));
      verdict v = rank_file(file, tables);
      bool ok = v.r.rows[0].table == unicode;
      res.groups["unicode"].add(ok, v.r.clear);
      // 4096 is a nominal size that puts the Unicode case among the files of at least 1 KiB; false
      // keeps it out of the languages' own tables.
      count(stem + " unicode", 4096, false, ok, v.r.clear);
      if (!ok && v.r.clear) note_wrong(stem + " unicode", v);
    }
    std::vector<std::size_t> holding;
    std::vector<std::string> written(tables.size());
    // Odd sums of text and table use the lowest byte of each cell, even ones the highest, so both
    // ways of writing are tried over the corpus. Tables lacking a cell are left out of holding.
    for (std::size_t t = 0; t + 1 < tables.size(); ++t)
      if (write_in(cells, tables[t].kod, (k + t) % 2 == 1, written[t])) holding.push_back(t);
    for (std::size_t t : holding) {
      const std::string& whole = written[t];
      bool own = own_table(lang, tables[t].name);
      for (std::size_t size :
           {std::size_t{200}, std::size_t{500}, std::size_t{1024}, whole.size()}) {
        // The size is tested before chosen(), so a length the text does not reach uses up no
        // number of the sampling.
        if (size > whole.size() || !chosen()) continue;
        lay(file, whole.substr(0, size));
        verdict v = rank_file(file, tables);
        bool ok = reads_as(v, tables, t);
        std::string what = stem + " in " + tables[t].name + " (" + std::to_string(size) + " B)";
        count(what, size, own, ok, v.r.clear);
        if (own) res.groups["tabella della lingua"].add(ok, v.r.clear);
        if (tell && size >= 1024 && !v.r.clear) {
          std::string why = ok ? "right" : "WRONG";
          why += " top " + tables[v.r.rows[0].table].name + " score " +
                 std::to_string(v.r.rows[0].score) + " lost " + std::to_string(v.r.rows[0].lost);
          // Each table it cannot tell apart: the bytes the two read
          // otherwise, and the lead on them under the best's model.
          for (int a : v.r.alike) {
            const guess& o = v.r.rows[static_cast<std::size_t>(a)];
            const guess& b = v.r.rows[0];
            // Both fits are taken under the best row's model, so that the difference in bits
            // compares the tables and not two models.
            const std::size_t m = static_cast<std::size_t>(b.model);
            char buf[96];
            // The share not agreed on times the bytes counted: an agreement of 0.98 over 2000
            // bytes is shown as 40 B.
            std::snprintf(buf, sizeof buf, " (%.0f B, %.0f bit, %s)",
                          (1.0 - agreement(v.c, tables[b.table], tables[o.table])) *
                              static_cast<double>(v.c.n),
                          b.fits[m] - o.fits[m], modello::models()[m].name);
            why += " alike " + tables[o.table].name + buf;
          }
          if (v.r.first_part >= 0) why += " mixture";
          if (v.r.part_doubt) why += " part";
          std::printf("unsure %s%s: %s\n", own ? "OWN " : "", what.c_str(), why.c_str());
        }
        if (!ok && v.r.clear) note_wrong(what, v);
        // A text exactly 1024 bytes long that has just been ranked is not ranked again as the
        // whole.
        if (size == whole.size()) break;
      }
      // Two tables: the first half of the lines in this table, the rest in
      // another that holds the cells and writes some of them otherwise.
      if ((k + t) % 4 != 0 || !chosen()) continue;
      // The cut falls after the first newline in the second half, so no line is split between
      // tables; without one the mixed file is skipped.
      std::size_t mid = whole.find('\n', whole.size() / 2);
      if (mid == std::string::npos) continue;
      // Looks for a partner in strides of seven round the list: from place 2 of ten it tries 9, 6,
      // 3 and so on. The walk can come back to t itself, and a partner that writes the second part
      // with the same bytes would make no mixture, so both are passed over.
      for (std::size_t step = 1; step < holding.size(); ++step) {
        std::size_t u =
            holding[(std::find(holding.begin(), holding.end(), t) - holding.begin() + step * 7) %
                    holding.size()];
        if (u == t || written[u].substr(mid + 1) == whole.substr(mid + 1)) continue;
        // One cut serves both texts because write_in puts out one byte per cell or layout byte, so
        // the same offset is the same place in every table.
        lay(file, whole.substr(0, mid + 1) + written[u].substr(mid + 1));
        verdict v = rank_file(file, tables);
        std::string mixed = whole.substr(0, mid + 1) + written[u].substr(mid + 1);
        auto row = [&](int i) -> const candidate& {
          return tables[v.r.rows[static_cast<std::size_t>(i)].table];
        };
        // Both parts must be named, in the order they stand in the file. A table that reads its
        // part just as the true one does is accepted in its place. The test on first_part comes
        // first because a negative row cannot be looked up.
        bool found =
            v.r.first_part >= 0 &&
            read_alike(std::string_view(mixed).substr(0, mid + 1), row(v.r.first_part),
                       tables[t]) &&
            read_alike(std::string_view(mixed).substr(mid + 1), row(v.r.second_part), tables[u]);
        res.groups["due tabelle in un file"].add(found, v.r.clear);
        if (tell && !found)
          std::printf("mixture missed %s in %s + %s: top %s%s%s\n", stem.c_str(),
                      tables[t].name.c_str(), tables[u].name.c_str(),
                      tables[v.r.rows[0].table].name.c_str(), v.r.clear ? " SURE" : "",
                      read_alike(std::string_view(mixed).substr(0, mid + 1), row(0), tables[t]) &&
                              read_alike(std::string_view(mixed).substr(mid + 1), row(0), tables[u])
                          ? " (reads both parts as written)"
                          : "");
        res.all.add(found, v.r.clear);
        if (v.r.clear) note_wrong(stem + " in " + tables[t].name + " e " + tables[u].name, v);
        // One mixed file for each text and table is enough.
        break;
      }
    }
  }
  // The testing texts as plain ASCII text (other letters left out), which
  // every computer braille table reads as its own, and random bytes: no
  // table wrote them, and the right answer is no sure one.
  for (const auto& e : fs::directory_iterator(texts)) {
    if (e.path().extension() != ".txt" || !chosen()) continue;
    std::string text = slurp(e.path()), latin;
    // Drops each letter outside ASCII with all its bytes, so "più" becomes "pi" and no stray half
    // of a character is left in the text.
    for (std::size_t i = 0; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        latin += static_cast<char>(c);
      } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
        ++i;
      } else {
        while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
      }
    }
    lay(file, latin);
    verdict v = rank_file(file, tables);
    // Here doubt is the right answer: a case is either right or sure, and every sure one counts as
    // wrong.
    res.groups["testo semplice (nessuna tabella)"].add(!v.r.clear, v.r.clear);
    res.all.add(!v.r.clear, v.r.clear);
    if (v.r.clear) note_wrong(e.path().filename().string() + " (testo)", v);
  }
  // A fixed seed gives the same bytes on each run and platform, as the standard fixes this
  // generator's sequence. These four files do not go through chosen(), so they are ranked even in
  // a sampled run.
  std::mt19937 gen(20);
  for (int i = 0; i < 4; ++i) {
    std::string bytes;
    // The remainder plus one gives 1 to 255, so no zero byte appears.
    for (int j = 0; j < 4096; ++j) bytes += static_cast<char>(gen() % 255 + 1);
    std::replace(bytes.begin(), bytes.end(), '\x1a', 'x');
    lay(file, bytes);
    verdict v = rank_file(file, tables);
    res.groups["byte a caso"].add(!v.r.clear, v.r.clear);
    res.all.add(!v.r.clear, v.r.clear);
    if (v.r.clear) note_wrong("byte a caso", v);
  }
  return res;
}

std::string table_of(const results& r) {
  std::ostringstream out;
  auto pct = [](long long a, long long b) {
    char buf[16];
    // An empty tally is shown as 0.0 instead of dividing by zero.
    std::snprintf(buf, sizeof buf, "%.1f", b == 0 ? 0.0 : 100.0 * static_cast<double>(a) / b);
    return std::string(buf);
  };
  out << "| gruppo | file | giusti % | uscita 0 % | giusti con uscita 0 % | sbagliati con uscita 0 "
         "|\n"
      << "|---|---:|---:|---:|---:|---:|\n";
  auto row = [&](const std::string& name, const tally& t) {
    out << "| " << name << " | " << t.files << " | " << pct(t.right, t.files) << " | "
        << pct(t.sure, t.files) << " | " << pct(t.right_sure, t.files) << " | " << t.wrong_sure
        << " |\n";
  };
  // The map hands out the groups in order of name; the three totals follow in bold.
  for (const auto& [name, t] : r.groups) row(name, t);
  row("**una tabella, almeno 1 KiB, tabella della lingua**", r.own_1k);
  row("**una tabella, almeno 1 KiB**", r.all_1k);
  row("**tutti**", r.all);
  return out.str();
}

std::string missed_goals(const results& r) {
  std::ostringstream out;
  if (r.all.wrong_sure > 0) {
    out << r.all.wrong_sure << " wrong answers with exit status 0:\n";
    for (const std::string& w : r.wrong_sure) out << "  " << w << "\n";
  }
  // Compared in whole numbers, so a result exactly on the goal passes without rounding: 19 of 20
  // gives 1900 against 1900 and is met, 18 gives 1800 and is reported. With no files both sides
  // are zero and nothing is reported.
  if (r.own_1k.right * 100 < r.own_1k.files * 95)
    out << "own tables, >= 1 KiB: " << r.own_1k.right << " of " << r.own_1k.files << " right\n";
  if (r.own_1k.right_sure * 100 < r.own_1k.files * 75)
    out << "own tables, >= 1 KiB: " << r.own_1k.right_sure << " of " << r.own_1k.files
        << " right with exit 0\n";
  if (r.all_1k.right * 100 < r.all_1k.files * 90)
    out << "all one-table files >= 1 KiB: " << r.all_1k.right << " of " << r.all_1k.files
        << " right\n";
  return out.str();
}

}  // namespace tramuta::corpus
