// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/inputs.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "records/field.h"
#include "records/platform.h"
#include "tables/cells.h"
#include "tables/output_name.h"
#include "tables/public_table.h"
#include "tramuta/i18n.h"
#include "tramuta/table_names.h"

namespace platform = records::platform;
namespace public_table = tables::public_table;
using records::field;
using tables::codes;
using tables::load_result;
using tables::load_status;
using tables::load_table;
using tables::name_output;
using tables::put_utf8;

namespace tramuta {

namespace {

// Both characters divide a name on every platform, so a backslash inside a file name also counts
// as the end of a folder.
bool separator(char c) { return c == '/' || c == '\\'; }

// Data ends just before the first byte of this value: count_data_bytes stops there, and
// find_data_cut looks for what lies beyond.
constexpr int end_marker_byte = 26;

}  // namespace

std::string shown_name(std::string_view name) { return platform::display_name(name); }

// Valid UTF-8 passes unchanged. Otherwise each byte is read as cp1252 and rewritten in UTF-8, so a
// lone byte 0xE9 becomes é. The table is built once, at the first title that needs it.
std::string shown_title(std::string_view title) {
  if (public_table::valid_utf8(title)) return std::string(title);
  static const std::array<std::int32_t, 256> cp1252 = [] {
    std::array<std::int32_t, 256> chars{};
    platform::failure reason;
    if (!platform::decode_code_page("cp1252", chars, reason))
      for (int b = 0; b < 256; ++b) chars[b] = -1;
    return chars;
  }();
  std::string r;
  for (char c : title) {
    unsigned char b = static_cast<unsigned char>(c);
    std::int32_t u = cp1252[b];
    // A negative entry has no character, so the byte's own value serves as the code point. If the
    // code page could not be loaded, all 256 bytes take this way and the title reads as Latin-1.
    put_utf8(r, static_cast<char32_t>(u < 0 ? b : u));
  }
  return r;
}

std::string host_name(std::string_view name) { return platform::os_name(name); }

platform::entry entry_of(std::string_view name) {
  if (name.empty()) return platform::entry::none;
  return platform::entry_at(host_name(name));
}

// Three kinds of failure already tell what stands at the name; for the others the disk is asked
// again. os must already be in the host's form, since it is not converted here.
platform::entry entry_of(const platform::failure& f, const std::string& os) {
  switch (f.kind) {
    case platform::why::missing:
      return platform::entry::none;
    case platform::why::folder:
      return platform::entry::folder;
    case platform::why::not_regular:
      return platform::entry::other;
    default:
      return platform::entry_at(os);
  }
}

std::string why_not(platform::entry e) {
  switch (e) {
    case platform::entry::none:
      return _("file non trovato");
    case platform::entry::folder:
      return _("è una cartella, non un file");
    case platform::entry::other:
      return _("non è un file regolare");
    // A regular file is there and yet could not be read, so it gets the general message below.
    case platform::entry::file:
      break;
  }
  return _("impossibile leggere il file");
}

std::string why_not(const platform::failure& f) {
  switch (f.kind) {
    case platform::why::missing:
      return why_not(platform::entry::none);
    case platform::why::folder:
      return why_not(platform::entry::folder);
    case platform::why::not_regular:
      return why_not(platform::entry::other);
    default:
      return why_not(platform::entry::file);
  }
}

// Returns true only when the table loaded; otherwise one error has already been written to m, and
// the caller need not add its own.
bool load_or_say(messages& m, const std::string& given, codes& kod) {
  const std::string name = find_code_table(given);
  load_result r = load_table(name, kod);
  if (r.status == load_status::ok) return true;
  if (r.status == load_status::irregular) {
    m.error(name, format(_("formato irregolare alla riga %1"), r.line));
    return false;
  }
  // When no usable file was found, the message shows the name as the user wrote it; for other
  // failures it shows the name that find_code_table resolved.
  switch (r.reason.kind) {
    case platform::why::missing:
    case platform::why::folder:
    case platform::why::not_regular:
      m.error(given, why_not(r.reason));
      break;
    default:
      m.error(name, why_not(r.reason));
      break;
  }
  return false;
}

namespace {

// The pattern with {nome} and {est} filled in from the file name base.
std::string apply_pattern(std::string_view pattern, std::string_view base) {
  // The extension starts at the last dot and keeps it: "a.b.bra" gives "a.b" and ".bra". A name
  // whose only dot comes first, such as ".bra", is all stem, and so is one with no dot.
  std::size_t dot = base.rfind('.');
  if (dot == 0 || dot == std::string_view::npos) dot = base.size();
  std::string_view stem = base.substr(0, dot), ext = base.substr(dot);
  std::string r;
  for (std::size_t i = 0; i < pattern.size();) {
    // What is filled in is never scanned again, so a file whose own name contains "{est}" keeps it
    // literally. Near the end of the pattern, compare just sees fewer characters and does not
    // match.
    if (pattern.compare(i, 6, "{nome}") == 0) {
      r += stem;
      i += 6;
    } else if (pattern.compare(i, 5, "{est}") == 0) {
      r += ext;
      i += 5;
    } else {
      r += pattern[i++];
    }
  }
  return r;
}

}  // namespace

// An empty result means the pattern is good. name_conversion does not repeat these checks, so they
// must come before it; {est} may be left out.
std::string pattern_error(std::string_view pattern) {
  if (pattern.find_first_of("/\\") != std::string_view::npos)
    return _("il nome non può avere cartelle (per quelle c'è --cartella)");
  if (pattern.find("{nome}") == std::string_view::npos)
    return _("il nome deve avere {nome}, se no tutti i file avrebbero lo stesso");
  return "";
}

names name_conversion(std::string_view given, std::string_view folder, std::string_view pattern,
                      bool as_given) {
  names r;
  // cut ends just after the last separator: "libri/dante.bra" gives 6, so dir is "libri/" and base
  // "dante.bra". Without a separator it is 0 and dir is empty.
  std::size_t cut = given.size();
  while (cut > 0 && !separator(given[cut - 1])) --cut;
  std::string_view dir = given.substr(0, cut);
  std::string_view base = given.substr(cut);
  // The length is checked in bytes, before the name enters the fixed-width field below; an
  // accented letter in UTF-8 counts as two or more.
  if (base.size() > max_base) {
    r.source = std::string(given);
    r.error = format(_("nome del file troppo lungo (più di %1 caratteri)"), max_base);
    return r;
  }
  field<128> source(base), output;
  std::int32_t len = 0;
  name_output(source, output, len);
  // A name that stands for something is that file, with or without an
  // extension; ".bra" is added only to a name that names nothing.
  if (as_given)
    r.source = std::string(given);
  else
    r.source = std::string(dir) + std::string(source.trimmed());
  std::string out_base(output.head(len));
  // Both branches above keep the folder part at the same length, so cut still marks where the base
  // begins in r.source. With source "libri/dante.bra", the pattern "{nome}-x{est}" gives
  // "dante-x.bra".
  if (!pattern.empty()) out_base = apply_pattern(pattern, std::string_view(r.source).substr(cut));
  if (folder.empty()) {
    r.output = std::string(dir) + out_base;
  } else {
    r.output = std::string(folder);
    if (!separator(r.output.back())) r.output += '/';
    r.output += out_base;
  }
  return r;
}

std::string reason_words(const platform::failure& f) {
  static const struct {
    std::errc code;
    const char* text;
  } known[] = {
      {std::errc::permission_denied, N_("permesso negato")},
      {std::errc::operation_not_permitted, N_("operazione non permessa")},
      {std::errc::no_such_file_or_directory, N_("file o cartella inesistente")},
      {std::errc::is_a_directory, N_("è una cartella")},
      {std::errc::not_a_directory, N_("un componente del nome non è una cartella")},
      {std::errc::no_space_on_device, N_("spazio esaurito sul disco")},
      {std::errc::read_only_file_system, N_("disco di sola lettura")},
      {std::errc::filename_too_long, N_("nome troppo lungo")},
      {std::errc::io_error, N_("errore di lettura o scrittura")},
      {std::errc::broken_pipe, N_("il lettore ha chiuso la pipe")},
  };
  // This kind is settled before the error numbers are looked at. The table is searched only when
  // host is 0, because its codes are errno values; whatever it lacks gets the platform's own
  // words.
  if (f.kind == platform::why::not_regular) return why_not(platform::entry::other);
  if (f.host == 0)
    for (const auto& k : known)
      if (f.number == static_cast<int>(k.code)) return _(k.text);
  return platform::words(f);
}

std::string code_page_words(const platform::failure& f, std::string_view name) {
  return format(f.kind == platform::why::not_8bit ? _("non è una codifica a 8 bit: %1")
                                                  : _("codifica sconosciuta: %1"),
                name);
}

long long file_size(std::string_view name) { return platform::size_at(host_name(name)); }

// The marker and all after it stay out of the counts: "ab", the marker, then "c" counts one a and
// one b. The counts are cleared before opening, so a file that does not open leaves zeros, while a
// read error leaves those gathered so far.
bool count_data_bytes(const std::string& name, std::array<long long, 256>& counts,
                      std::string& reason) {
  counts.fill(0);
  platform::failure why;
  std::FILE* f = platform::open_read(host_name(name), why);
  if (f == nullptr) {
    reason = why.kind == platform::why::missing || why.kind == platform::why::folder ||
                     why.kind == platform::why::not_regular
                 ? why_not(why)
                 : platform::words(why);
    return false;
  }
  std::vector<unsigned char> buf(1 << 16);
  bool ended = false;
  while (!ended) {
    std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
    if (n == 0) break;
    const void* stop = std::memchr(buf.data(), end_marker_byte, n);
    if (stop != nullptr) {
      n = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - buf.data());
      ended = true;
    }
    for (std::size_t i = 0; i < n; ++i) ++counts[buf[i]];
  }
  // Once the marker is found the data is complete, so a read error matters only if the file ran
  // out without one.
  bool ok = ended || !std::ferror(f);
  if (!ok) reason = _("errore di lettura");
  std::fclose(f);
  return ok;
}

