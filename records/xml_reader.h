// SPDX-License-Identifier: LGPL-2.1-or-later
// A streaming XML reader over the host's own parser: expat on POSIX
// (platform_xml_posix.cpp), XmlLite on Windows (platform_xml_win.cpp). It
// hands out elements with their namespace, and character data, as events;
// no document is ever held whole. Namespaces, comments, CDATA, character
// references and the encoding declaration are read by the host's parser.
#ifndef TRAMUTEX_RECORDS_XML_READER_H_
#define TRAMUTEX_RECORDS_XML_READER_H_

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace records::xml {

// A place in the document: line and column from 1, the column counted in
// characters.
struct position {
  long long line = 0;
  long long column = 0;
};

// An attribute of an element: its namespace (empty for an attribute without
// a prefix), local name and value (UTF-8). Namespace declarations (xmlns)
// are no attributes here.
struct attribute {
  std::string_view ns;
  std::string_view local;
  std::string_view value;
};

// Receives what the reader reads. Every view is valid only during the call.
class events {
 public:
  virtual ~events() = default;
  // An element begins: its namespace URI (empty when it has none), its
  // local name, and its n attributes.
  virtual void start(std::string_view ns, std::string_view local, const attribute* atts,
                     std::size_t n) = 0;
  // The element last begun and not ended ends; also after an empty
  // element's start.
  virtual void end() = 0;
  // Character data in UTF-8, in pieces of any size. The characters of one
  // call lie on one line of the document, but for a line end (10) that ends
  // the call; the reader's where() is that of the first one.
  virtual void text(const char* s, std::size_t n) = 0;
};

// How reading a document ended.
enum class status {
  ok,         // read to its end, well formed
  stopped,    // a handler called stop()
  malformed,  // not well-formed XML: error tells where and why
  unreadable  // the file could not be read to its end
};

// Where and why a document is not well formed.
struct error {
  position where;
  std::string reason;  // the host parser's own words, or its code
};

class reader {
 public:
  explicit reader(events& e);
  ~reader();
  reader(const reader&) = delete;
  reader& operator=(const reader&) = delete;

  // Reads the document from f (from where it stands) to its end, handing
  // events out as it goes; memory stays the same whatever its size.
  // malformed: e is set. Once per reader.
  status run(std::FILE* f, error& e);

  // Called from a handler: no further event is handed out, and run returns
  // stopped.
  void stop();

  // During a handler, where the event stands in the document: an element's
  // start or end at its '<', character data at its first character. After
  // run, where the reading ended.
  position where() const;

 private:
  struct host;
  std::unique_ptr<host> h_;
};

// Where a part of a document begins: the elements open there and the
// namespaces in scope, as a part_reader needs them to read on from there.
struct context {
  std::string prefix;             // the start tags of the open elements, as the document has them
  std::vector<std::string> open;  // each open element's namespace, local name and prefix
  std::vector<std::pair<std::string, std::string>> scope;  // prefix and URI of each binding
};

// Reads one part of a document, on its own, so that several parts may be
// read at once on threads of their own, each with a part_reader. A part
// after the first is read as if the elements of a context were open; that
// guess holds when the part before it, read on past its own bytes, meets a
// start of the same element exactly where the part begins, with the same
// context. Only for UTF-8 documents without a document type. On Windows
// there is none (available() is false) and documents are read by reader.
class part_reader {
 public:
  explicit part_reader(events& e);
  ~part_reader();
  part_reader(const part_reader&) = delete;
  part_reader& operator=(const part_reader&) = delete;

  static bool available();

  // Reads the part in bytes[0, own), handing out the events that stand
  // there, then reads on in bytes[own, size) up to the next event, which
  // must be the start of an element of namespace ns and local name local
  // at own, in the context c. first: the part begins the document, and c
  // is taken there (the element itself not in it); else the part is read
  // after c's prefix. last: the part ends
  // the document (own == size). False when the part or what follows it is
  // not so: not well formed, another event, another context, a document
  // type, an encoding other than UTF-8; what was handed out is then to be
  // dropped.
  bool run(const char* bytes, std::size_t size, std::size_t own, bool first, bool last,
           std::string_view ns, std::string_view local, context& c);

 private:
  struct host;
  std::unique_ptr<host> h_;
};

}  // namespace records::xml

#endif  // TRAMUTEX_RECORDS_XML_READER_H_
