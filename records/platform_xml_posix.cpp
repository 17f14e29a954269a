// SPDX-License-Identifier: LGPL-2.1-or-later
// The XML reader over expat, from the system's packages.
#include <expat.h>
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "records/xml_reader.h"

namespace records::xml {

namespace {

// expat joins an element's namespace URI and local name with this.
constexpr char ns_sep = '|';

void split(const XML_Char* name, std::string_view& ns, std::string_view& local) {
  std::string_view n(name);
  std::size_t bar = n.find(ns_sep);
  if (bar == std::string_view::npos) {
    ns = {};
    local = n;
  } else {
    ns = n.substr(0, bar);
    local = n.substr(bar + 1);
  }
}

}  // namespace

struct reader::host {
  explicit host(events& e) : out(e) {
    p = XML_ParserCreateNS(nullptr, ns_sep);
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &host::on_start, &host::on_end);
    XML_SetCharacterDataHandler(p, &host::on_text);
  }
  ~host() { XML_ParserFree(p); }
  host(const host&) = delete;
  host& operator=(const host&) = delete;

  static void on_start(void* u, const XML_Char* name, const XML_Char** atts) {
    auto* h = static_cast<host*>(u);
    if (h->stopped) return;
    std::string_view ns, local;
    split(name, ns, local);
    h->atts.clear();
    for (int i = 0; atts[i] != nullptr; i += 2) {
      attribute a;
      split(atts[i], a.ns, a.local);
      a.value = atts[i + 1];
      h->atts.push_back(a);
    }
    h->out.start(ns, local, h->atts.data(), h->atts.size());
  }
  static void on_end(void* u, const XML_Char*) {
    auto* h = static_cast<host*>(u);
    if (!h->stopped) h->out.end();
  }
  static void on_text(void* u, const XML_Char* s, int len) {
    auto* h = static_cast<host*>(u);
    if (!h->stopped) h->out.text(s, static_cast<std::size_t>(len));
  }

  events& out;
  XML_Parser p;
  bool stopped = false;
  std::vector<attribute> atts;
};

reader::reader(events& e) : h_(std::make_unique<host>(e)) {}
reader::~reader() = default;

status reader::run(std::FILE* f, error& e) {
  // The file is read straight into expat's own buffer, a large one: fewer
  // calls, and no copy of the bytes.
  constexpr int chunk = 1 << 20;
  for (;;) {
    void* buf = XML_GetBuffer(h_->p, chunk);
    if (buf == nullptr) {
      e.where = where();
      e.reason = XML_ErrorString(XML_GetErrorCode(h_->p));
      return status::malformed;
    }
    std::size_t n = std::fread(buf, 1, chunk, f);
    bool last = n < static_cast<std::size_t>(chunk);
    if (last && std::ferror(f)) return status::unreadable;
    if (XML_ParseBuffer(h_->p, static_cast<int>(n), last) != XML_STATUS_OK) {
      if (h_->stopped) return status::stopped;
      e.where = where();
      e.reason = XML_ErrorString(XML_GetErrorCode(h_->p));
      return status::malformed;
    }
    if (last) return status::ok;
  }
}

void reader::stop() {
  if (h_->stopped) return;
  h_->stopped = true;
  XML_StopParser(h_->p, XML_FALSE);
}

position reader::where() const {
  return {static_cast<long long>(XML_GetCurrentLineNumber(h_->p)),
          static_cast<long long>(XML_GetCurrentColumnNumber(h_->p)) + 1};
}

// ---- A part of a document -----------------------------------------------------

namespace {

// A name of expat's with triplets: namespace, local name and prefix, each
// joined by ns_sep (the prefix only when the name has one).
void split3(const XML_Char* name, std::string_view& ns, std::string_view& local) {
  split(name, ns, local);
  if (std::size_t bar = local.find(ns_sep); bar != std::string_view::npos)
    local = local.substr(0, bar);
}

}  // namespace

struct part_reader::host {
  explicit host(events& e) : out(e) {}

  struct binding {
    std::string prefix, uri;
    std::size_t depth;  // of the element that declares it, from 1
  };