// Scans from the offset from and leaves f open, at a new position. cut is filled only if something
// other than zero bytes and further markers follows the first marker; otherwise it keeps its
// defaults and the result is still true.
bool find_data_cut(std::FILE* f, data_cut& cut, std::string& reason, long long from) {
  cut = data_cut{};
  if (!platform::seek(f, from)) {
    reason = _("errore di lettura");
    return false;
  }
  std::vector<unsigned char> buf(1 << 16);
  long long offset = from, marker = 0;
  bool left_out = false;
  for (std::size_t n; !left_out && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;) {
    std::size_t i = 0;
    if (marker == 0) {
      const void* stop = std::memchr(buf.data(), end_marker_byte, n);
      if (stop != nullptr) {
        i = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - buf.data());
        // Positions count from 1, so that 0 can mean that no marker has been seen yet.
        marker = offset + static_cast<long long>(i) + 1;
      } else {
        i = n;
      }
    }
    // Starts at the marker itself, which the test passes over, and goes on from the start of each
    // later block. A block without a marker has i at n, so nothing in it is examined.
    for (; i < n && !left_out; ++i) left_out = buf[i] != 0 && buf[i] != end_marker_byte;
    offset += static_cast<long long>(n);
  }
  if (std::ferror(f)) {
    reason = _("errore di lettura");
    return false;
  }
  if (left_out) {
    cut.at = marker;
    // The rest includes the marker: for "ab", the marker, a zero byte and "c", the size is 5 and
    // the marker is at 3, so rest is 3.
    cut.rest = platform::size_of(f) - marker + 1;
  }
  return true;
}

