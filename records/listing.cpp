// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/listing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <vector>

#include "records/platform.h"

namespace records {

namespace fs = std::filesystem;

namespace {

// Builds a folder's listing of code tables as text and saves it. The folder is read into entries,
// which are sorted and then formatted between the header and the totals. Saving builds the whole
// text first, writes it to a temporary file and puts that in place of the target only when each
// earlier step succeeded.
struct entry {
  std::string name;
  std::uintmax_t size;
  std::time_t mtime;
};

// Lower-cased bytes decide first, then the shorter name, then the raw bytes: "A.cod" and "a.cod"
// tie until the last test, where 'A' (65) goes before 'a' (97). Without that test their order
// would be left open.
bool before(const entry& a, const entry& b) {
  std::size_t n = std::min(a.name.size(), b.name.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(platform::ascii_lower(a.name[i]));
    unsigned char y = static_cast<unsigned char>(platform::ascii_lower(b.name[i]));
    if (x != y) return x < y;
  }
  if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
  return a.name < b.name;
}

bool code_table_name(const std::string& n) {
  // On a shorter name size() - 4 would wrap round and substr would throw.
  if (n.size() < 4) return false;
  std::string e = n.substr(n.size() - 4);
  for (char& c : e) c = platform::ascii_lower(c);
  return e == ".cod";
}

// The file clock's own conversion, not a difference of two now() readings,
// which would shift a time by the moment between them (08:05:00 showing as
// 08:04).
std::time_t to_time_t(fs::file_time_type t) {
  auto s = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(t));
  return std::chrono::system_clock::to_time_t(s);
}

}  // namespace

std::string listing_text(const std::string& folder) {
  std::vector<entry> files;
  std::error_code ec;
  // The error-code forms do not throw on a file system error: a folder that cannot be opened gives
  // no entries, and a failed step ends the loop with those already found.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    if (!it->is_regular_file(e2)) continue;
    std::string n = it->path().filename().string();
    if (!code_table_name(n)) continue;
    std::uintmax_t size = it->file_size(e2);
    // On failure file_size returns the largest value, which would spoil the total.
    if (e2) size = 0;
    fs::file_time_type t = it->last_write_time(e2);
    files.push_back({n, size, e2 ? std::time_t(0) : to_time_t(t)});
  }
  std::sort(files.begin(), files.end(), before);

  std::string out;
  const char* eol = "\r\n";
  out += std::string(" Volume in drive has no label.") + eol;
  out += std::string(" Volume Serial Number is 0000-0000") + eol;
  out += eol;
  out += " Directory of " + folder + eol;
  out += eol;
  std::uintmax_t total = 0;
  for (const entry& f : files) {
    std::tm tm = platform::local_time(f.mtime);
    char head[64];
    // 17 columns of date and time, the size ending in column 35, a blank.
    std::snprintf(head, sizeof head, "%02d/%02d/%04d  %02d:%02d%18ju ", tm.tm_mday, tm.tm_mon + 1,
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, f.size);
    // The name is joined outside the buffer, so its length cannot cut it. Before it stand 17
    // columns of date and time, 18 of size and a blank, which puts it in column 37.
    out += head + f.name + eol;
    total += f.size;
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, "%16zu File(s) %14ju bytes", files.size(), total);
  out += tail + std::string(eol);
  return out;
}

bool write_listing(std::string_view name, std::string* made) {
  std::error_code ec;
  std::string folder = fs::current_path(ec).string();
  std::string text = listing_text(ec ? std::string(".") : folder);
  std::string os = platform::os_name(name);
  std::string temp;
  platform::failure reason;
  bool ok = false;
  if (std::FILE* f = platform::open_temp(os, temp, reason)) {
    ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The call stands before && ok so that it runs even after a failed write; likewise fclose
    // below, which must release the file in any case.
    ok = platform::sync(f, reason) && ok;
    ok = std::fclose(f) == 0 && ok;
    // Only a complete, closed file may take the name; on any failure the temporary one is removed.
    if (ok) ok = platform::replace(temp, os, reason);
    if (!ok) platform::remove_file(temp);
  }
  // Also reached when no temporary file could be opened; the text is not needed here any more, so
  // it is moved.
  if (!ok && made != nullptr) *made = std::move(text);
  return ok;
}

}  // namespace records
