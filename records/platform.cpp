// SPDX-License-Identifier: LGPL-2.1-or-later
// The platform layer's part that is the same on every host.
#include "records/platform.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "records/platform_host.h"
#include "records/temp_list.h"

namespace records::platform {

// Adding and dropping both go through host::full_name, so that unwatch_temp looks for a name in
// the form in which it was put on the list.
bool watch_temp(const std::string& os, bool folder) {
  return temp_list::add(host::full_name(os), folder);
}

void unwatch_temp(const std::string& os) { temp_list::drop(host::full_name(os)); }

std::FILE* open_read(const std::string& os, failure& reason) {
  // An empty name is reported as a missing file without asking the host.
  if (os.empty()) {
    reason = failure_of(ENOENT);
    return nullptr;
  }
  std::FILE* f = host::open_regular(os, reason);
  // A folder is told as a folder, also one that may not be read.
  if (f == nullptr && reason.kind != why::folder && is_folder(os)) reason = failure_of(EISDIR);
  return f;
}

// The number is kept beside the kind, so an error with no kind of its own, such as EIO, becomes
// other and words() can still describe it. Even 0 gives other, which counts as a failure.
failure failure_of(int err) {
  why kind = why::other;
  switch (err) {
    case ENOENT:
      kind = why::missing;
      break;
    case EISDIR:
      kind = why::folder;
      break;
    case EACCES:
    case EPERM:
      kind = why::denied;
      break;
    case ENOSPC:
#ifdef EDQUOT
    // Not every host defines EDQUOT, hence the guard around this label.
    case EDQUOT:
#endif
      kind = why::no_space;
      break;
    default:
      break;
  }
  return {kind, err, 0};
}

// Kinds made by failure_as carry no number, so their text must come from here. For the rest, the
// host's own number, when set, goes before the errno value.
std::string words(const failure& f) {
  switch (f.kind) {
    case why::none:
      return {};
    case why::not_regular:
      return "not a regular file";
    case why::code_page:
      return "unknown code page";
    case why::not_8bit:
      return "not an 8-bit code page";
    default:
      break;
  }
  if (f.host != 0) return host::host_words(f.host);
  return reason_of(f.number);
}

std::string reason_of(int err) { return std::generic_category().message(err); }

// Links are followed: a link to a FIFO is other, and one whose target is gone is none, as is a
// name whose status cannot be read.
entry entry_at(const std::string& os) {
  if (os.empty()) return entry::none;
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(os, ec);
  if (ec || !std::filesystem::exists(st)) return entry::none;
  if (std::filesystem::is_directory(st)) return entry::folder;
  if (!std::filesystem::is_regular_file(st)) return entry::other;
  return entry::file;
}

long long size_at(const std::string& os) {
  std::error_code ec;
  const std::uintmax_t n = std::filesystem::file_size(os, ec);
  return ec ? -1 : static_cast<long long>(n);
}

bool is_folder(const std::string& os) { return entry_at(os) == entry::folder; }

std::string temp_name(const std::string& os, unsigned n) {
  const std::string suffix = ".tmp" + std::to_string(n);
  const std::size_t slash = os.find_last_of("/\\");
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  if (os.size() - base + suffix.size() <= max_name_bytes) return os + suffix;
  // The name is longer than keep here, so os[base + keep], the first byte cut off, exists. While
  // that is a UTF-8 continuation byte the cut moves back: with ".tmp12345" keep starts at 255 - 9
  // = 246, and a two-byte letter at offsets 245 and 246 brings it to 245.
  std::size_t keep = max_name_bytes - suffix.size();
  while (keep > 0 && (static_cast<unsigned char>(os[base + keep]) & 0xc0) == 0x80) --keep;
  return os.substr(0, base + keep) + suffix;
}

namespace host {

// Case, hyphens, underscores and blanks do not count: "iso8859-1" becomes the key ISO88591. The
// result points into a static table, so the caller must not free it; nullptr means the name is not
// in the table.
const code_page* known_code_page(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ')
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const struct {
    const char* key;
    code_page page;
  } known[] = {
      {"ISO88591", {"ISO-8859-1", 28591}},
      {"LATIN1", {"ISO-8859-1", 28591}},
      {"ISO88592", {"ISO-8859-2", 28592}},
      {"LATIN2", {"ISO-8859-2", 28592}},
      {"ISO885915", {"ISO-8859-15", 28605}},
      {"LATIN9", {"ISO-8859-15", 28605}},
      {"CP437", {"CP437", 437}},
      {"IBM437", {"CP437", 437}},
      {"CP850", {"CP850", 850}},
      {"IBM850", {"CP850", 850}},
      {"CP1250", {"CP1250", 1250}},
      {"WINDOWS1250", {"CP1250", 1250}},
      {"CP1252", {"CP1252", 1252}},
      {"WINDOWS1252", {"CP1252", 1252}},
  };
  for (const auto& k : known)
    if (key == k.key) return &k.page;
  return nullptr;
}

}  // namespace host

}  // namespace records::platform
