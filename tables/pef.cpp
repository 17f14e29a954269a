// SPDX-License-Identifier: LGPL-2.1-or-later
// PEF read with the host's streaming XML parser (records/xml_reader.h),
// and written through the block writer.
#include "tables/pef.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "records/blockfile.h"
#include "records/blockpass.h"
#include "records/bytemap.h"
#include "records/platform.h"
#include "records/side_thread.h"
#include "records/units.h"
#include "records/xml_reader.h"
#include "tables/cells.h"
#include "tables/source.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TRAMUTEX_PEF_SSE2 1
#include <emmintrin.h>
#endif

namespace platform = records::platform;
namespace xml = records::xml;
using records::blocks;
using records::byte_tally;
using records::io;
using records::kind;
using records::output_unit;
using records::run_sink;
using records::side_crew;
using records::side_thread;
using records::source_unit;

namespace tables {

bool is_pef_name(std::string_view name) { return name == pef_name; }

namespace {

constexpr int lf = 10, ff = 12, cr = 13, blank = 32;
constexpr std::string_view pef_ns = "http://www.daisy.org/ns/2008/pef";
constexpr std::string_view dc_ns = "http://purl.org/dc/elements/1.1/";

// The cell of the UTF-8 bytes a conversion writes, -1 when they are no cell.
int cell_of_out(const unsigned char* o) {
  if (o[0] != 3 || o[1] != braille_lead || (o[2] & 0xfc) != 0xa0) return -1;
  return (o[2] & 0x03) << 6 | (o[3] & 0x3f);
}

}  // namespace

namespace {

// Where the reader stands in the document.
enum class place { outside, pef, head, meta, body, volume, section, page, row, done };

struct page_size {
  long long cols = 0;
  long long rows = 0;
  bool duplex = false;
};

// The bytes of each cell in the target (size of them count).
struct cell_map {
  std::uint32_t bytes[256] = {};
  unsigned char size[256] = {};
};

// Receives symbols, and also cells already made into the target's bytes
// and counted on the thread of a part.
class mapped_symbols : public pef_symbols {
 public:
  // The bytes of cells, counted: false stops the reading.
  virtual bool put_bytes(const unsigned char* b, std::size_t n) = 0;
  // Cells counted by a part (each cell's number of times).
  virtual void count(const long long* cells) = 0;
  // n cells counted by a part that were not put as bytes after all.
  virtual void uncount(const unsigned char* c, std::size_t n) = 0;
};

class reader : public xml::events {
 public:
  reader(pef_symbols& out, pef_summary& s, pef_error& e, mapped_symbols* mapped = nullptr)
      : out_(out), mapped_(mapped), s_(s), e_(e) {}
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;

  // Reads the document of f with the host's parser, applying the rules.
  pef_status run(std::FILE* f) {
    xml::reader x(*this);
    x_ = &x;
    xml::error bad;
    xml::status st = x.run(f, bad);
    x_ = nullptr;
    switch (st) {
      case xml::status::ok:
        break;
      case xml::status::stopped:
        if (!stopped_) return pef_status::broken;  // a rule broken, told in e_
        e_.line = x.where().line;
        e_.column = x.where().column;
        e_.text = {};
        return pef_status::stopped;
      case xml::status::malformed:
        fail(bad.where.line, bad.where.column,
             message_of(TEXT_("XML non ben formato (%1)"), bad.reason));
        return pef_status::broken;
      case xml::status::unreadable:
        fail(0, 0, message_of(TEXT_("errore di lettura del file")));
        return pef_status::broken;
    }
    return finish();
  }

  // The events of a document handed in by the caller (its parts, read in
  // order) rather than by a parser of this reader's own: no place is told,
  // and a rule broken or a stop only halts them.
  bool halted() const { return failed_ || stopped_; }

  // After the document's last event.
  pef_status finish() {
    if (!flush()) return pef_status::stopped;
    if (at_ != place::done) {
      fail_here(message_of(TEXT_("manca l'elemento pef")));
      return pef_status::broken;
    }
    return pef_status::ok;
  }

 private:
  void where(long long extra_columns) {
    xml::position p = x_ != nullptr ? x_->where() : xml::position{};
    e_.line = p.line;
    e_.column = p.column + extra_columns;
  }
  void fail(long long line, long long column, message text) {
    if (failed_) return;
    failed_ = true;
    e_.line = line;
    e_.column = column;
    e_.text = std::move(text);
    if (x_ != nullptr) x_->stop();
  }
  void fail_here(message text, long long extra_columns = 0) {
    if (failed_) return;
    where(extra_columns);
    long long l = e_.line, c = e_.column;
    fail(l, c, std::move(text));
  }
  void stop_reading() {
    stopped_ = true;
    if (x_ != nullptr) x_->stop();
  }

  static std::string shown(std::string_view local) { return "<" + std::string(local) + ">"; }

  // The value of the attribute without a namespace of that name, or nullptr.
  static const std::string_view* attribute(const xml::attribute* atts, std::size_t n,
                                           std::string_view name) {
    for (std::size_t i = 0; i < n; ++i)
      if (atts[i].ns.empty() && atts[i].local == name) return &atts[i].value;
    return nullptr;
  }

  // A positive number (or, zero_ok, also 0) of an attribute into v; false
  // with the error told when it is not one.
  bool number(std::string_view v, const char* name, bool zero_ok, long long& out) {
    long long n = 0;
    bool digits = false;
    for (char c : v) {
      if (c < '0' || c > '9' || n > 1'000'000'000) {
        digits = false;
        break;
      }
      n = n * 10 + (c - '0');
      digits = true;
    }
    if (!digits || (n == 0 && !zero_ok)) {
      fail_here(message_of(zero_ok ? TEXT_("l'attributo %1 vale \"%2\", non un numero")
                                   : TEXT_("l'attributo %1 vale \"%2\", non un numero positivo"),
                           name, v));
      return false;
    }
    out = n;
    return true;
  }
  bool boolean(std::string_view v, bool& out) {
    if (v == "true") {
      out = true;
    } else if (v == "false") {
      out = false;
    } else {
      fail_here(message_of(TEXT_("l'attributo duplex vale \"%1\", non true o false"), v));
      return false;
    }
    return true;
  }

  // The page size attributes of a volume (required) or a section.
  bool sizes(const xml::attribute* atts, std::size_t n, bool required, page_size& z) {
    static const char* const names[] = {"cols", "rows", "rowgap", "duplex"};
    for (const char* a : names) {
      const std::string_view* v = attribute(atts, n, a);
      if (v == nullptr) {
        if (!required) continue;
        fail_here(message_of(TEXT_("manca l'attributo %1 di <volume>"), a));
        return false;
      }
      long long unused = 0;
      std::string_view w(a);
      bool ok = w == "cols"     ? number(*v, a, false, z.cols)
                : w == "rows"   ? number(*v, a, false, z.rows)
                : w == "rowgap" ? number(*v, a, true, unused)
                                : boolean(*v, z.duplex);
      if (!ok) return false;
    }
    return true;
  }

