// SPDX-License-Identifier: LGPL-2.1-or-later
// The platform layer on POSIX hosts.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "records/listing.h"
#include "records/platform.h"
#include "records/temp_list.h"

namespace platform {

namespace {

// The full name of a file, as the list of temporaries keeps it: the program
// never changes its folder, but a name that does not depend on it is safe.
std::string full_name(const std::string& os) {
  if (!os.empty() && os[0] == '/') return os;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return os;
  return std::string(cwd) + "/" + os;
}

// The signals at which the temporaries are removed.
constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : interrupts) sigaddset(&set, sig);
  return set;
}

// Holds the interrupts back in this thread while a temporary is made and put
// on the list, or put in place and taken off it: a handler never sees a file
// that is there but not listed, nor removes a name that is not ours.
class interrupts_held {
 public:
  interrupts_held() {
    sigset_t set = interrupt_set();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~interrupts_held() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;

 private:
  sigset_t old_;
};

extern "C" void on_interrupt(int sig) {
  // Only async-signal-safe calls: unlink, rmdir, _exit.
  temp_list::remove_all([](const char* n) { (void)unlink(n); },
                        [](const char* n) { (void)rmdir(n); });
  _exit(128 + sig);
}

}  // namespace

bool watch_temp(const std::string& os, bool folder) {
  return temp_list::add(full_name(os), folder);
}

void unwatch_temp(const std::string& os) { temp_list::drop(full_name(os)); }