  // The bindings in scope of the elements open to depth d, the innermost of
  // each prefix, in the order of their prefixes.
  std::vector<std::pair<std::string, std::string>> scope(std::size_t d) const {
    std::vector<std::pair<std::string, std::string>> s;
    for (const binding& b : bindings) {
      if (b.depth > d) continue;
      auto at =
          std::find_if(s.begin(), s.end(), [&](const auto& x) { return x.first == b.prefix; });
      if (at == s.end())
        s.emplace_back(b.prefix, b.uri);
      else
        at->second = b.uri;
    }
    std::sort(s.begin(), s.end());
    return s;
  }
  bool same_context() const {
    if (depth != c->open.size()) return false;
    for (std::size_t i = 0; i < depth; ++i)
      if (open[i] != c->open[i]) return false;
    return scope(depth) == c->scope;
  }
  void wrong_here() {
    wrong = true;
    XML_StopParser(p, XML_FALSE);
  }
  // An event at index: false when it is the one after the part's own bytes
  // (then the part is proven or wrong, and the reading stops).
  bool inside(XML_Index at) {
    if (proven || wrong) return false;  // expat may hand out some after a stop
    if (last || at < end) return true;
    wrong_here();
    return false;
  }

  static void on_start(void* u, const XML_Char* name, const XML_Char** atts) {
    auto* h = static_cast<host*>(u);
    if (h->proven || h->wrong) return;
    XML_Index at = XML_GetCurrentByteIndex(h->p);
    std::string_view ns, local;
    split3(name, ns, local);
    bool wanted = ns == h->want_ns && local == h->want_local;
    if (!h->last && at >= h->end) {
      if (at == h->end && wanted && h->first) h->capture();
      if (at == h->end && wanted && h->same_context()) {
        h->proven = true;
        XML_StopParser(h->p, XML_FALSE);
      } else {
        h->wrong_here();
      }
      return;
    }
    if (h->open.size() == h->depth) h->open.emplace_back();
    h->open[h->depth++].assign(name);
    if (h->first)
      h->tags.emplace_back(static_cast<std::size_t>(at),
                           static_cast<std::size_t>(XML_GetCurrentByteCount(h->p)));
    if (at < h->begin) return;  // the prefix's
    h->atts.clear();
    for (int i = 0; atts[i] != nullptr; i += 2) {
      attribute a;
      split3(atts[i], a.ns, a.local);
      a.value = atts[i + 1];
      h->atts.push_back(a);
    }
    h->out.start(ns, local, h->atts.data(), h->atts.size());
  }
  static void on_end(void* u, const XML_Char*) {
    auto* h = static_cast<host*>(u);
    // An empty element's end is placed after it (a count of 0 bytes): it
    // goes with its start.
    if (h->proven || h->wrong) return;
    if (XML_GetCurrentByteCount(h->p) != 0 && !h->inside(XML_GetCurrentByteIndex(h->p))) return;
    --h->depth;
    if (h->first) h->tags.pop_back();
    h->out.end();
  }
  static void on_text(void* u, const XML_Char* s, int len) {
    auto* h = static_cast<host*>(u);
    if (!h->inside(XML_GetCurrentByteIndex(h->p))) return;
    h->out.text(s, static_cast<std::size_t>(len));
  }
  static void on_ns_start(void* u, const XML_Char* prefix, const XML_Char* uri) {
    auto* h = static_cast<host*>(u);
    h->bindings.push_back(
        {prefix != nullptr ? prefix : "", uri != nullptr ? uri : "", h->depth + 1});
  }
  static void on_ns_end(void* u, const XML_Char* prefix) {
    auto* h = static_cast<host*>(u);
    std::string_view name = prefix != nullptr ? prefix : "";
    for (auto b = h->bindings.rbegin(); b != h->bindings.rend(); ++b)
      if (b->prefix == name) {
        h->bindings.erase(std::next(b).base());
        break;
      }
  }
  static void on_doctype(void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<host*>(u)->wrong_here();
  }
  static void on_declaration(void* u, const XML_Char*, const XML_Char* encoding, int) {
    if (encoding != nullptr && strcasecmp(encoding, "UTF-8") != 0)
      static_cast<host*>(u)->wrong_here();
  }