  void start(std::string_view ns, std::string_view local, const xml::attribute* atts,
             std::size_t n) override {
    if (failed_) return;
    ++depth_;
    if (foreign_ > 0) {
      ++foreign_;
      return;
    }
    bool ours = ns == pef_ns;
    auto unexpected = [&](const char* in, bool after = false) {
      fail_here(message_of(
          after ? TEXT_("elemento %1 fuori posto dopo %2") : TEXT_("elemento %1 fuori posto in %2"),
          shown(local), in));
    };
    switch (at_) {
      case place::outside:
        if (!ours || local != "pef") {
          fail_here(message_of(TEXT_("l'elemento radice è %1, non <pef> (spazio dei nomi %2)"),
                               shown(local), pef_ns));
          return;
        }
        if (const std::string_view* v = attribute(atts, n, "version"); v == nullptr) {
          fail_here(message_of(TEXT_("manca l'attributo version di <pef>")));
        } else if (*v != "2008-1") {
          fail_here(message_of(TEXT_("versione %1 sconosciuta (si legge la 2008-1)"), *v));
        }
        at_ = place::pef;
        break;
      case place::pef:
        if (ours && local == "head" && !head_) {
          head_ = true;
          at_ = place::head;
        } else if (ours && local == "body" && head_ && !body_) {
          body_ = true;
          at_ = place::body;
        } else if (ours && local == "body" && !head_) {
          fail_here(message_of(TEXT_("manca l'elemento <head> prima di <body>")));
        } else {
          unexpected("<pef>");
        }
        break;
      case place::head:
        if (ours && local == "meta") {
          at_ = place::meta;
          meta_ = true;
        } else if (!ours) {
          foreign_ = 1;
        } else {
          unexpected("<head>");
        }
        break;
      case place::meta:
        // Any element of another namespace; dc:format and dc:identifier are
        // looked at.
        foreign_ = 1;
        if (ns == dc_ns && local == "format") collect_ = 'f';
        if (ns == dc_ns && local == "identifier") collect_ = 'i';
        collected_.clear();
        break;
      case place::body:
        if (!ours || local != "volume") return unexpected("<body>");
        if (!sizes(atts, n, true, volume_)) return;
        at_ = place::volume;
        ++s_.volumes;
        sections_ = 0;
        volume_pages_ = 0;
        if (!flush() || !out_.volume(s_.volumes)) stop_reading();
        break;
      case place::volume:
        if (!ours || local != "section") return unexpected("<volume>");
        section_ = volume_;
        if (!sizes(atts, n, false, section_)) return;
        at_ = place::section;
        ++sections_;
        ++s_.sections;
        pages_ = 0;
        if (section_.duplex && volume_pages_ % 2 == 1) {
          // The section starts on the front of the next sheet.
          emit(ff);
          ++volume_pages_;
          ++s_.pages;
          ++s_.blank_pages;
        }
        break;
      case place::section:
        if (!ours || local != "page") return unexpected("<section>");
        at_ = place::page;
        ++pages_;
        page_rows_ = 0;
        break;
      case place::page:
        if (!ours || local != "row") return unexpected("<page>");
        at_ = place::row;
        if (++page_rows_ > section_.rows) {
          fail_here(message_of(TEXT_("la pagina ha più righe delle %1 del suo attributo rows"),
                               section_.rows));
          return;
        }
        row_cells_ = 0;
        break;
      case place::row:
        unexpected("<row>");
        break;
      case place::done:
        unexpected("<pef>", true);
        break;
    }
  }

  void end() override {
    if (failed_) return;
    --depth_;
    if (foreign_ > 0) {
      if (--foreign_ == 0 && collect_ != 0) {
        if (collect_ == 'f') format_ = trimmed(collected_);
        if (collect_ == 'i') identifier_ = !trimmed(collected_).empty();
        collect_ = 0;
      }
      return;
    }
    switch (at_) {
      case place::row:
        emit(cr);
        emit(lf);
        ++s_.rows;
        at_ = place::page;
        break;
      case place::page:
        emit(ff);
        ++s_.pages;
        ++volume_pages_;
        at_ = place::section;
        break;
      case place::section:
        if (pages_ == 0)
          return fail_here(message_of(TEXT_("una sezione senza pagine (<section> vuole <page>)")));
        at_ = place::volume;
        break;
      case place::volume:
        if (sections_ == 0)
          return fail_here(message_of(TEXT_("un volume senza sezioni (<volume> vuole <section>)")));
        at_ = place::body;
        break;
      case place::body:
        if (s_.volumes == 0)
          return fail_here(message_of(TEXT_("manca l'elemento <volume> in <body>")));
        at_ = place::pef;
        break;
      case place::meta:
        if (format_ != "application/x-pef+xml")
          return fail_here(
              format_.empty()
                  ? message_of(TEXT_("manca l'elemento <dc:format> in <meta>"))
                  : message_of(TEXT_("dc:format vale \"%1\", non application/x-pef+xml"), format_));
        if (!identifier_)
          return fail_here(message_of(TEXT_("manca l'elemento <dc:identifier> in <meta>")));
        at_ = place::head;
        break;
      case place::head:
        if (!meta_) return fail_here(message_of(TEXT_("manca l'elemento <meta> in <head>")));
        at_ = place::pef;
        break;
      case place::pef:
        if (!body_) return fail_here(message_of(TEXT_("manca l'elemento <body> in <pef>")));
        at_ = place::done;
        break;
      case place::outside:
      case place::done:
        break;
    }
  }

  static std::string trimmed(const std::string& s) {
    std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
  }

  void text(const char* s, std::size_t len) override {
    if (failed_) return;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    if (foreign_ > 0) {
      if (collect_ != 0 && collected_.size() < 1024)
        collected_.append(s, std::min<std::size_t>(len, 1024 - collected_.size()));
      return;
    }
    if (at_ != place::row) {
      for (std::size_t i = 0; i < len; ++i)
        if (p[i] != ' ' && p[i] != '\t' && p[i] != '\r' && p[i] != '\n')
          return fail_here(message_of(TEXT_("testo fuori da <row>")), static_cast<long long>(i));
      return;
    }
    // Characters handed in one call lie on one line of the document but
    // for the line ends, which are no cells and end the reading.
    constexpr std::size_t room = sizeof buf_ / sizeof buf_[0];
    long long chars = 0;
    for (std::size_t i = 0; i < len;) {
      // A run of cells (U+2800..U+28FF: E2 A0..A3 xx) decoded straight
      // into the symbols' buffer, each told by one test of its first two
      // bytes.
      const std::size_t k = std::min((len - i) / 3, room - used_);
      const unsigned char* q = p + i;
      int* w = buf_ + used_;
      std::size_t j = 0;
      for (; j < k; ++j, q += 3) {
        unsigned lead = static_cast<unsigned>(q[0]) << 8 | q[1];
        if ((lead & 0xfffc) != (braille_lead << 8 | 0xa0)) break;
        w[j] = symbol_cell + static_cast<int>((lead & 0x03) << 6 | (q[2] & 0x3f));
      }
      if (!take(j, chars)) return;
      chars += static_cast<long long>(j);
      i += 3 * j;
      if (used_ == room) {  // the buffer full: on with the run
        if (!flush()) return stop_reading();
        continue;
      }
      if (i == len) break;
      unsigned char b = p[i];
      std::size_t n = b < 0x80 ? 1 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : 4;
      char32_t u = b < 0x80 ? b : b < 0xe0 ? b & 0x1f : b < 0xf0 ? b & 0x0f : b & 0x07;
      for (std::size_t k = 1; k < n && i + k < len; ++k) u = u << 6 | (p[i + k] & 0x3f);
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(u));
      return fail_here(message_of(TEXT_("il carattere %1 in <row> non è una cella braille"), code),
                       chars);
    }
  }

