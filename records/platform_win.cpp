// SPDX-License-Identifier: LGPL-2.1-or-later
// The platform layer on Windows hosts: opening, temporaries and what an
// interrupt does to them, the console, the listing, the time, thread slots.
#include "records/platform_win.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/platform.h"
#include "records/platform_host.h"
#include "records/temp_list.h"

namespace records::platform {

namespace {

// The console's control handler runs on a thread of its own while the
// program goes on: it removes the temporaries (opened so that they may be
// deleted while open; they go when the process's handles close) and ends the
// process without running its exit code, which could wait on a stream that
// the interrupted thread holds.
BOOL WINAPI on_console_event(DWORD event) {
  UINT status = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 130 : 129;
  temp_list::remove_all([](const char* n) { (void)DeleteFileA(n); },
                        [](const char* n) { (void)RemoveDirectoryA(n); });
  TerminateProcess(GetCurrentProcess(), status);
  return TRUE;
}

}  // namespace

namespace host {

std::string full_name(const std::string& os) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(os.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return os;
  return std::string(buf, n);
}

failure failure_of_host(DWORD err) {
  why kind = why::other;
  switch (err) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      kind = why::missing;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      kind = why::denied;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      kind = why::no_space;
      break;
    default:
      break;
  }
  return {kind, 0, err};
}

// Without the line end that FormatMessage puts after the words.
std::string host_words(unsigned long code) {
  const DWORD err = static_cast<DWORD>(code);
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
                           0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) --n;
  if (n == 0) return "Windows error " + std::to_string(err);
  return std::string(buf, n);
}

std::FILE* open_regular(const std::string& os, failure& reason) {
  // A folder is never handed to the C runtime's fopen, which is not alike in
  // every runtime for a folder.
  if (is_folder(os)) {
    reason = failure_of(EISDIR);
    return nullptr;
  }
  errno = 0;
  std::FILE* f = std::fopen(os.c_str(), "rb");
  if (f == nullptr) {
    reason = failure_of(errno ? errno : EIO);
    return nullptr;
  }
  // Only a file on a disk is read: a device (NUL, CON, a port) or a pipe is
  // refused as a file that cannot be opened.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) {
    std::fclose(f);
    reason = failure_as(why::not_regular);
    return nullptr;
  }
  return f;
}

}  // namespace host

std::FILE* read_again(std::FILE* f, failure& reason) {
  int fd = _dup(_fileno(f));
  if (fd < 0) {
    reason = failure_of(errno ? errno : EIO);
    return nullptr;
  }
  std::FILE* g = _fdopen(fd, "rb");
  if (g == nullptr) {
    reason = failure_of(errno ? errno : EIO);
    _close(fd);
  }
  return g;
}

void install_interrupt_cleanup() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void ignore_broken_pipe() {}

bool reader_gone(std::FILE*) { return false; }

bool remove_file(const std::string& os) {
  bool removed = std::remove(os.c_str()) == 0;
  temp_list::drop(host::full_name(os));
  return removed;
}

bool seek(std::FILE* f, long long offset) { return _fseeki64(f, offset, SEEK_SET) == 0; }

long long size_of(std::FILE* f) {
  struct _stati64 st;
  return _fstati64(_fileno(f), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::size_t read_at(std::FILE* f, long long at, unsigned char* dst, std::size_t n) {
  // A read at an offset of its own: the handle is synchronous, so it also
  // moves the handle's place, which the stream is sought from again.
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE) return 0;
  std::size_t done = 0;
  while (done < n) {
    const unsigned long long from = static_cast<unsigned long long>(at) + done;
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(from & 0xffffffffu);
    o.OffsetHigh = static_cast<DWORD>(from >> 32);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n - done, std::size_t{1} << 30));
    DWORD got = 0;
    if (!ReadFile(h, dst + done, want, &got, &o) || got == 0) break;
    done += got;
  }
  return done;
}

std::size_t write_unbuffered(std::FILE* f, const unsigned char* data, std::size_t n) {
  return std::fwrite(data, 1, n, f);
}

namespace host {

bool device_name(std::string_view os) {
  const std::size_t cut = os.find_last_of("\\/:");
  std::string_view base = cut == std::string_view::npos ? os : os.substr(cut + 1);
  base = base.substr(0, base.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string up;
  for (char c : base) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (up == "CON" || up == "PRN" || up == "AUX" || up == "NUL" || up == "CONIN$" || up == "CONOUT$")
    return true;
  return up.size() == 4 && (up.compare(0, 3, "COM") == 0 || up.compare(0, 3, "LPT") == 0) &&
         up[3] >= '1' && up[3] <= '9';
}

}  // namespace host

std::FILE* open_temp(const std::string& os, std::string& temp, failure& reason, bool) {
  // A device is not replaced by a file, nor taken for a file that exists:
  // every name of the device's stands for the device.
  if (host::device_name(os)) {
    reason = failure_as(why::not_regular);
    return nullptr;
  }
  unsigned n = GetCurrentProcessId() % 100000;
  for (unsigned tries = 0; tries < max_temp_tries; ++tries, ++n) {
    temp = temp_name(os, n);
    // Shared for deleting, so that an interrupt can remove it while it is
    // still open here.
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      reason = host::failure_of_host(err);
      return nullptr;
    }
    (void)temp_list::add(host::full_name(temp), false);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
      reason = failure_of(errno ? errno : EIO);
      if (fd >= 0)
        _close(fd);
      else
        CloseHandle(h);
      remove_file(temp);
    }
    return f;
  }
  reason = host::failure_of_host(ERROR_FILE_EXISTS);
  return nullptr;
}

