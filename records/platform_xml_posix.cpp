// SPDX-License-Identifier: LGPL-2.1-or-later
// The XML reader over expat, from the system's packages.
#include <expat.h>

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

}  // namespace records::xml