void install_interrupt_cleanup() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sa.sa_mask = interrupt_set();
  for (int sig : interrupts) {
    struct sigaction old {};
    // A signal ignored from the start (as under nohup) stays ignored.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  // Beyond a file-size limit a write then fails, and is reported, instead of
  // ending the process with the file half written.
  signal(SIGXFSZ, SIG_IGN);
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

std::FILE* open_read(const std::string& os, std::string& reason) {
  if (os.empty()) {
    reason = reason_of(ENOENT);
    return nullptr;
  }
  if (is_folder(os)) {
    reason = reason_of(EISDIR);
    return nullptr;
  }
  // Without blocking: a FIFO or a device would hold the opening (or the
  // reading) forever. Only a regular file is read.
  int fd = open(os.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = reason_of(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? reason_of(EISDIR) : not_regular;
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) {
    reason = reason_of(errno);
    close(fd);
  }
  return f;
}

bool seek(std::FILE* f, long long offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::size_t write_unbuffered(std::FILE* f, const unsigned char* data, std::size_t n) {
  // The stream and its descriptor take turns as POSIX has it: the stream is
  // flushed before the descriptor writes, and sought to where the
  // descriptor stands before it is used again.
  if (std::fflush(f) != 0) return 0;
  const int fd = fileno(f);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t w = write(fd, data + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = EIO;
      break;
    }
    done += static_cast<std::size_t>(w);
  }
  const int err = errno;
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || fseeko(f, at, SEEK_SET) != 0) return 0;
  errno = err;
  return done;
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

// A file this layer put in place, or removed.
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

bool remove_file(const std::string& os) {
  interrupts_held held;
  bool removed = std::remove(os.c_str()) == 0;
  temp_list::drop(full_name(os));
  if (removed) entry_removed(os);
  return removed;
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
  interrupts_held held;
  for (unsigned n = static_cast<unsigned>(getpid()) % 100000;; ++n) {
    temp = temp_name(os, n);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      (void)temp_list::add(full_name(temp), false);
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

namespace {

// Writes what a file holds so far to the disk and waits for it. On Linux the
// disk's own cache is left to the final sync, which empties it once for the
// whole file, instead of once for every part.
int flush_so_far(int fd) {
#ifdef __linux__
  return sync_file_range(
      fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
#else
  return fdatasync(fd);
#endif
}

// Flushes files being written to the disk on a thread of its own, each time
// write_back has sent another part of one on its way: the disk then stores a
// large file while the rest of it is still being made, and the final sync
// finds only the last part to do. One thread serves every file; a file has at
// most one flush waiting, which covers all that was written before it runs.
// The thread works on a copy of the file's descriptor, closed when the file's
// flushes end, and never takes the interrupts, which the program's threads
// hold back at times (interrupts_held).
class background_flush {
 public:
  // Made at the first request and kept to the end of the process, whose exit
  // then neither waits for the thread nor outlives it in a destructor.
  static background_flush* instance(bool make) {
    static std::atomic<background_flush*> made{nullptr};
    static std::once_flag once;
    if (make) std::call_once(once, [] { made = new background_flush; });
    return made;
  }

  // True when a flush of f is waiting to run, which then covers all that
  // f holds so far.
  bool request(std::FILE* f) {
    std::lock_guard lock(m_);
    file& x = files_[f];
    if (x.copy < 0) x.copy = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
    if (x.waiting) return true;
    if (x.copy < 0 || !started()) return false;
    x.waiting = true;
    queue_.push_back(f);
    cv_.notify_all();
    return true;
  }

  // Waits for the flushes of f to end; returns the error number of one that
  // failed, or 0.
  int end(std::FILE* f) {
    std::unique_lock lock(m_);
    auto it = files_.find(f);
    if (it == files_.end()) return 0;
    cv_.wait(lock, [&] { return !it->second.waiting && !it->second.running; });
    const int err = it->second.error;
    if (it->second.copy >= 0) close(it->second.copy);
    files_.erase(it);
    return err;
  }

 private:
  struct file {
    int copy = -1;
    bool waiting = false;
    bool running = false;
    int error = 0;
  };

  // Starts the thread, with every signal blocked in it; false when it cannot
  // be started (the flushes are then left to the final sync).
  bool started() {
    if (worker_.joinable()) return true;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
      worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return worker_.joinable();
  }

  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return !queue_.empty(); });
      file& x = files_.at(queue_.front());  // end() waits for it before erasing
      queue_.pop_front();
      x.waiting = false;
      x.running = true;
      const int fd = x.copy;
      lock.unlock();
      const int r = flush_so_far(fd);
      const int err = errno;
      lock.lock();
      x.running = false;
      if (r != 0 && x.error == 0) x.error = err;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::unordered_map<std::FILE*, file> files_;
  std::deque<std::FILE*> queue_;
  std::thread worker_;
};

}  // namespace

bool end_write_back(std::FILE* f, std::string& reason) {
  background_flush* b = background_flush::instance(false);
  const int err = b == nullptr ? 0 : b->end(f);
  if (err == 0) return true;
  reason = reason_of(err);
  return false;
}

bool sync(std::FILE* f, std::string& reason) {
  if (!end_write_back(f, reason)) return false;
  if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
    reason = reason_of(errno ? errno : EIO);
    return false;
  }
  return true;
}

void write_back(std::FILE* f, long long from, long long to) {
  // The flush thread's own flush starts the writing of these bytes, off the
  // thread that writes them; only without it are they started here.
  if (background_flush::instance(true)->request(f)) return;
#ifdef __linux__
  if (to > from)
    (void)sync_file_range(fileno(f), static_cast<off_t>(from), static_cast<off_t>(to - from),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

bool start_quiet_thread(std::thread& t, std::function<void()> body) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    t = std::thread(std::move(body));
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t.joinable();
}

namespace {

// Pushes the entries of the folder that holds name to the disk, so that a
// rename there outlives a power cut. A folder that may not be opened for
// reading, or a file system that cannot sync folders, is let be.
bool sync_folder(const std::string& name, std::string& reason) {
  std::size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  int r = fsync(fd);
  int err = errno;
  close(fd);
  if (r == 0 || err == EINVAL || err == ENOTSUP) return true;
  reason = reason_of(err);
  return false;
}

}  // namespace

bool replace(const std::string& temp, const std::string& target, std::string& reason) {
  {
    interrupts_held held;
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
      reason = reason_of(errno);
      return false;
    }
    temp_list::drop(full_name(temp));
  }
  entry_added(target);
  return sync_folder(target, reason);
}

void console_text_mode() {}  // line ends pass unchanged on POSIX

void binary_stream(std::FILE* f) { (void)f; }  // already so on POSIX

bool run_listing(std::string_view command, std::string_view read_as, std::string* made) {
  // No command interpreter here: write what it would write, to the name
  // after the '>' (or over the file that read_as already names).
  std::size_t gt = command.find('>');
  std::string_view name = gt == std::string_view::npos ? command : command.substr(gt + 1);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  std::string target(name);
  if (!read_as.empty()) {
    std::string os = os_name(read_as);
    if (exists(os)) target = os;
  }
  return write_listing(target, made);
}

bool is_terminal(std::FILE* f) { return isatty(fileno(f)) != 0; }

void console_output_utf8() {}  // a terminal takes the bytes in the locale's set

namespace {

// The length of the valid UTF-8 sequence at s[i] (no overlong form, no
// surrogate, nothing past U+10FFFF), 0 when there is none.
std::size_t utf8_length(std::string_view s, std::size_t i) {
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = at(i);
  if (b < 0x80) return 1;
  std::size_t n = b >= 0xC2 && b <= 0xDF   ? 2
                  : b >= 0xE0 && b <= 0xEF ? 3
                  : b >= 0xF0 && b <= 0xF4 ? 4
                                           : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  unsigned char c = at(i + 1);
  if (b == 0xE0 && c < 0xA0) return 0;   // overlong
  if (b == 0xED && c >= 0xA0) return 0;  // surrogate
  if (b == 0xF0 && c < 0x90) return 0;   // overlong
  if (b == 0xF4 && c >= 0x90) return 0;  // past U+10FFFF
  return n;
}

}  // namespace

std::string display_name(std::string_view name) {
  std::string r;
  r.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    std::size_t n = utf8_length(name, i);
    if (n == 0) {
      r += "\xEF\xBF\xBD";
      ++i;
    } else {
      r.append(name.substr(i, n));
      i += n;
    }
  }
  return r;
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

namespace {

// The iconv name of a code page name: the names every host knows in the
// spelling iconv wants, any other name as given.
std::string iconv_name(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ')
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const struct {
    const char* key;
    const char* name;
  } known[] = {
      {"ISO88591", "ISO-8859-1"}, {"LATIN1", "ISO-8859-1"},     {"ISO88592", "ISO-8859-2"},
      {"LATIN2", "ISO-8859-2"},   {"ISO885915", "ISO-8859-15"}, {"LATIN9", "ISO-8859-15"},
      {"CP437", "CP437"},         {"IBM437", "CP437"},          {"CP850", "CP850"},
      {"IBM850", "CP850"},        {"CP1250", "CP1250"},         {"WINDOWS1250", "CP1250"},
      {"CP1252", "CP1252"},       {"WINDOWS1252", "CP1252"},
  };
  for (const auto& k : known)
    if (key == k.key) return k.name;
  return std::string(name);
}

// An iconv descriptor, closed when it goes.
class converter {
 public:
  converter(const std::string& to, const std::string& from)
      : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~converter() {
    if (ok()) iconv_close(cd_);
  }
  converter(const converter&) = delete;
  converter& operator=(const converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  // Converts in whole; returns the bytes written, or -1 with errno set.
  long run(const char* in, std::size_t n, char* out, std::size_t room) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in);
    char* op = out;
    std::size_t il = n, ol = room;
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) return -1;
    if (iconv(cd_, nullptr, nullptr, &op, &ol) == static_cast<std::size_t>(-1)) return -1;
    return static_cast<long>(op - out);
  }

 private:
  iconv_t cd_;
};

std::string unknown_code_page(std::string_view name) {
  return "codifica sconosciuta: " + std::string(name);
}

}  // namespace

