// SPDX-License-Identifier: LGPL-2.1-or-later
// The XML reader over XmlLite, the system's own parser (xmllite.dll), fed
// from the file through a sequential stream of our own.
//
// XmlLite places an element at its name and its end at the name after
// "</"; the reader places both at their '<', as expat does. Character data
// is held until the next node, since XmlLite places it at its start, and
// Wine's XmlLite after its end: text on one line before an element or an
// end is placed by counting its characters back from that '<' (exact but
// for what comes before a character reference on that line). Text on
// several lines is placed on its lines, counted back the same way; its
// first line's column is XmlLite's place, or under Wine (which places it
// after its end) where the tag before it ends when that tag has no
// attributes.
#include <initguid.h>
#include <windows.h>
//
#include <objidl.h>
#include <xmllite.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/xml_reader.h"

namespace records::xml {

namespace {

const HRESULT input_end = static_cast<HRESULT>(MX_E_INPUTEND);
constexpr std::wstring_view xmlns_uri = L"http://www.w3.org/2000/xmlns/";

// Longer character data is handed out at once, without waiting for the next
// node, so that what is held stays small.
constexpr UINT held_at_most = 1 << 16;

// The file as the sequential stream XmlLite reads. Lives on the stack of
// run: its count of references is not what frees it.
class file_stream : public ISequentialStream {
 public:
  explicit file_stream(std::FILE* f) : f_(f) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (id == IID_IUnknown || id == IID_ISequentialStream) {
      *out = static_cast<ISequentialStream*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // A read that fills the buffer ends after a byte below 128 when it holds
  // one: the bytes after it are held for the next read, since Wine's
  // XmlLite reads a UTF-8 sequence at the end of a read as another
  // character. (Windows' takes reads of any length alike.)
  HRESULT STDMETHODCALLTYPE Read(void* buf, ULONG n, ULONG* got) override {
    auto* b = static_cast<unsigned char*>(buf);
    std::size_t c = std::min<std::size_t>(carry_.size(), n);
    std::memcpy(b, carry_.data(), c);
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(c));
    std::size_t k = c + std::fread(b + c, 1, n - c, f_);
    if (k < n && std::ferror(f_)) {
      failed_ = true;
      if (got != nullptr) *got = static_cast<ULONG>(k);
      return STG_E_READFAULT;
    }
    if (k == n) {
      std::size_t end = k;
      while (end > 0 && b[end - 1] >= 0x80) --end;
      if (end > 0 && end < k) {
        carry_.insert(carry_.begin(), b + end, b + k);
        k = end;
      }
    }
    if (got != nullptr) *got = static_cast<ULONG>(k);
    return k < n && carry_.empty() ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  bool failed() const { return failed_; }

 private:
  std::FILE* f_;
  bool failed_ = false;
  std::vector<unsigned char> carry_;
};

void to_utf8(const WCHAR* w, UINT n, std::string& out) {
  out.clear();
  if (n == 0) return;
  int k = WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(k));
  WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(n), out.data(), k, nullptr, nullptr);
}

// The characters of UTF-8 bytes: every byte but those that continue one.
long long chars_of(const char* s, std::size_t n) {
  long long c = 0;
  for (std::size_t i = 0; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xc0) != 0x80) ++c;
  return c;
}

struct code_name {
  HRESULT code;
  const char* name;
};

