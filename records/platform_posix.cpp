// SPDX-License-Identifier: LGPL-2.1-or-later
// The platform layer on POSIX hosts: opening, temporaries and what an
// interrupt does to them, the console, the listing, the time, thread slots.
#include "records/platform_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <string>

#include "records/listing.h"
#include "records/platform.h"
#include "records/platform_host.h"
#include "records/temp_list.h"

namespace records::platform {

namespace {

// The signals at which the temporaries are removed.
constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t interrupt_set() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : interrupts) sigaddset(&set, sig);
  return set;
}

extern "C" void on_interrupt(int sig) {
  // Only async-signal-safe calls: unlink, rmdir, _exit.
  temp_list::remove_all([](const char* n) { (void)unlink(n); },
                        [](const char* n) { (void)rmdir(n); });
  _exit(128 + sig);
}

}  // namespace

namespace host {

std::string host_words(unsigned long code) {  // POSIX numbers no failure of its own
  return "error " + std::to_string(code);
}

std::string full_name(const std::string& os) {
  if (!os.empty() && os[0] == '/') return os;
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return os;
  return std::string(cwd) + "/" + os;
}

interrupts_held::interrupts_held() {
  sigset_t set = interrupt_set();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

interrupts_held::~interrupts_held() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

std::FILE* open_regular(const std::string& os, failure& reason) {
  // Without blocking: a FIFO or a device would hold the opening (or the
  // reading) forever. Only a regular file is read.
  int fd = open(os.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    reason = failure_of(errno);
    return nullptr;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode) ? failure_of(EISDIR) : failure_as(why::not_regular);
    close(fd);
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags != -1) (void)fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = fdopen(fd, "rb");
  if (f == nullptr) {
    reason = failure_of(errno);
    close(fd);
  }
  return f;
}

}  // namespace host

std::FILE* read_again(std::FILE* f, failure& reason) {
  int fd = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    reason = failure_of(errno);
    return nullptr;
  }
  std::FILE* g = fdopen(fd, "rb");
  if (g == nullptr) {
    reason = failure_of(errno);
    close(fd);
  }
  return g;
}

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

bool reader_gone(std::FILE* f) {
  int fd = fileno(f);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
    return false;
  // The writing end of a pipe without a reader polls as an error.
  struct pollfd p = {fd, POLLOUT, 0};
  return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
}

bool seek(std::FILE* f, long long offset) {
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0;
}

long long size_of(std::FILE* f) {
  struct stat st;
  return fstat(fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::size_t read_at(std::FILE* f, long long at, unsigned char* dst, std::size_t n) {
  const int fd = fileno(f);
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r =
        pread(fd, dst + done, n - done, static_cast<off_t>(at) + static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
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

bool remove_file(const std::string& os) {
  host::interrupts_held held;
  bool removed = std::remove(os.c_str()) == 0;
  temp_list::drop(host::full_name(os));
  if (removed) host::entry_removed(os);
  return removed;
}

namespace host {

bool not_a_file(const std::string& os) {
  struct stat st;
  return stat(os.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace host

std::FILE* open_temp(const std::string& os, std::string& temp, failure& reason, bool private_file) {
  // A device, a FIFO or a socket is not replaced by a file.
  if (host::not_a_file(os)) {
    reason = failure_as(why::not_regular);
    return nullptr;
  }
  // A file that may only be read is not rewritten; one that may be written
  // keeps its permissions through the rewrite.
  struct stat st;
  bool existing = stat(os.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (existing && access(os.c_str(), W_OK) != 0) {
    reason = failure_of(errno);
    return nullptr;
  }
  host::interrupts_held held;
  unsigned n = static_cast<unsigned>(getpid()) % 100000;
  for (unsigned tries = 0; tries < max_temp_tries; ++tries, ++n) {
    temp = temp_name(os, n);
    int fd =
        open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, private_file ? 0600 : 0666);
    if (fd >= 0) {
      (void)temp_list::add(host::full_name(temp), false);
      if (existing && !private_file) (void)fchmod(fd, st.st_mode & 07777);
      std::FILE* f = fdopen(fd, "wb");
      if (f == nullptr) {
        reason = failure_of(errno);
        close(fd);
        remove_file(temp);
      }
      return f;
    }
    if (errno != EEXIST) {
      reason = failure_of(errno);
      return nullptr;
    }
  }
  reason = failure_of(EEXIST);
  return nullptr;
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
    if (host::exists(os)) target = os;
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

thread_slot::thread_slot(void (*free)(void*)) : free_(free) {
  pthread_key_t k{};
  [[maybe_unused]] int rc = pthread_key_create(&k, free_);
  assert(rc == 0);
  key_ = static_cast<unsigned long>(k);
}

void* thread_slot::get() const { return pthread_getspecific(static_cast<pthread_key_t>(key_)); }

void thread_slot::set(void* p) const {
  (void)pthread_setspecific(static_cast<pthread_key_t>(key_), p);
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

}  // namespace records::platform