void console_text_mode() {
  // The C runtime starts the console streams in text mode already; setting it
  // here keeps them so even when a start-up object has made binary the default.
  _setmode(_fileno(stdin), _O_TEXT);
  _setmode(_fileno(stdout), _O_TEXT);
  _setmode(_fileno(stderr), _O_TEXT);
}

void binary_stream(std::FILE* f) {
  std::fflush(f);
  _setmode(_fileno(f), _O_BINARY);
}

bool run_listing(std::string_view command, std::string_view, std::string*) {
  // The whole field goes to the command interpreter, its trailing blanks
  // included; cmd writes the listing itself and its result is not looked at.
  // Its own messages ("File not found" when no table is there) would land in
  // the middle of the dialogue, so its standard error is NUL while it runs.
  std::string line(command);
  int saved = _dup(_fileno(stderr));
  int nul = saved >= 0 ? _open("NUL", _O_WRONLY) : -1;
  bool hidden = nul >= 0 && _dup2(nul, _fileno(stderr)) == 0;
  (void)std::system(line.c_str());
  if (hidden) _dup2(saved, _fileno(stderr));
  if (nul >= 0) _close(nul);
  if (saved >= 0) _close(saved);
  return true;
}

bool is_terminal(std::FILE* f) { return _isatty(_fileno(f)) != 0; }

namespace {

UINT former_output_cp = 0;  // the console's code page before, 0 when unchanged

void restore_output_cp() {
  if (former_output_cp != 0) SetConsoleOutputCP(former_output_cp);
}

}  // namespace

void console_output_utf8() {
  // GetConsoleMode succeeds on a console handle only; _isatty would also say
  // yes for NUL and other character devices.
  auto console = [](DWORD which) {
    HANDLE h = GetStdHandle(which);
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
  };
  if (!console(STD_OUTPUT_HANDLE) && !console(STD_ERROR_HANDLE)) return;
  const UINT cp = GetConsoleOutputCP();
  if (cp == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8)) return;
  // The code page belongs to the console window, shared with the command
  // interpreter that started the program: it is given back at the end.
  former_output_cp = cp;
  std::atexit(restore_output_cp);
}

std::tm local_time(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

namespace {

// What a thread slot keeps for one thread: the fiber-local callback is given
// only this, so it carries the free function along.
struct slot_cell {
  void (*free)(void*);
  void* p;
};

void NTAPI free_cell(void* v) {
  auto* c = static_cast<slot_cell*>(v);
  if (c == nullptr) return;
  if (c->p != nullptr) c->free(c->p);
  delete c;
}

}  // namespace

// Fiber-local storage: its callback runs when the thread ends.
thread_slot::thread_slot(void (*free)(void*)) : free_(free) {
  const DWORD k = FlsAlloc(free_cell);
  assert(k != FLS_OUT_OF_INDEXES);
  key_ = k;
}

void* thread_slot::get() const {
  auto* c = static_cast<slot_cell*>(FlsGetValue(static_cast<DWORD>(key_)));
  return c == nullptr ? nullptr : c->p;
}

void thread_slot::set(void* p) const {
  auto* c = static_cast<slot_cell*>(FlsGetValue(static_cast<DWORD>(key_)));
  if (c == nullptr) {
    c = new slot_cell{free_, p};
    (void)FlsSetValue(static_cast<DWORD>(key_), c);
  } else {
    c->p = p;
  }
}

std::string display_name(std::string_view name) {
  if (name.empty()) return {};
  int size = static_cast<int>(name.size());
  int wn = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
  if (wn <= 0) return std::string(name);
  std::wstring w(static_cast<std::size_t>(wn), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), size, w.data(), wn);
  int un = WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
  if (un <= 0) return std::string(name);
  std::string r(static_cast<std::size_t>(un), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wn, r.data(), un, nullptr, nullptr);
  return r;
}

std::string installed_folder(std::string_view fixed, std::string_view relative) {
  std::string self(MAX_PATH, '\0');
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n == 0) return std::string(fixed);
    if (n < self.size()) {
      self.resize(n);
      break;
    }
    if (self.size() >= 32768) return std::string(fixed);
    self.resize(self.size() * 2);
  }
  std::size_t cut = self.find_last_of("\\/");
  std::string there =
      (cut == std::string::npos ? std::string() : self.substr(0, cut + 1)) + std::string(relative);
  std::error_code ec;
  if (relative.empty() || !std::filesystem::is_directory(there, ec)) return std::string(fixed);
  return there;
}

char folder_list_separator() { return ';'; }

}  // namespace records::platform