  // j cells of the row put in buf_ after used_ are taken, the chars
  // before them in the text handed in counted by chars: false, with the
  // error told, when they go beyond the row's cols.
  bool take(std::size_t j, long long chars) {
    if (row_cells_ + static_cast<long long>(j) > section_.cols) {
      long long fit = section_.cols - row_cells_;
      used_ += static_cast<std::size_t>(fit);
      s_.cells += fit;
      fail_here(message_of(TEXT_("la riga è più lunga delle %1 celle del suo attributo cols"),
                           section_.cols),
                chars + fit);
      return false;
    }
    used_ += j;
    row_cells_ += static_cast<long long>(j);
    s_.cells += static_cast<long long>(j);
    return true;
  }

 public:
  // Text of braille cells only, each given by its number (0 to 255),
  // as a part read on a thread of its own decoded it: the same as text()
  // of their characters.
  void cells(const unsigned char* c, std::size_t n) {
    if (failed_) return;
    if (foreign_ > 0 || at_ != place::row) {
      std::string u;
      for (std::size_t i = 0; i < n; ++i)
        u.append(reinterpret_cast<const char*>(braille_utf8[c[i]].data()), 3);
      return text(u.data(), u.size());
    }
    constexpr std::size_t room = sizeof buf_ / sizeof buf_[0];
    for (std::size_t i = 0; i < n;) {
      const std::size_t k = std::min(n - i, room - used_);
      int* w = buf_ + used_;
      for (std::size_t j = 0; j < k; ++j) w[j] = symbol_cell + c[i + j];
      if (!take(k, static_cast<long long>(i))) return;
      i += k;
      if (used_ == room && !flush()) return stop_reading();
    }
  }

  // n cells of a row and their bytes in the target (nb of them), made and
  // counted on a part's thread: put as they are when they stand in a row
  // and fit it, else taken back and handed to cells().
  void mapped_cells(const unsigned char* c, std::size_t n, const unsigned char* b, std::size_t nb) {
    if (failed_) return;
    if (mapped_ == nullptr || foreign_ > 0 || at_ != place::row ||
        row_cells_ + static_cast<long long>(n) > section_.cols) {
      if (mapped_ != nullptr) mapped_->uncount(c, n);
      return cells(c, n);
    }
    if (!flush() || !mapped_->put_bytes(b, nb)) return stop_reading();
    row_cells_ += static_cast<long long>(n);
    s_.cells += static_cast<long long>(n);
  }

 private:
  void emit(int s) {
    buf_[used_++] = s;
    if (used_ == sizeof buf_ / sizeof buf_[0] && !flush()) stop_reading();
  }
  bool flush() {
    if (used_ == 0 || stopped_) return !stopped_;
    bool go = out_.put(buf_, used_);
    used_ = 0;
    return go;
  }

  xml::reader* x_ = nullptr;  // the parser reading, when the reader runs one
  pef_symbols& out_;
  mapped_symbols* mapped_;  // reading in parts: where the cells' bytes go
  pef_summary& s_;
  pef_error& e_;
  place at_ = place::outside;
  bool failed_ = false, stopped_ = false;
  bool head_ = false, body_ = false, meta_ = false, identifier_ = false;
  int depth_ = 0, foreign_ = 0;
  char collect_ = 0;
  std::string collected_, format_;
  page_size volume_, section_;
  long long sections_ = 0, pages_ = 0, volume_pages_ = 0, page_rows_ = 0, row_cells_ = 0;
  int buf_[1 << 14];
  std::size_t used_ = 0;
};

}  // namespace

pef_status read_pef(std::string_view name, pef_symbols& out, pef_summary& s, pef_error& e,
                    platform::failure& reason) {
  s = pef_summary{};
  e = pef_error{};
  std::FILE* f = platform::open_read(platform::os_name(name), reason);
  if (f == nullptr) return pef_status::no_file;
  return read_pef(f, out, s, e);
}

pef_status read_pef(std::FILE* f, pef_symbols& out, pef_summary& s, pef_error& e) {
  s = pef_summary{};
  e = pef_error{};
  auto r = std::make_unique<reader>(out, s, e);
  pef_status st = r->run(f);
  std::fclose(f);
  return st;
}

// ---- Reading in parts ------------------------------------------------------------

namespace {

// The events of a part, in order, kept compact for the rules: 'S' a start
// (namespace: 'p' the PEF one, or 'n' and its own; local name; attributes),
// 'E' an end, 'T' text, 'C' text of a row that is all cells (their count
// and a byte each, then the length and bytes of them in the target). Strings are their length (4
// bytes) and bytes.
class part_log : public xml::events {
 public:
  std::vector<char>* log = nullptr;
  const cell_map* map = nullptr;
  long long* seen = nullptr;  // each cell's count, in the part

  void start(std::string_view ns, std::string_view local, const xml::attribute* atts,
             std::size_t n) override {
    in_row_ = ns == pef_ns && local == "row";
    log->push_back('S');
    if (ns == pef_ns) {
      log->push_back('p');
    } else {
      log->push_back('n');
      put(ns);
    }
    put(local);
    put_size(n);
    for (std::size_t i = 0; i < n; ++i) {
      put(atts[i].ns);
      put(atts[i].local);
      put(atts[i].value);
    }
  }
  void end() override {
    in_row_ = false;
    log->push_back('E');
  }
  // Text in a row that is all braille cells goes as 'C', a byte a cell.
  void text(const char* s, std::size_t n) override {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    std::size_t k = 0;
    if (in_row_ && n % 3 == 0) {
      for (; k < n; k += 3)
        if (p[k] != braille_lead || (p[k + 1] & 0xfc) != 0xa0) break;
    }
    if (k != n || n == 0) {
      log->push_back('T');
      put({s, n});
      return;
    }
    // The cells, then their bytes in the target, each cell counted.
    const std::size_t cells = n / 3;
    log->push_back('C');
    put_size(cells);
    std::size_t at = log->size();
    log->resize(at + cells + 4 + 4 * cells + 4);
    auto* w = reinterpret_cast<unsigned char*>(log->data() + at);
    for (std::size_t i = 0; i < n; i += 3) {
      unsigned c = (p[i + 1] & 0x03U) << 6 | (p[i + 2] & 0x3fU);
      *w++ = static_cast<unsigned char>(c);
      ++seen[c];
    }
    unsigned char* size_at = w;
    w += 4;
    unsigned char* const b0 = w;
    for (const unsigned char* c = size_at - cells; c != size_at; ++c) {
      std::memcpy(w, &map->bytes[*c], 4);
      w += map->size[*c];
    }
    auto nb = static_cast<std::uint32_t>(w - b0);
    std::memcpy(size_at, &nb, 4);
    log->resize(static_cast<std::size_t>(reinterpret_cast<char*>(w) - log->data()));
  }