#define XML_CODE(c) \
  { static_cast<HRESULT>(c), #c }
const code_name code_names[] = {
    XML_CODE(MX_E_MX),
    XML_CODE(MX_E_INPUTEND),
    XML_CODE(MX_E_ENCODING),
    XML_CODE(MX_E_ENCODINGSWITCH),
    XML_CODE(MX_E_ENCODINGSIGNATURE),
    XML_CODE(WC_E_WC),
    XML_CODE(WC_E_WHITESPACE),
    XML_CODE(WC_E_SEMICOLON),
    XML_CODE(WC_E_GREATERTHAN),
    XML_CODE(WC_E_QUOTE),
    XML_CODE(WC_E_EQUAL),
    XML_CODE(WC_E_LESSTHAN),
    XML_CODE(WC_E_HEXDIGIT),
    XML_CODE(WC_E_DIGIT),
    XML_CODE(WC_E_LEFTBRACKET),
    XML_CODE(WC_E_LEFTPAREN),
    XML_CODE(WC_E_XMLCHARACTER),
    XML_CODE(WC_E_NAMECHARACTER),
    XML_CODE(WC_E_SYNTAX),
    XML_CODE(WC_E_CDSECT),
    XML_CODE(WC_E_COMMENT),
    XML_CODE(WC_E_CONDSECT),
    XML_CODE(WC_E_DECLATTLIST),
    XML_CODE(WC_E_DECLDOCTYPE),
    XML_CODE(WC_E_DECLELEMENT),
    XML_CODE(WC_E_DECLENTITY),
    XML_CODE(WC_E_DECLNOTATION),
    XML_CODE(WC_E_NDATA),
    XML_CODE(WC_E_PUBLIC),
    XML_CODE(WC_E_SYSTEM),
    XML_CODE(WC_E_NAME),
    XML_CODE(WC_E_ROOTELEMENT),
    XML_CODE(WC_E_ELEMENTMATCH),
    XML_CODE(WC_E_UNIQUEATTRIBUTE),
    XML_CODE(WC_E_TEXTXMLDECL),
    XML_CODE(WC_E_LEADINGXML),
    XML_CODE(WC_E_TEXTDECL),
    XML_CODE(WC_E_XMLDECL),
    XML_CODE(WC_E_ENCNAME),
    XML_CODE(WC_E_PUBLICID),
    XML_CODE(WC_E_PESINTERNALSUBSET),
    XML_CODE(WC_E_PESBETWEENDECLS),
    XML_CODE(WC_E_NORECURSION),
    XML_CODE(WC_E_ENTITYCONTENT),
    XML_CODE(WC_E_UNDECLAREDENTITY),
    XML_CODE(WC_E_PARSEDENTITY),
    XML_CODE(WC_E_NOEXTERNALENTITYREF),
    XML_CODE(WC_E_PI),
    XML_CODE(WC_E_SYSTEMID),
    XML_CODE(WC_E_QUESTIONMARK),
    XML_CODE(WC_E_CDSECTEND),
    XML_CODE(WC_E_MOREDATA),
    XML_CODE(WC_E_DTDPROHIBITED),
    XML_CODE(WC_E_INVALIDXMLSPACE),
    XML_CODE(NC_E_NC),
    XML_CODE(NC_E_QNAMECHARACTER),
    XML_CODE(NC_E_QNAMECOLON),
    XML_CODE(NC_E_NAMECOLON),
    XML_CODE(NC_E_DECLAREDPREFIX),
    XML_CODE(NC_E_UNDECLAREDPREFIX),
    XML_CODE(NC_E_EMPTYURI),
    XML_CODE(NC_E_XMLPREFIXRESERVED),
    XML_CODE(NC_E_XMLNSPREFIXRESERVED),
    XML_CODE(NC_E_XMLURIRESERVED),
    XML_CODE(NC_E_XMLNSURIRESERVED),
    XML_CODE(SC_E_SC),
    XML_CODE(SC_E_MAXELEMENTDEPTH),
    XML_CODE(SC_E_MAXENTITYEXPANSION),
    XML_CODE(XML_E_INVALID_DECIMAL),
    XML_CODE(XML_E_INVALID_HEXIDECIMAL),
    XML_CODE(XML_E_INVALID_UNICODE),
    XML_CODE(XML_E_INVALIDENCODING),
    XML_CODE(E_NOTIMPL),
    XML_CODE(E_OUTOFMEMORY),
};
#undef XML_CODE

// XmlLite's reason: the name of its code, and the code.
std::string reason_of(HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(hr));
  for (const code_name& c : code_names)
    if (c.code == hr) return std::string(c.name) + ", " + code;
  return code;
}

}  // namespace

