// The platform layer on POSIX hosts.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "records/listing.h"
#include "records/platform.h"

namespace platform {

std::string reason_of(int err) { return std::generic_category().message(err); }

namespace {

bool is_folder(const std::string& os) {
  std::error_code ec;
  return std::filesystem::is_directory(os, ec);
}

std::string temp_name(const std::string& os, unsigned n) { return os + ".tmp" + std::to_string(n); }

}  // namespace

std::FILE* open_read(const std::string& os, std::string& reason) {
  if (os.empty()) {
    reason = reason_of(ENOENT);
    return nullptr;
  }
  if (is_folder(os)) {
    reason = reason_of(EISDIR);
    return nullptr;
  }
  errno = 0;
  std::FILE* f = std::fopen(os.c_str(), "rb");
  if (f == nullptr) reason = reason_of(errno ? errno : EIO);
  return f;
}

bool remove_file(const std::string& os) { return std::remove(os.c_str()) == 0; }

bool seek(std::FILE* f, long long offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

namespace {

bool same_but_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool exists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// The entry of folder dir that matches comp without regard to case; the
// smallest by bytes when several do, so the choice does not depend on the
// order in which the folder lists them. Empty when none matches.
std::string match_entry(const std::string& dir, const std::string& comp) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::string best;
  while (dirent* e = readdir(d)) {
    std::string_view n = e->d_name;
    if (same_but_case(n, comp) && (best.empty() || n < best)) best = n;
  }
  closedir(d);
  return best;
}

}  // namespace

std::string os_name(std::string_view name) {
  std::string p(name);
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.empty() || exists(p)) return p;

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
    if (!comp.empty() && comp != "." && comp != ".." && !exists(out + comp)) {
      std::string m = match_entry(out, comp);
      if (m.empty()) return out + p.substr(i);
      comp = m;
    }
    out += comp + tail;
    i = j + 1;
  }
  return out;
}

std::FILE* open_temp(const std::string& os, std::string& temp, std::string& reason) {
  // A file that may only be read is not rewritten; one that may be written
  // keeps its permissions through the rewrite.
  struct stat st;
  bool existing = stat(os.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (existing && access(os.c_str(), W_OK) != 0) {
    reason = reason_of(errno);
    return nullptr;
  }
  for (unsigned n = static_cast<unsigned>(getpid()) % 100000;; ++n) {
    temp = temp_name(os, n);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (existing) (void)fchmod(fd, st.st_mode & 07777);
      std::FILE* f = fdopen(fd, "wb");
      if (f == nullptr) {
        reason = reason_of(errno);
        close(fd);
        remove_file(temp);
      }
      return f;
    }
    if (errno != EEXIST) {
      reason = reason_of(errno);
      return nullptr;
    }
  }
}

bool sync(std::FILE* f, std::string& reason) {
  if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
    reason = reason_of(errno ? errno : EIO);
    return false;
  }
  return true;
}

void write_back(std::FILE* f, long long from, long long to) {
#ifdef __linux__
  if (to > from)
    (void)sync_file_range(fileno(f), static_cast<off_t>(from), static_cast<off_t>(to - from),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)f;
  (void)from;
  (void)to;
#endif
}

bool replace(const std::string& temp, const std::string& target, std::string& reason) {
  if (std::rename(temp.c_str(), target.c_str()) == 0) return true;
  reason = reason_of(errno);
  return false;
}

void console_text_mode() {}  // line ends pass unchanged on POSIX

void run_listing(std::string_view command) {
  (void)command;  // no command interpreter here: write what it would write
  write_listing("tabelle.txt");
}

bool is_terminal(std::FILE* f) { return isatty(fileno(f)) != 0; }

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace platform