 private:
  void put_size(std::size_t n) {
    auto k = static_cast<std::uint32_t>(n);
    const char* b = reinterpret_cast<const char*>(&k);
    log->insert(log->end(), b, b + sizeof k);
  }
  void put(std::string_view s) {
    put_size(s.size());
    log->insert(log->end(), s.begin(), s.end());
  }
  bool in_row_ = false;  // the element last begun is a row, and holds no other
};

// Hands a part's events to the rules, in order; false when they halt.
bool replay(const std::vector<char>& log, reader& rules, std::vector<xml::attribute>& atts) {
  xml::events& e = rules;
  const char* p = log.data();
  const char* const end = p + log.size();
  auto size = [&p] {
    std::uint32_t n = 0;
    std::memcpy(&n, p, sizeof n);
    p += sizeof n;
    return static_cast<std::size_t>(n);
  };
  auto str = [&p, &size] {
    std::size_t n = size();
    std::string_view v(p, n);
    p += n;
    return v;
  };
  while (p != end) {
    char k = *p++;
    if (k == 'S') {
      std::string_view ns = *p++ == 'p' ? pef_ns : str();
      std::string_view local = str();
      atts.resize(size());
      for (xml::attribute& a : atts) {
        a.ns = str();
        a.local = str();
        a.value = str();
      }
      e.start(ns, local, atts.data(), atts.size());
    } else if (k == 'E') {
      e.end();
    } else if (k == 'C') {
      std::size_t n = size();
      const auto* c = reinterpret_cast<const unsigned char*>(p);
      p += n;
      std::size_t nb = size();
      rules.mapped_cells(c, n, reinterpret_cast<const unsigned char*>(p), nb);
      p += nb;
    } else {
      std::string_view t = str();
      e.text(t.data(), t.size());
    }
    if (rules.halted()) return false;
  }
  return true;
}

// True when b[i] begins what may be the start tag of a row, `<row` or
// `<P:row` and a blank, `/` or `>`, whose `>` is in b[0, n) too.
bool may_be_row_tag(const char* b, std::size_t n, std::size_t i) {
  std::size_t j = i + 1;
  while (j < n && j - i < 64 && std::strchr(" \t\r\n/><", b[j]) == nullptr) ++j;
  if (j == n || b[j] == '<') return false;
  std::string_view name(b + i + 1, j - i - 1);
  if (std::size_t colon = name.find(':'); colon != std::string_view::npos) {
    if (colon == 0 || name[0] == '!' || name[0] == '?') return false;
    name.remove_prefix(colon + 1);
  }
  return name == "row" && std::memchr(b + j, '>', n - j) != nullptr;
}

// The last place in b[1, n) where a row's start tag may stand, or 0.
std::size_t last_row_tag(const char* b, std::size_t n) {
  for (std::size_t i = n; i-- > 1;)
    if (b[i] == '<' && may_be_row_tag(b, n, i)) return i;
  return 0;
}

// A part of the document: its own bytes, then those of the next part's
// start up to its first row's start tag whole.
struct part {
  std::vector<char> bytes;
  std::size_t own = 0;
  bool last = false;
  std::vector<char> log;
  long long seen[256] = {};  // each cell's count in log
  bool ok = false;           // read and proven
};

// Reads the document of f in parts, on threads, handing their events to
// the rules in order. False when a part is out of the ordinary (the rules
// may have been given some of its events).
class split_reading {
 public:
  split_reading(std::FILE* f, const pef_split& o, reader& rules, mapped_symbols& out,
                const cell_map& map)
      : f_(f),
        size_(std::max<std::size_t>(o.part_bytes, 16)),
        largest_(std::max<std::size_t>(16 * size_, std::size_t{1} << 20)),
        threads_(o.threads > 0 ? static_cast<unsigned>(o.threads)
                               : std::clamp(std::thread::hardware_concurrency(), 1u, 12u)),
        rules_(rules),
        out_(out),
        map_(map) {}

  bool run() {
    part first;
    if (!fill(first) || !read_part(first, true) || !replay(first.log, rules_, atts_)) return false;
    out_.count(first.seen);
    if (first.last) return true;
    // Up to one part more than there are threads in flight, each read on the
    // crew's threads while those before it go to the rules; a slot is filled
    // again once its part has gone to them.
    std::vector<part> slots(threads_ + 1);
    side_crew crew(threads_,
                   [this, &slots](std::size_t k) { slots[k].ok = read_part(slots[k], false); });
    std::deque<std::size_t> flight;
    std::size_t next = 0;
    bool ok = true, more = true;
    while (ok) {
      while (more && flight.size() < slots.size()) {
        if (!fill(slots[next])) {
          ok = false;
          break;
        }
        more = !slots[next].last;
        crew.start(next);
        flight.push_back(next);
        next = (next + 1) % slots.size();
      }
      if (!ok || flight.empty()) break;
      const part& oldest = slots[flight.front()];
      crew.wait(flight.front());
      flight.pop_front();
      if (!oldest.ok || !replay(oldest.log, rules_, atts_)) ok = false;
      out_.count(oldest.seen);
    }
    return ok;  // the crew waits for the parts still being read
  }

 private:
  // The next part from the file: the bytes left by the part before, then
  // size_ at a time until a row's start tag stands after the first byte
  // (the last such is where the next part begins) or the file ends. False
  // when the file cannot be read or no row begins in largest_ bytes.
  bool fill(part& p) {
    p.bytes.assign(tail_.begin(), tail_.end());
    p.log.clear();
    std::fill(std::begin(p.seen), std::end(p.seen), 0);
    p.ok = false;
    for (;;) {
      std::size_t had = p.bytes.size();
      p.bytes.resize(had + size_);
      std::size_t got = std::fread(p.bytes.data() + had, 1, size_, f_);
      p.bytes.resize(had + got);
      if (got < size_) {
        if (std::ferror(f_)) return false;
        p.last = true;
        p.own = p.bytes.size();
        tail_.clear();
        return true;
      }
      if (std::size_t at = last_row_tag(p.bytes.data(), p.bytes.size()); at > 0) {
        p.last = false;
        p.own = at;
        tail_.assign(p.bytes.begin() + static_cast<std::ptrdiff_t>(at), p.bytes.end());
        return true;
      }
      if (p.bytes.size() >= largest_) return false;
    }
  }

  // Reads the part p (the first of the document, or one read after the
  // context the first gave): true when it is proven.
  bool read_part(part& p, bool first) {
    part_log rec;
    rec.log = &p.log;
    rec.map = &map_;
    rec.seen = p.seen;
    xml::part_reader r(rec);
    return r.run(p.bytes.data(), p.bytes.size(), p.own, first, p.last, pef_ns, "row", context_);
  }

  std::FILE* f_;
  const std::size_t size_, largest_;
  const unsigned threads_;
  reader& rules_;
  mapped_symbols& out_;
  const cell_map& map_;
  std::vector<char> tail_;
  xml::context context_;  // where every part after the first begins; set by the first
  std::vector<xml::attribute> atts_;
};

}  // namespace

// ---- Reading into another table ---------------------------------------------