// On success name holds the temporary file's path and the caller must remove it; on failure the
// file is already gone. reason must come in empty, because a failed write is recognised below by
// finding it so.
bool spool_input(std::istream& in, std::string& name, std::string& reason) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
  if (ec) {
    reason = _("nessuna cartella temporanea");
    return false;
  }
  // Readable by this user only: standard input may hold what others must not
  // read while the run goes on.
  platform::failure why;
  std::FILE* f =
      platform::open_temp((dir / "tramuta-ingresso").string(), name, why, /*private_file=*/true);
  if (f == nullptr) {
    reason = reason_words(why);
    return false;
  }
  platform::binary_stream(stdin);
  std::vector<char> buf(1 << 16);
  bool ok = true;
  while (ok && in) {
    in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
    // The last, short block makes the stream fail, yet its bytes are here and must be written
    // before the loop ends.
    std::size_t n = static_cast<std::size_t>(in.gcount());
    if (n > 0 && std::fwrite(buf.data(), 1, n, f) != n) ok = false;
  }
  if (in.bad()) {
    ok = false;
    reason = _("errore di lettura dello standard input");
  }
  // Buffered bytes may reach the disk only at closing, so a full disk can first show here. The
  // close comes first in the condition so that it happens even after an earlier error.
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    reason = _("errore di scrittura del file temporaneo");
  }
  if (!ok) {
    if (reason.empty()) reason = _("errore di scrittura del file temporaneo");
    platform::remove_file(name);
  }
  return ok;
}

