// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tables/importer.h"

#include "records/platform.h"
#include "tables/brltty.h"
#include "tables/louis.h"

namespace platform = records::platform;

namespace tables::importer {

namespace {

// Reads one or more public braille tables, merges their characters and puts each cell on the byte
// its character has in a code page. run does the work: format_of picks the reader for each table,
// the merged characters are encoded in one call, and each then gets its byte, a reason in left or
// an entry in clashes. The extension test ignores ASCII case in the path, so the tail passed to it
// must be lower case.
bool ends_with(const std::string& s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (platform::ascii_lower(s[s.size() - tail.size() + i]) != tail[i]) return false;
  return true;
}

}  // namespace

std::string without_extension(const std::string& name) {
  std::string b = public_table::base_name(name);
  std::size_t dot = b.rfind('.');
  // A dot in first place is part of the name: ".ttb" stays whole, while "a.b.ttb" gives "a.b".
  return dot == std::string::npos || dot == 0 ? b : b.substr(0, dot);
}

format format_of(const std::string& path) {
  return ends_with(path, ".ttb") || ends_with(path, ".tti") ? format::brltty : format::louis;
}

const char* why_text(left_why w) {
  switch (w) {
    case left_why::not_in_code_page:
      return TEXT_("non stanno nella codifica");
    case left_why::no_dots:
      return TEXT_("hanno la cella senza punti");
    case left_why::control:
      return TEXT_("cadono sui byte da 0 a 32, che passano invariati");
    case left_why::c1_alias:
      return TEXT_("sono codici di controllo C1 con la sola cella di un alias");
    case left_why::virtual_dots:
      return TEXT_("hanno punti virtuali di liblouis");
    case left_why::shadowed:
      return TEXT_("cadono su un byte già preso da un altro carattere con la stessa cella");
  }
  return "";
}

result run(const options& o, const public_table::sink& s) {
  result r;
  std::array<std::int32_t, 256> decoded{};
  // Checked before any table is opened, so an unknown code page returns with read still false.
  r.code_page = platform::decode_code_page(o.codifica, decoded, r.reason);
  if (!r.code_page) return r;

  public_table::char_table all;
  r.read = true;
  for (std::size_t i = 0; i < o.tables.size(); ++i) {
    public_table::char_table t;
    const platform::stream_opener top =
        i < o.streams.size() ? o.streams[i] : platform::stream_opener{};
    bool ok;
    if (format_of(o.tables[i]) == format::brltty) {
      brltty::options bo;
      bo.bytes = decoded;
      bo.have_bytes = true;
      ok = brltty::read(o.tables[i], bo, t, s, top);
    } else {
      louis::options lo;
      lo.folders = louis::search_folders(o.louis_folders);
      ok = louis::read(o.tables[i], lo, t, s, top);
    }
    // One table that fails makes read false for good, but the loop goes on, so the findings of the
    // later tables still reach s.
    r.read = r.read && ok;
    r.errors += t.errors;
    if (i == 0) r.title = t.title.empty() ? without_extension(o.tables[i]) : t.title;
    // emplace does nothing for a character already present, which is how the first table wins.
    for (const auto& [c, e] : t.chars) all.chars.emplace(c, e);
    for (const auto& [k, n] : t.skipped) r.skipped[k] += n;
  }
  if (!r.read) return r;

  std::vector<char32_t> chars;
  chars.reserve(all.chars.size());
  // The map gives the characters in code point order; bytes[i] answers chars[i], and left and
  // clashes follow that order too.
  for (const auto& kv : all.chars) chars.push_back(kv.first);
  std::vector<int> bytes;
  if (!platform::encode_code_page(o.codifica, chars, bytes, r.reason)) {
    r.code_page = false;
    return r;
  }
  // Which character holds each byte so far.
  std::array<std::int64_t, 256> holder;
  holder.fill(-1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    const public_table::entry& e = all.chars[c];
    int b = bytes[i];
    // The first reason that applies is the one reported: a space without dots counts as control,
    // not no_dots. A character left out here does not hold its byte, so a later one may take it.
    if (b < 0) {
      r.left.push_back({c, left_why::not_in_code_page});
    } else if (b <= 32) {
      r.left.push_back({c, left_why::control});
    } else if ((e.dots & ~public_table::real_dots) != 0) {
      r.left.push_back({c, left_why::virtual_dots});
    } else if (e.dots == 0) {
      r.left.push_back({c, left_why::no_dots});
    } else if (c >= 0x80 && c <= 0x9f && e.via_alias) {
      r.left.push_back({c, left_why::c1_alias});
    } else if (holder[b] >= 0) {
      // holder keeps an index into chars. The character with the lower code point came first and
      // keeps the byte; different cells are an error, equal ones lose nothing but the second
      // character.
      char32_t other = chars[static_cast<std::size_t>(holder[b])];
      public_table::cell od = all.chars[other].dots;
      if (od != e.dots) {
        r.clashes.push_back({b, other, c, od, e.dots});
        ++r.errors;
      } else {
        r.left.push_back({c, left_why::shadowed});
      }
    } else {
      holder[b] = static_cast<std::int64_t>(i);
      r.kod[b] = dots_of_cell(e.dots);
      ++r.with_cell;
    }
  }
  return r;
}

}  // namespace tables::importer
