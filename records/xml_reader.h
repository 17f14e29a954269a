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

}  // namespace records::xml

#endif  // TRAMUTEX_RECORDS_XML_READER_H_
