// SPDX-License-Identifier: LGPL-2.1-or-later
// Program names as POSIX names: the folder separator, and the case-blind
// match of each component against its folder's entries, with the memo that
// reads each folder once for a batch.
#include <dirent.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <unordered_map>

#include "records/platform.h"
#include "records/platform_host.h"
#include "records/platform_posix.h"

namespace records::platform {

namespace {

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

std::string folded(std::string_view s) {
  std::string f(s);
  for (char& c : f) c = ascii_lower(c);
  return f;
}

// A folder's entries by their folded names, the smallest by bytes of each.
using folder_entries = std::unordered_map<std::string, std::string>;

void keep_entry(folder_entries& entries, const std::string& name) {
  auto [it, fresh] = entries.emplace(folded(name), name);
  if (!fresh && name < it->second) it->second = name;
}

// The folders read while a folder_memo lives, by the name os_name gives
// them (empty, or ending in '/').
struct memo_state {
  std::mutex mu;
  int holders = 0;
  std::unordered_map<std::string, folder_entries> folders;
};

memo_state& memo() {
  static memo_state m;
  return m;
}

// The folder part of a host name as os_name builds it: up to its last '/'.
std::string folder_of(const std::string& os) {
  std::size_t slash = os.rfind('/');
  return slash == std::string::npos ? std::string() : os.substr(0, slash + 1);
}

// The entry of folder dir that matches comp without regard to case; the
// smallest by bytes when several do, so the choice does not depend on the
// order in which the folder lists them. Empty when none matches.
std::string match_entry(const std::string& dir, const std::string& comp) {
  memo_state& m = memo();
  std::unique_lock<std::mutex> lock(m.mu);
  const bool kept = m.holders > 0;
  if (kept) {
    auto it = m.folders.find(dir);
    if (it != m.folders.end()) {
      auto e = it->second.find(folded(comp));
      return e == it->second.end() ? std::string() : e->second;
    }
  } else {
    lock.unlock();
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  folder_entries entries;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (same_but_case(n, comp) && (best.empty() || n < best)) best = n;
    if (kept && n != "." && n != "..") keep_entry(entries, std::string(n));
  }
  closedir(d);
  if (kept) m.folders[dir] = std::move(entries);
  return best;
}

}  // namespace

namespace host {

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

void entry_added(const std::string& os) {
  memo_state& m = memo();
  std::lock_guard<std::mutex> lock(m.mu);
  auto it = m.folders.find(folder_of(os));
  if (it != m.folders.end()) keep_entry(it->second, os.substr(folder_of(os).size()));
}

void entry_removed(const std::string& os) {
  memo_state& m = memo();
  std::lock_guard<std::mutex> lock(m.mu);
  m.folders.erase(folder_of(os));  // read again when next needed
}

}  // namespace host

std::string os_name(std::string_view name) {
  std::string p(name);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || host::exists(p)) return p;

  std::string out;
  std::size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= p.size()) {
    std::size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    std::string tail = j < p.size() ? "/" : "";
    if (!comp.empty() && comp != "." && comp != ".." && !host::exists(out + comp)) {
      std::string m = match_entry(out, comp);
      if (m.empty()) return out + p.substr(i);
      comp = m;
    }
    out += comp + tail;
    i = j + 1;
  }
  return out;
}

folder_memo::folder_memo() {
  memo_state& m = memo();
  std::lock_guard<std::mutex> lock(m.mu);
  ++m.holders;
}

folder_memo::~folder_memo() {
  memo_state& m = memo();
  std::lock_guard<std::mutex> lock(m.mu);
  if (--m.holders == 0) m.folders.clear();
}

}  // namespace records::platform