struct reader::host {
  explicit host(events& e) : out(e) {}
  ~host() {
    if (x != nullptr) x->Release();
  }
  host(const host&) = delete;
  host& operator=(const host&) = delete;

  // XmlLite's place of the current node.
  position placed() const {
    UINT line = 0, column = 0;
    x->GetLineNumber(&line);
    x->GetLinePosition(&column);
    return {static_cast<long long>(line), static_cast<long long>(column)};
  }

  // The character data held, handed out in pieces of one line each; next is
  // the '<' of the node that follows it, or {} when that is not known.
  void hand_out_text(position next) {
    if (!holding) return;
    holding = false;
    const char* s = held.data();
    std::size_t n = held.size();
    std::size_t line_ends = 0;
    for (std::size_t i = 0; i < n; ++i) line_ends += s[i] == '\n';
    position p = held_at;
    if (next.line > 0 && line_ends == 0) {
      // On one line before an element or an end: counted back from its '<'.
      p.column = next.column - chars_of(s, n);
    } else if (next.line > 0 && next.line == held_at.line && next.column == held_at.column) {
      // Placed after the text: its line counted back; its first line's
      // column is where the tag before it ends, when that is known.
      p.line = next.line - static_cast<long long>(line_ends);
      if (held_after.line == p.line) p.column = held_after.column;
    }
    for (std::size_t i = 0; i < n && !stopped;) {
      std::size_t j = i;
      while (j < n && s[j] != '\n') ++j;
      if (j < n) ++j;  // the line end ends its piece
      at = p;
      out.text(s + i, j - i);
      if (s[j - 1] == '\n') {
        ++p.line;
        p.column = 1;
      } else {
        p.column += chars_of(s + i, j - i);
      }
      i = j;
    }
  }

  void start_element() {
    const WCHAR* w = nullptr;
    UINT n = 0;
    position p = placed();
    --p.column;
    x->GetNamespaceUri(&w, &n);
    to_utf8(w, n, ns);
    x->GetLocalName(&w, &n);
    to_utf8(w, n, local);
    bool empty = x->IsEmptyElement() != FALSE;
    std::size_t k = 0;
    for (HRESULT a = x->MoveToFirstAttribute(); a == S_OK; a = x->MoveToNextAttribute()) {
      x->GetNamespaceUri(&w, &n);
      if (std::wstring_view(w, n) == xmlns_uri) continue;
      if (store.size() < 3 * (k + 1)) store.resize(3 * (k + 1));
      to_utf8(w, n, store[3 * k]);
      x->GetLocalName(&w, &n);
      to_utf8(w, n, store[3 * k + 1]);
      x->GetValue(&w, &n);
      to_utf8(w, n, store[3 * k + 2]);
      ++k;
    }
    x->MoveToElement();
    UINT all = 0;
    x->GetAttributeCount(&all);
    x->GetQualifiedName(&w, &n);
    // A tag without attributes ends after its name and '>' (or "/>").
    tag_end = all == 0 ? position{p.line, p.column + n + (empty ? 3 : 2)} : position{};
    atts.resize(k);
    for (std::size_t i = 0; i < k; ++i)
      atts[i] = {store[3 * i], store[3 * i + 1], store[3 * i + 2]};
    at = p;
    out.start(ns, local, atts.data(), k);
    ++depth;
    seen_root = true;
    if (empty && !stopped) {
      at = p;
      out.end();
      --depth;
    }
  }

  events& out;
  IXmlReader* x = nullptr;
  bool stopped = false;
  position at;  // of the event being handed out
  bool holding = false;
  std::string held;
  position held_at;
  position tag_end;     // after the last tag, when known and nothing came since
  position held_after;  // tag_end when the text held began
  long long depth = 0;
  bool seen_root = false;
  std::string ns, local;
  std::vector<std::string> store;
  std::vector<attribute> atts;
};

reader::reader(events& e) : h_(std::make_unique<host>(e)) {}
reader::~reader() = default;

