// SPDX-License-Identifier: LGPL-2.1-or-later
// Helpers for the record layer's unit tests: a scratch folder that a test
// works in, whole-file reads and writes, and a console fed from or captured
// into a temporary stream.
#ifndef TRAMUTEX_RECORDS_TEST_UTIL_H_
#define TRAMUTEX_RECORDS_TEST_UTIL_H_

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "records/platform.h"
#include "records/units.h"

namespace records::platform {

// A failure as a test shows it: its kind's number, its errno, its words.
inline std::ostream& operator<<(std::ostream& out, const failure& f) {
  return out << "[" << static_cast<int>(f.kind) << " " << f.number << "] " << words(f);
}

}  // namespace records::platform

namespace records::testutil {

namespace fs = std::filesystem;

// A fresh, empty folder under the system's temporary folder, made current
// while the object lives. The former current folder comes back and the
// folder is removed, with every unit closed, at destruction.
class scratch_dir {
 public:
  scratch_dir() : old_(fs::current_path()) {
    std::random_device rd;
    for (;;) {
      path_ = fs::temp_directory_path() / ("tramutex-rt-" + std::to_string(rd()));
      std::error_code ec;
      if (fs::create_directory(path_, ec)) break;
      if (ec) ADD_FAILURE() << "cannot make " << path_ << ": " << ec.message();
      if (ec) break;
    }
    fs::current_path(path_);
  }
  ~scratch_dir() {
    close_all();
    std::error_code ec;
    fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  const fs::path& path() const { return path_; }
  // The full name of a file in the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes a file in the folder and returns its full name.
  std::string put(const std::string& name, std::string_view bytes) const;

 private:
  fs::path old_;
  fs::path path_;
};

// Writes bytes to a file, replacing it.
inline void lay(const fs::path& p, std::string_view bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << "cannot write " << p;
}

// The bytes of a file; "<missing>" when it cannot be read.
inline std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  if (!f) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::string scratch_dir::put(const std::string& name, std::string_view bytes) const {
  std::string p = file(name);
  lay(p, bytes);
  return p;
}

// The names in a folder, sorted by bytes, joined with blanks.
inline std::string entries(const fs::path& folder) {
  std::vector<std::string> v;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  std::string s;
  for (const std::string& n : v) s += (s.empty() ? "" : " ") + n;
  return s;
}

// The descriptors this process has open (on hosts with /dev/fd).
inline std::size_t open_descriptors() {
  std::size_t n = 0;
  std::error_code ec;
  for (fs::directory_iterator it("/dev/fd", ec), end; !ec && it != end; it.increment(ec)) ++n;
  return n;
}

// Connects a console unit to a temporary file while the object lives: unit
// 5 reads the given input, unit 6 (or 0) collects what is written.
class console {
 public:
  explicit console(int u, std::string_view input = {}) : u_(u) {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("tramutex-con-" + std::to_string(rd()));
    f_ = std::fopen(path_.string().c_str(), "w+b");
    if (f_ == nullptr) {
      ADD_FAILURE() << "cannot make " << path_;
      return;
    }
    if (!input.empty()) std::fwrite(input.data(), 1, input.size(), f_);
    std::fflush(f_);
    std::rewind(f_);
    connect_console(u_, f_);
  }
  ~console() {
    connect_console(u_, nullptr);
    if (f_ != nullptr) std::fclose(f_);
    std::error_code ec;
    fs::remove(path_, ec);
  }
  console(const console&) = delete;
  console& operator=(const console&) = delete;

  // What has reached the file so far; bytes still held in the stream's
  // buffer are not seen.
  std::string flushed() const { return slurp(path_); }
  // Everything written to the unit.
  std::string written() {
    if (f_ != nullptr) std::fflush(f_);
    return flushed();
  }

 private:
  int u_;
  fs::path path_;
  std::FILE* f_ = nullptr;
};

// A socket bound to name in the current folder; its descriptor, or -1.
inline int bound_socket(const char* name) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  if (s < 0) return -1;
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, name, sizeof a.sun_path - 1);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

}  // namespace records::testutil

#endif  // TRAMUTEX_RECORDS_TEST_UTIL_H_