input_file::input_file(messages& m, const std::string& name) : path_(name) {
  if (name == stdio_name) {
    std::string reason;
    // temporary_ is set only if the copy succeeded, so the destructor never tries to remove a file
    // that was not made.
    temporary_ = ok_ = spool_input(m.in(), path_, reason);
    if (!ok_) {
      m.error(name, format(_("impossibile leggere lo standard input (%1)"), reason));
      return;
    }
  }
  os_ = host_name(path_);
  f_ = platform::open_read(os_, why_);
  if (after_opening != nullptr) after_opening(name);
  if (temporary_ || f_ != nullptr) {
    ok_ = true;
    return;
  }
  const platform::entry e = entry_of(why_, os_);
  // A regular file that did not open still counts as ok, with no message here: stream() later
  // returns null and hands over why_, so the user of the stream reports the exact reason.
  ok_ = e == platform::entry::file;
  if (!ok_) m.error(name, why_not(e));
}

input_file::~input_file() {
  // Closed before removal, since some systems refuse to delete an open file.
  if (f_ != nullptr) std::fclose(f_);
  if (temporary_) platform::remove_file(path_);
}

// The caller owns the returned stream and must close it; f stays open for further calls. If
// rewinding fails, the new stream is closed here and the reason is an I/O error.
std::FILE* stream_from_start(std::FILE* f, platform::failure& reason) {
  std::FILE* g = platform::read_again(f, reason);
  if (g != nullptr && std::fseek(g, 0, SEEK_SET) != 0) {
    reason = platform::failure_of(EIO);
    std::fclose(g);
    g = nullptr;
  }
  return g;
}

std::FILE* input_file::stream(platform::failure& reason) const {
  if (f_ == nullptr) {
    reason = why_;
    return nullptr;
  }
  return stream_from_start(f_, reason);
}

// With own set, the file is opened afresh by name at each call; otherwise the stream comes from
// the file that in already holds open.
std::FILE* source_file::stream(platform::failure& reason) const {
  return own != nullptr ? platform::open_read(host_name(*own), reason) : in.stream(reason);
}

std::string source_file::os() const { return own != nullptr ? host_name(*own) : in.os(); }

// Returns -1 when no stream can be had, so that it is not mistaken for an empty file.
long long source_file::size() const {
  std::FILE* f = stream();
  if (f == nullptr) return -1;
  const long long n = platform::size_of(f);
  std::fclose(f);
  return n;
}

// name goes to the platform as it is, without host_name. On false, part of the file may already
// have been written to out.
bool copy_to(const std::string& name, std::ostream& out) {
  platform::failure reason;
  std::FILE* f = platform::open_read(name, reason);
  if (f == nullptr) return false;
  std::vector<char> buf(1 << 16);
  for (std::size_t n; out && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0;)
    out.write(buf.data(), static_cast<std::streamsize>(n));
  // The flush brings out write errors still held in the buffer, which would otherwise pass for
  // success.
  bool ok = !std::ferror(f) && static_cast<bool>(out.flush());
  std::fclose(f);
  return ok;
}

}  // namespace tramuta