status reader::run(std::FILE* f, error& e) {
  host& h = *h_;
  file_stream in(f);
  // XmlLite lets go of the stream before the stream goes.
  struct let_go {
    host& h;
    ~let_go() {
      if (h.x != nullptr) h.x->SetInput(nullptr);
    }
  } guard{h};
  auto malformed = [&](HRESULT hr, position p) {
    if (in.failed()) return status::unreadable;
    // Before the first node XmlLite places nothing: the document's start.
    if (p.line < 1) p = {1, 1};
    if (p.column < 1) p.column = 1;
    e.where = p;
    e.reason = reason_of(hr);
    h.at = p;
    return status::malformed;
  };
  HRESULT hr = CreateXmlReader(IID_IXmlReader, reinterpret_cast<void**>(&h.x), nullptr);
  if (FAILED(hr)) return malformed(hr, {});
  // A document type's internal entities are read; nothing outside the file
  // is fetched (no resolver is given).
  h.x->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse);
  h.x->SetProperty(XmlReaderProperty_MaxElementDepth, 0);
  hr = h.x->SetInput(&in);
  if (FAILED(hr)) return malformed(hr, {1, 1});
  XmlNodeType type;
  while (!h.stopped) {
    hr = h.x->Read(&type);
    if (FAILED(hr)) {
      position p = h.placed();
      h.hand_out_text({});
      if (h.stopped) break;
      return malformed(hr, p);
    }
    if (hr == S_FALSE) {
      h.hand_out_text({});
      if (h.stopped) break;
      if (in.failed()) return status::unreadable;
      // A document that ends before its root does.
      if (h.depth != 0 || !h.seen_root) return malformed(input_end, h.placed());
      return status::ok;
    }
    switch (type) {
      case XmlNodeType_Element: {
        position p = h.placed();
        h.hand_out_text({p.line, p.column - 1});
        if (!h.stopped) h.start_element();
        break;
      }
      case XmlNodeType_EndElement: {
        position p = h.placed();
        p.column -= 2;
        h.hand_out_text(p);
        if (h.stopped) break;
        const WCHAR* w = nullptr;
        UINT n = 0;
        h.x->GetQualifiedName(&w, &n);
        h.tag_end = {p.line, p.column + n + 3};
        h.at = p;
        h.out.end();
        --h.depth;
        break;
      }
      case XmlNodeType_Text:
      case XmlNodeType_CDATA:
      case XmlNodeType_Whitespace: {
        const WCHAR* w = nullptr;
        UINT n = 0;
        position p = h.placed();
        if (FAILED(hr = h.x->GetValue(&w, &n))) return malformed(hr, p);
        // XmlLite of Wine, at a document's end before its root's, gives
        // empty text again and again.
        if (n == 0) return malformed(input_end, p);
        if (h.holding) {
          // Text after text (CDATA beside text): the first is placed as
          // XmlLite placed it.
          h.hand_out_text({});
          if (h.stopped) break;
        }
        to_utf8(w, n, h.held);
        h.held_at = p;
        h.held_after = h.tag_end;
        h.tag_end = {};
        h.holding = true;
        // Blanks are placed at their start, and long text is not held.
        if (type == XmlNodeType_Whitespace || n > held_at_most) h.hand_out_text({});
        break;
      }
      default:
        // Comments, processing instructions, the declaration, the
        // document type: text before them is placed as XmlLite placed it.
        h.hand_out_text({});
        h.tag_end = {};
        break;
    }
  }
  return status::stopped;
}

void reader::stop() { h_->stopped = true; }

position reader::where() const { return h_->at; }

// XmlLite reads a document from its start only: documents are read whole
// by reader, on one thread.
struct part_reader::host {};

part_reader::part_reader(events&) : h_(std::make_unique<host>()) {}
part_reader::~part_reader() = default;

bool part_reader::available() { return false; }

bool part_reader::run(const char*, std::size_t, std::size_t, bool, bool, std::string_view,
                      std::string_view, context&) {
  return false;
}

}  // namespace records::xml