namespace {

// The bytes of symbols written to the output unit in runs, through one
// buffer: put a symbol's or a text's bytes, or write into room() and say
// how many were written.
class unit_out {
 public:
  // Room for n bytes (at most the buffer's size) at the buffer's end.
  unsigned char* room(std::size_t n) {
    if (used_ + n > sizeof buf_) flush();
    return buf_ + used_;
  }
  void wrote(std::size_t n) { used_ += n; }
  // The bytes of a symbol: their number, then the bytes.
  void put(const unsigned char* o) {
    std::memcpy(room(3), o + 1, 3);  // one size of copy; o[0] of them count
    used_ += o[0];
  }
  void put(std::string_view s) {
    if (s.size() > sizeof buf_) {
      flush();
      scrifile_run(output_unit, reinterpret_cast<const unsigned char*>(s.data()), s.size());
      written_ += static_cast<long long>(s.size());
      return;
    }
    std::memcpy(room(s.size()), s.data(), s.size());
    used_ += s.size();
  }
  void flush() {
    scrifile_run(output_unit, buf_, used_);
    written_ += static_cast<long long>(used_);
    used_ = 0;
  }
  long long written() const { return written_ + static_cast<long long>(used_); }

 private:
  unsigned char buf_[1 << 16];
  std::size_t used_ = 0;
  long long written_ = 0;
};

class to_table : public mapped_symbols {
 public:
  to_table(const conversion& c, symbol_counts& n) : c_(c), n_(n) {
    for (int x = 0; x < symbols; ++x) {
      refuses_ = refuses_ || c.refuses[x];
      std::memcpy(&bytes_of_[x], c.out[x] + 1, 3);
      size_of_[x] = c.out[x][0];
    }
  }
  bool put(const int* s, std::size_t len) override {
    // Each symbol's bytes as one store of four (size_of_ of them count),
    // into room made once for a block of symbols.
    constexpr std::size_t block = 1 << 14;
    long long* const seen = n_.seen;
    const bool refuses = refuses_;
    for (std::size_t i = 0; i < len;) {
      std::size_t k = std::min(len - i, block);
      unsigned char* const w0 = out_.room(4 * k);
      unsigned char* w = w0;
      for (const int* x = s + i; x != s + i + k; ++x) {
        ++seen[*x];
        if (refuses && c_.refuses[*x]) {
          out_.wrote(static_cast<std::size_t>(w - w0));
          refused_ = *x;
          return false;
        }
        std::memcpy(w, &bytes_of_[*x], 4);
        w += size_of_[*x];
      }
      out_.wrote(static_cast<std::size_t>(w - w0));
      i += k;
    }
    return !unit_at(output_unit).failed;
  }
  // Each volume after the first to its own file, when names are given.
  bool volume(long long k) override {
    if (k == 1 || output_.empty()) return true;
    out_.flush();
    bytes_ += out_.written();
    out_ = unit_out();
    pass_result p;
    if (!close_output(p)) {
      failure_ = p;
      return false;
    }
    if (open_write(output_unit, volume_name(output_, k), kind::block) != io::ok) {
      failure_.status = pass_status::no_output;
      failure_.reason = unit_reason(output_unit);
      return false;
    }
    filereset(output_unit);
    return true;
  }
  bool put_bytes(const unsigned char* b, std::size_t n) override {
    out_.put(std::string_view(reinterpret_cast<const char*>(b), n));
    return !unit_at(output_unit).failed;
  }
  void count(const long long* cells) override {
    for (int c = 0; c < 256; ++c) n_.seen[symbol_cell + c] += cells[c];
  }
  void uncount(const unsigned char* c, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i) --n_.seen[symbol_cell + c[i]];
  }
  cell_map cells() const {
    cell_map m;
    for (int c = 0; c < 256; ++c) {
      m.bytes[c] = bytes_of_[symbol_cell + c];
      m.size[c] = size_of_[symbol_cell + c];
    }
    return m;
  }
  void split_to(std::string_view output) { output_ = std::string(output); }
  const pass_result& failure() const { return failure_; }
  void flush() { out_.flush(); }
  long long written() const { return bytes_ + out_.written(); }
  int refused() const { return refused_; }

 private:
  const conversion& c_;
  symbol_counts& n_;
  bool refuses_ = false;                  // some symbol refuses the file
  std::uint32_t bytes_of_[symbols] = {};  // each symbol's bytes, as c_.out holds them
  unsigned char size_of_[symbols] = {};
  unit_out out_;
  int refused_ = -1;
  std::string output_;   // per volume: the name the volumes' names come from
  long long bytes_ = 0;  // written to the volumes before the current one
  pass_result failure_;  // per volume: a volume that could not be written
};

// Reads a document through only to find whether every symbol goes into the
// target.
class check_only : public pef_symbols {
 public:
  explicit check_only(const conversion& c) : c_(c) {}
  bool put(const int* s, std::size_t n) override {
    for (std::size_t i = 0; i < n; ++i)
      if (c_.refuses[s[i]]) {
        refused_ = s[i];
        return false;
      }
    return true;
  }
  int refused() const { return refused_; }

 private:
  const conversion& c_;
  int refused_ = -1;
};

}  // namespace

std::string volume_name(std::string_view output, long long k) {
  std::size_t base = output.find_last_of("/\\");
  base = base == std::string_view::npos ? 0 : base + 1;
  std::size_t dot = output.rfind('.');
  if (dot == std::string_view::npos || dot <= base) dot = output.size();
  return std::string(output.substr(0, dot)) + "-" + std::to_string(k) +
         std::string(output.substr(dot));
}

pef_result read_pef_file(std::string_view source, std::string_view output, const conversion& c,
                         symbol_counts& n, bool per_volume, const pef_split& split) {
  const std::string os = platform::os_name(source);
  return read_pef_file([&os](platform::failure& why) { return platform::open_read(os, why); },
                       output, c, n, per_volume, split);
}

pef_result read_pef_file(const platform::stream_opener& source, std::string_view output,
                         const conversion& c, symbol_counts& n, bool per_volume,
                         const pef_split& split) {
  n = symbol_counts{};
  pef_result r;
  platform::failure reason;
  // The source is opened first, so that a file that cannot be read leaves
  // no output begun.
  std::FILE* f = source(reason);
  if (f == nullptr) {
    r.pass.status = pass_status::no_source;
    r.pass.reason = reason;
    return r;
  }
  pef_summary sum;
  // Each reading from a stream of its own, the first from f; no_file when
  // the source gives none.
  auto read = [&](pef_symbols& out) {
    std::FILE* g = f != nullptr ? f : source(reason);
    f = nullptr;
    return g == nullptr ? pef_status::no_file : read_pef(g, out, sum, r.error);
  };
  if (per_volume) {
    check_only first(c);
    pef_status st = read(first);
    if (st != pef_status::ok) {
      r.pass.status = st == pef_status::no_file ? pass_status::no_source : pass_status::refused;
      r.pass.reason = reason;
      if (st == pef_status::stopped) r.pass.where = first.refused();
      return r;
    }
  }
  if (!per_volume && split.threads != 1 && xml::part_reader::available() &&
      std::none_of(std::begin(c.refuses), std::end(c.refuses), [](bool b) { return b; })) {
    // In parts on several threads; anything out of the ordinary, and the
    // document is read again from its start, on one, as below.
    if (open_write(output_unit, output, kind::block) != io::ok) {
      std::fclose(f);
      r.pass.status = pass_status::no_output;
      r.pass.reason = unit_reason(output_unit);
      return r;
    }
    filereset(output_unit);
    auto sink = std::make_unique<to_table>(c, n);
    pef_summary parts;
    pef_error broken;
    auto rules = std::make_unique<reader>(*sink, parts, broken, sink.get());
    auto map = std::make_unique<cell_map>(sink->cells());
    bool whole =
        split_reading(f, split, *rules, *sink, *map).run() && rules->finish() == pef_status::ok;
    std::fclose(f);
    f = nullptr;
    if (whole) {
      sink->flush();
      r.pass.bytes = sink->written();
      r.pages = parts.pages;
      r.rows = parts.rows;
      r.volumes = parts.volumes;
      r.split = true;
      (void)close_output(r.pass);
      return r;
    }
    discard_unit(output_unit);
    n = symbol_counts{};
  }
  std::string first_name = per_volume ? volume_name(output, 1) : std::string(output);
  if (open_write(output_unit, first_name, kind::block) != io::ok) {
    if (f != nullptr) std::fclose(f);
    r.pass.status = pass_status::no_output;
    r.pass.reason = unit_reason(output_unit);
    return r;
  }
  filereset(output_unit);
  auto sink = std::make_unique<to_table>(c, n);
  if (per_volume) sink->split_to(output);
  pef_status st = read(*sink);
  if (st == pef_status::stopped && sink->failure().status != pass_status::ok) {
    discard_unit(output_unit);
    r.pass = sink->failure();
    return r;
  }
  if (st == pef_status::no_file) {
    discard_unit(output_unit);
    r.pass.status = pass_status::no_source;
    r.pass.reason = reason;
    return r;
  }
  if (st == pef_status::stopped && sink->refused() < 0) st = pef_status::ok;  // a failed write
  if (st != pef_status::ok) {
    discard_unit(output_unit);
    r.pass.status = pass_status::refused;
    if (st == pef_status::stopped) r.pass.where = sink->refused();
    return r;
  }
  sink->flush();
  r.pass.bytes = sink->written();
  r.pages = sum.pages;
  r.rows = sum.rows;
  r.volumes = sum.volumes;
  (void)close_output(r.pass);
  return r;
}