bool encode_code_page(std::string_view name, const std::vector<char32_t>& chars,
                      std::vector<int>& bytes, std::string& reason) {
  converter cv(iconv_name(name), "UTF-32LE");
  if (!cv.ok()) {
    reason = unknown_code_page(name);
    return false;
  }
  bytes.assign(chars.size(), -1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    char in[4] = {static_cast<char>(c & 0xff), static_cast<char>((c >> 8) & 0xff),
                  static_cast<char>((c >> 16) & 0xff), static_cast<char>((c >> 24) & 0xff)};
    char out[8];
    if (cv.run(in, 4, out, sizeof out) == 1) bytes[i] = static_cast<unsigned char>(out[0]);
  }
  return true;
}

bool decode_code_page(std::string_view name, std::array<std::int32_t, 256>& chars,
                      std::string& reason) {
  converter cv("UTF-32LE", iconv_name(name));
  if (!cv.ok()) {
    reason = unknown_code_page(name);
    return false;
  }
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[16];
    errno = 0;
    long n = cv.run(&in, 1, reinterpret_cast<char*>(out), sizeof out);
    if (n < 0 && errno == EINVAL) {
      // A byte that begins a longer sequence: not an 8-bit code page.
      reason = "non è una codifica a 8 bit: " + std::string(name);
      return false;
    }
    chars[b] = n == 4 ? static_cast<std::int32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                                  (static_cast<std::uint32_t>(out[3]) << 24))
                      : -1;
  }
  return true;
}

std::string installed_folder(std::string_view fixed, std::string_view relative) {
  // Linux names the running program in /proc; elsewhere the fixed folder.
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !relative.empty()) {
    std::filesystem::path there = self.parent_path() / relative;
    if (std::filesystem::is_directory(there, ec)) return there.lexically_normal().generic_string();
  }
  return std::string(fixed);
}

char folder_list_separator() { return ':'; }

}  // namespace platform