  // The context where the first part ends, at the start of the element
  // after it: the start tags open, the elements, the bindings in scope.
  void capture() {
    c->prefix.clear();
    for (const auto& t : tags) c->prefix.append(bytes + t.first, t.second);
    c->open.assign(open.begin(), open.begin() + static_cast<std::ptrdiff_t>(depth));
    c->scope = scope(depth);
  }

  events& out;
  XML_Parser p = nullptr;
  const char* bytes = nullptr;   // the first part's, whose indexes are the document's
  XML_Index begin = 0, end = 0;  // the part's own bytes, as indexes of what was read
  bool first = false, last = false, proven = false, wrong = false;
  std::string_view want_ns, want_local;
  context* c = nullptr;
  std::vector<std::string> open;  // the elements open, to depth
  std::size_t depth = 0;
  std::vector<std::pair<std::size_t, std::size_t>> tags;  // first part: the start tags open
  std::vector<binding> bindings;
  std::vector<attribute> atts;
};

part_reader::part_reader(events& e) : h_(std::make_unique<host>(e)) {}
part_reader::~part_reader() = default;

bool part_reader::available() { return true; }

bool part_reader::run(const char* bytes, std::size_t size, std::size_t own, bool first, bool last,
                      std::string_view ns, std::string_view local, context& c) {
  host& h = *h_;
  // A part after the first has no declaration: the document's was UTF-8.
  XML_Parser p = XML_ParserCreateNS(first ? nullptr : "UTF-8", ns_sep);
  if (p == nullptr) return false;
  h.p = p;
  XML_SetReturnNSTriplet(p, XML_TRUE);
  XML_SetUserData(p, &h);
  XML_SetElementHandler(p, &host::on_start, &host::on_end);
  XML_SetCharacterDataHandler(p, &host::on_text);
  XML_SetNamespaceDeclHandler(p, &host::on_ns_start, &host::on_ns_end);
  XML_SetStartDoctypeDeclHandler(p, &host::on_doctype);
  XML_SetXmlDeclHandler(p, &host::on_declaration);
  h.bytes = bytes;
  h.first = first;
  h.last = last;
  h.proven = h.wrong = false;
  h.want_ns = ns;
  h.want_local = local;
  h.c = &c;
  h.depth = 0;
  h.tags.clear();
  h.bindings.clear();
  h.begin = first ? 0 : static_cast<XML_Index>(c.prefix.size());
  h.end = h.begin + static_cast<XML_Index>(own);
  // A byte order mark or a zero byte of UTF-16 at the start: no UTF-8.
  bool utf16 = first && size >= 2 &&
               (bytes[0] == '\0' || bytes[1] == '\0' ||
                (static_cast<unsigned char>(bytes[0]) == 0xfe &&
                 static_cast<unsigned char>(bytes[1]) == 0xff) ||
                (static_cast<unsigned char>(bytes[0]) == 0xff &&
                 static_cast<unsigned char>(bytes[1]) == 0xfe));
  bool read = !utf16 && size <= static_cast<std::size_t>(INT_MAX) &&
              c.prefix.size() <= static_cast<std::size_t>(INT_MAX);
  if (read && !first) {
    read = XML_Parse(p, c.prefix.data(), static_cast<int>(c.prefix.size()), XML_FALSE) ==
               XML_STATUS_OK &&
           h.same_context();
  }
  bool ok = false;
  if (read) {
    // Fed 64 KiB at a time: expat copies what it is fed into a buffer of
    // its own, which stays that small.
    constexpr std::size_t piece = 1 << 16;
    bool parsed = true;
    for (std::size_t at = 0; parsed && !h.proven && !h.wrong && (at < size || at == 0);) {
      std::size_t n = std::min(piece, size - at);
      bool end = at + n == size;
      parsed = XML_Parse(p, bytes + at, static_cast<int>(n), last && end ? XML_TRUE : XML_FALSE) ==
               XML_STATUS_OK;
      at += n;
      if (end) break;
    }
    ok = !h.wrong && (last ? parsed : h.proven);
  }
  XML_ParserFree(p);
  h.p = nullptr;
  return ok;
}

}  // namespace records::xml