// ---- Writing -----------------------------------------------------------------

namespace {

// What a symbol of the source is in a PEF document.
enum class pef_part { cell, line_end, page_end, cr, bad };

// Follows the source's symbols as rows and pages, and checks them.
class walker {
 public:
  walker(const conversion& c, const pef_options& o) : c_(c), o_(o) {
    for (int s = 0; s < symbols; ++s) {
      int cell;
      part_[s] = classify(s, cell);
      cell_[s] = cell;
    }
  }

  // Takes one symbol; the cell in cell. False, with the error, when the
  // symbol cannot go into a PEF document.
  bool take(int s, long long where, int& cell, pef_part& part) {
    part = part_[s];
    cell = cell_[s];
    if (pending_cr_ && part != pef_part::line_end)
      return fail(cr_where_,
                  message_of(TEXT_("un ritorno a capo (13) senza a capo dopo: PEF non lo scrive")));
    switch (part) {
      case pef_part::bad:
        if (c_.refuses[s])
          return fail(where, message_of(TEXT_("un simbolo senza cella (--se-manca errore)")));
        return fail(where, message_of(TEXT_("il byte %1 non è una cella né un a capo o un salto "
                                            "pagina"),
                                      s));
      case pef_part::cr:
        pending_cr_ = true;
        cr_where_ = where;
        return true;
      case pef_part::cell:
        if (!open_) start_page();
        ++col_;
        if (col_ > longest_) longest_ = col_;
        if (o_.cols > 0 && col_ > o_.cols)
          return fail(where, message_of(TEXT_("la riga è più lunga di %1 celle"), o_.cols));
        hash(static_cast<unsigned>(cell) + 1);
        return true;
      case pef_part::line_end:
        pending_cr_ = false;
        if (!open_) start_page();
        end_row(where);
        return !failed_;
      case pef_part::page_end:
        if (col_ > 0) end_row(where);
        if (!open_) start_page();
        end_page();
        return !failed_;
    }
    return true;
  }

  // The end of the data; false with the error when a lone CR ends it.
  bool finish(long long where, bool& row_open, bool& page_open) {
    if (pending_cr_)
      return fail(cr_where_,
                  message_of(TEXT_("un ritorno a capo (13) senza a capo dopo: PEF non lo scrive")));
    row_open = col_ > 0;
    if (row_open) end_row(where);
    page_open = open_;
    if (open_) end_page();
    return !failed_;
  }

  // What symbol s is, and its cell.
  pef_part part_of(int s, int& cell) const {
    cell = cell_[s];
    return part_[s];
  }

  long long longest() const { return longest_; }
  long long most_rows() const { return most_rows_; }
  long long pages() const { return pages_; }
  long long rows() const { return all_rows_; }
  std::uint64_t digest() const { return h_; }
  const message& error() const { return failed_text_; }
  long long error_at() const { return failed_at_; }

 private:
  pef_part classify(int s, int& cell) const {
    cell = cell_of_out(c_.out[s]);
    if (cell >= 0) return pef_part::cell;
    if (c_.refuses[s]) return pef_part::bad;
    if (fell(c_.what[s])) {
      cell = 0;  // zero and spazio: the empty cell
      return pef_part::cell;
    }
    switch (s) {
      case blank:
        cell = 0;
        return pef_part::cell;
      case lf:
        return pef_part::line_end;
      case ff:
        return pef_part::page_end;
      case cr:
        return pef_part::cr;
      default:
        return pef_part::bad;
    }
  }
  void hash(std::uint64_t v) {
    h_ ^= v;
    h_ *= 1099511628211ull;
  }
  void start_page() { open_ = true; }
  void end_row(long long where) {
    col_ = 0;
    ++rows_;
    ++all_rows_;
    if (rows_ > most_rows_) most_rows_ = rows_;
    if (o_.rows > 0 && rows_ > o_.rows)
      fail(where, message_of(TEXT_("la pagina ha più di %1 righe"), o_.rows));
    hash(1000);
  }
  void end_page() {
    rows_ = 0;
    open_ = false;
    ++pages_;
    hash(1001);
  }
  bool fail(long long where, message text) {
    if (!failed_) {
      failed_ = true;
      failed_text_ = std::move(text);
      failed_at_ = where;
    }
    return false;
  }

  const conversion& c_;
  const pef_options& o_;
  pef_part part_[symbols];
  int cell_[symbols];
  bool pending_cr_ = false, open_ = false;
  long long cr_where_ = 0, col_ = 0, rows_ = 0, longest_ = 0, most_rows_ = 0, pages_ = 0,
            all_rows_ = 0;
  std::uint64_t h_ = 14695981039346656037ull;
  bool failed_ = false;
  message failed_text_;
  long long failed_at_ = 0;
};

std::string escaped(std::string_view s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    switch (b) {
      case '&':
        r += "&amp;";
        continue;
      case '<':
        r += "&lt;";
        continue;
      case '>':
        r += "&gt;";
        continue;
      case '"':
        r += "&quot;";
        continue;
      default:
        break;
    }
    if (b < 0x20) {
      r += ' ';
      continue;
    }
    if (b < 0x80) {
      r += static_cast<char>(b);
      continue;
    }
    // A well-formed UTF-8 sequence passes; any other byte becomes '?'.
    std::size_t n = (b & 0xe0) == 0xc0 ? 2 : (b & 0xf0) == 0xe0 ? 3 : (b & 0xf8) == 0xf0 ? 4 : 0;
    bool ok = n > 0 && i + n <= s.size();
    for (std::size_t k = 1; ok && k < n; ++k)
      ok = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
    if (!ok) {
      r += '?';
      continue;
    }
    r.append(s.substr(i, n));
    i += n - 1;
  }
  return r;
}

std::string today() {
  std::tm t = platform::local_time(std::time(nullptr));
  char d[48];
  std::snprintf(d, sizeof d, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
  return d;
}

// Reads the source once through the walker; false when it cannot be read.
template <typename F>
bool walk_source(std::string_view source, const conversion& c, F&& f) {
  if (open_read(source_unit, source, kind::block) != io::ok) return false;
  filereset(source_unit);
  source_reader r(source_unit, c.from_unicode);
  for (int s; (s = r.next()) != end_of_data;)
    if (!f(s, r.where())) break;
  (void)close_unit(source_unit);
  return true;
}

// The parts of the document around the cells.
constexpr std::string_view pef_page_start = "        <page>\n", pef_page_end = "        </page>\n",
                           pef_empty_page = "        <page/>\n";
constexpr std::string_view pef_row_start = "          <row>", pef_row_end = "</row>\n",
                           pef_empty_row = "          <row/>\n";
constexpr std::string_view pef_tail = "      </section>\n    </volume>\n  </body>\n</pef>\n";
constexpr std::size_t pef_id_length = 16;

// The identifier's digits for a digest: pef_id_length of them.
std::string pef_id(std::uint64_t digest) {
  char id[32];
  std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(digest));
  return id;
}

// The document up to its first page, with the size of the page given, and
// zeros in the place of the identifier's digits (at id_at).
std::string pef_head(const pef_options& o, long long cols, long long rows, std::size_t& id_at) {
  std::string head =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<pef version=\"2008-1\" xmlns=\"http://www.daisy.org/ns/2008/pef\">\n"
      "  <head>\n"
      "    <meta xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "      <dc:format>application/x-pef+xml</dc:format>\n"
      "      <dc:identifier>tramuta-";
  id_at = head.size();
  head += std::string(pef_id_length, '0') + "</dc:identifier>\n";
  if (!o.title.empty()) head += "      <dc:title>" + escaped(o.title) + "</dc:title>\n";
  head += "      <dc:date>" + escaped(o.date.empty() ? today() : o.date) + "</dc:date>\n";
  if (!o.language.empty()) head += "      <dc:language>" + escaped(o.language) + "</dc:language>\n";
  head += "    </meta>\n  </head>\n  <body>\n    <volume cols=\"" + std::to_string(cols) +
          "\" rows=\"" + std::to_string(rows) + "\" rowgap=\"0\" duplex=\"" +
          (o.duplex ? "true" : "false") + "\">\n      <section>\n";
  return head;
}

// FNV-1a over the symbols as rows and pages, as the walker takes them: a
// cell as itself plus one, the end of a row as 1000, of a page as 1001.
struct pef_digest {
  void add(std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  }
  std::uint64_t h = 14695981039346656037ull;
};
constexpr std::uint64_t digest_row = 1000, digest_page = 1001;

// The number of bytes before the first one below 32 among the n at p (the
// bytes that are no cell in a print file: line and page ends, and the
// others), or n.
std::size_t cells_before_layout(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#ifdef TRAMUTEX_PEF_SSE2
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xe0));
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top), _mm_setzero_si128()));
    if (low != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(low)));
  }
#endif
  while (i < n && p[i] >= 32) ++i;
  return i;
}

// The walker's digest of a print file, a run of bytes at a time (every byte
// a cell or a line or page end; a carriage return counts for nothing).
class print_digest {
 public:
  explicit print_digest(const unsigned char* cell_of) : cell_of_(cell_of) {}
  void add(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
      const std::size_t k = cells_before_layout(p + i, n - i);
      for (std::size_t j = 0; j < k; ++j) d_.add(cell_of_[p[i + j]] + 1u);
      if (k > 0) in_row_ = in_page_ = true;
      i += k;
      if (i == n) break;
      const unsigned char b = p[i++];
      if (b == lf) {
        d_.add(digest_row);
        in_row_ = false;
        in_page_ = true;
      } else if (b == ff) {
        if (in_row_) d_.add(digest_row);
        d_.add(digest_page);
        in_row_ = in_page_ = false;
      }
    }
  }
  // The digest, once every byte has been added.
  std::uint64_t end() {
    if (in_row_) d_.add(digest_row);
    if (in_page_) d_.add(digest_page);
    return d_.h;
  }

 private:
  const unsigned char* cell_of_;
  pef_digest d_;
  bool in_row_ = false, in_page_ = false;
};

// A print file written as PEF in two quick readings: the first only finds
// the longest line and page and that nothing stands in the way, the second
// writes, a run of cells at a time, while a thread of its own makes the
// digest that names the document (a chain of multiplications, which would
// take the writing pass longer than the disk), put into its head at the end. False, having written
// nothing, when the file is not one it takes (a Unicode source, a symbol that refuses the file or
// is neither a cell nor a line or page end, a lone carriage return, a line or page beyond the size
// given, or a source that cannot be opened): the walker then settles it, with its errors.
bool write_pef_quickly(std::string_view source, std::string_view output, const conversion& c,
                       const pef_options& o, symbol_counts& n, pef_result& r) {
  if (c.from_unicode) return false;
  // Every byte from 32 on a cell, and 10, 12, 13 the line and page ends.
  unsigned char cell_of[256] = {};
  {
    const walker w(c, o);
    for (int b = 0; b < 256; ++b) {
      int cell = 0;
      const pef_part part = w.part_of(b, cell);
      if (b >= 32 && part != pef_part::cell) return false;
      if (b == lf && part != pef_part::line_end) return false;
      if (b == ff && part != pef_part::page_end) return false;
      if (b == cr && part != pef_part::cr) return false;
      if (b >= 32) cell_of[b] = static_cast<unsigned char>(cell);
    }
  }
  // The first reading: lines and pages, as the walker counts them.
  long long col = 0, rows = 0, longest = 0, most_rows = 0, pages = 0, all_rows = 0;
  bool open = false, pending_cr = false, fits = true;
  auto end_row = [&] {
    col = 0;
    ++rows;
    ++all_rows;
    most_rows = std::max(most_rows, rows);
    fits = fits && (o.rows <= 0 || rows <= o.rows);
  };
  auto end_page = [&] {
    rows = 0;
    open = false;
    ++pages;
  };
  if (open_read(source_unit, source, kind::block) != io::ok) return false;
  filereset(source_unit);
  {
    source_reader in(source_unit, false);
    const unsigned char* p = nullptr;
    for (std::size_t len; fits && (len = in.next_run(p)) > 0;) {
      for (std::size_t i = 0; fits && i < len;) {
        const std::size_t k = cells_before_layout(p + i, len - i);
        if (k > 0) {
          open = true;
          col += static_cast<long long>(k);
          longest = std::max(longest, col);
          fits = !pending_cr && (o.cols <= 0 || col <= o.cols);
        }
        i += k;
        if (i == len || !fits) break;
        const unsigned char b = p[i++];
        if (b == lf) {
          pending_cr = false;
          open = true;
          end_row();
        } else if (b == ff && !pending_cr) {
          if (col > 0) end_row();
          end_page();
        } else if (b == cr && !pending_cr) {
          pending_cr = true;
        } else {
          fits = false;
        }
      }
    }
  }
  (void)close_unit(source_unit);
  if (!fits || pending_cr) return false;
  if (col > 0) end_row();
  if (open) end_page();
  if (!fits) return false;

  n = symbol_counts{};
  r = pef_result{};
  r.pages = std::max(1LL, pages);
  r.rows = all_rows;
  pass_result& pr = r.pass;
  if (open_read(source_unit, source, kind::block) != io::ok) {
    pr.status = pass_status::no_source;
    pr.reason = unit_reason(source_unit);
    return true;
  }
  filereset(source_unit);
  if (open_write(output_unit, output, kind::block) != io::ok) {
    pr.status = pass_status::no_output;
    pr.reason = unit_reason(output_unit);
    (void)close_unit(source_unit);
    return true;
  }
  filereset(output_unit);
  const long long cols_written = o.cols > 0 ? o.cols : std::max(1LL, longest);
  const long long rows_written = o.rows > 0 ? o.rows : std::max(1LL, most_rows);
  std::size_t id_at = 0;
  const std::string head = pef_head(o, cols_written, rows_written, id_at);

  // The second reading writes.
  std::uint32_t word[256] = {};
  for (int b = 32; b < 256; ++b) std::memcpy(&word[b], braille_utf8[cell_of[b]].data(), 3);
  auto text = [](std::string_view t) {
    return std::pair(reinterpret_cast<const unsigned char*>(t.data()), t.size());
  };
  run_sink out(output_unit);
  auto put = [&](std::string_view t) {
    auto [q, k] = text(t);
    out.put(q, k);
  };
  put(head);
  // The digest, and the count of the bytes, each beside the writing.
  print_digest digest_of(cell_of);
  byte_tally tally;
  side_thread count([&tally](const unsigned char* q, std::size_t k) { tally.add(q, k); });
  side_thread digest([&digest_of](const unsigned char* q, std::size_t k) { digest_of.add(q, k); });
  bool in_page = false, in_row = false;
  long long written_pages = 0;
  {
    source_reader in(source_unit, false);
    const unsigned char* p = nullptr;
    for (std::size_t len; (len = in.next_run(p)) > 0;) {
      count.put(p, len);
      digest.put(p, len);
      for (std::size_t i = 0; i < len;) {
        std::size_t k = cells_before_layout(p + i, len - i);
        if (k > 0) {
          if (!in_page) put(pef_page_start), in_page = true;
          if (!in_row) put(pef_row_start), in_row = true;
        }
        for (std::size_t done = 0; done < k;) {
          const std::size_t m = std::min(k - done, (run_sink::most_room - 1) / 3);
          unsigned char* q = out.room(3 * m + 1);
          const unsigned char* s = p + i + done;
          for (std::size_t j = 0; j < m; ++j) std::memcpy(q + 3 * j, &word[s[j]], 4);
          out.commit(3 * m);
          done += m;
        }
        i += k;
        if (i == len) break;
        const unsigned char b = p[i++];
        if (b == lf) {
          if (!in_page) put(pef_page_start), in_page = true;
          put(in_row ? pef_row_end : pef_empty_row);
          in_row = false;
        } else if (b == ff) {
          if (in_row) put(pef_row_end), in_row = false;
          put(in_page ? pef_page_end : pef_empty_page);
          in_page = false;
          ++written_pages;
        }
      }
      if (out.failed()) break;
    }
  }
  (void)close_unit(source_unit);
  if (in_row) put(pef_row_end);
  if (in_page) put(pef_page_end), ++written_pages;
  if (written_pages == 0) put(pef_empty_page);
  put(pef_tail);
  out.finish();
  digest.finish();
  count.finish();
  tally.add_to(n.seen);
  const std::string id = pef_id(digest_of.end());
  blocks.overwrite(output_unit, static_cast<long long>(id_at),
                   reinterpret_cast<const unsigned char*>(id.data()), id.size());
  pr.bytes = out.committed();
  (void)close_output(pr);
  return true;
}

}  // namespace

pef_result write_pef_file(std::string_view source, std::string_view output, const conversion& c,
                          const pef_options& o, symbol_counts& n) {
  pef_result r;
  if (write_pef_quickly(source, output, c, o, n, r)) return r;
  n = symbol_counts{};
  r = pef_result{};
  // First the whole source is looked at: its size on the page, its digest,
  // and whether it can be written at all.
  walker first(c, o);
  long long end = 0;
  bool ok = true;
  if (!walk_source(source, c, [&](int s, long long where) {
        ++n.seen[s];
        end = where;
        int cell;
        pef_part part;
        ok = first.take(s, where, cell, part);
        return ok;
      })) {
    r.pass.status = pass_status::no_source;
    r.pass.reason = unit_reason(source_unit);
    return r;
  }
  bool row_open = false, page_open = false;
  if (ok) ok = first.finish(end + 1, row_open, page_open);
  if (!ok) {
    r.pass.status = pass_status::refused;
    r.pass.where = first.error_at();
    r.error.text = first.error();
    return r;
  }
  const long long cols = o.cols > 0 ? o.cols : std::max(1LL, first.longest());
  const long long rows = o.rows > 0 ? o.rows : std::max(1LL, first.most_rows());
  r.pages = std::max(1LL, first.pages());
  r.rows = first.rows();

  pass_result& p = r.pass;
  if (open_write(output_unit, output, kind::block) != io::ok) {
    p.status = pass_status::no_output;
    p.reason = unit_reason(output_unit);
    return r;
  }
  filereset(output_unit);
  unit_out out;
  std::size_t id_at = 0;
  std::string head = pef_head(o, cols, rows, id_at);
  head.replace(id_at, pef_id_length, pef_id(first.digest()));
  out.put(head);

  // The second reading writes; the first has checked every symbol.
  bool in_page = false, in_row = false;
  long long pages = 0;
  unsigned char cell_bytes[4] = {3, braille_lead, 0, 0};
  walker second(c, o);
  (void)walk_source(source, c, [&](int s, long long where) {
    int cell;
    pef_part part;
    (void)second.take(s, where, cell, part);
    switch (part) {
      case pef_part::cell:
        if (!in_page) out.put(pef_page_start), in_page = true;
        if (!in_row) out.put(pef_row_start), in_row = true;
        cell_bytes[2] = braille_second(cell);
        cell_bytes[3] = braille_third(cell);
        out.put(cell_bytes);
        break;
      case pef_part::line_end:
        if (!in_page) out.put(pef_page_start), in_page = true;
        out.put(in_row ? pef_row_end : pef_empty_row);
        in_row = false;
        break;
      case pef_part::page_end:
        if (in_row) out.put(pef_row_end), in_row = false;
        out.put(in_page ? pef_page_end : pef_empty_page);
        in_page = false;
        ++pages;
        break;
      case pef_part::cr:
      case pef_part::bad:
        break;
    }
    return !unit_at(output_unit).failed;
  });
  if (in_row) out.put(pef_row_end);
  if (in_page) out.put(pef_page_end), ++pages;
  if (pages == 0) out.put(pef_empty_page);
  out.put(pef_tail);
  out.flush();
  p.bytes = out.written();
  (void)close_output(p);
  return r;
}

}  // namespace tables
