// SPDX-License-Identifier: LGPL-2.1-or-later
// The platform layer on Windows hosts.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "records/platform.h"
#include "records/temp_list.h"

namespace platform {

namespace {

// The full name of a file, as the list of temporaries keeps it.
std::string full_name(const std::string& os) {
  char buf[MAX_PATH * 4];
  DWORD n = GetFullPathNameA(os.c_str(), sizeof buf, buf, nullptr);
  if (n == 0 || n >= sizeof buf) return os;
  return std::string(buf, n);
}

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

bool watch_temp(const std::string& os, bool folder) {
  return temp_list::add(full_name(os), folder);
}

void unwatch_temp(const std::string& os) { temp_list::drop(full_name(os)); }

void install_interrupt_cleanup() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void ignore_broken_pipe() {}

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
  if (f == nullptr) {
    reason = reason_of(errno ? errno : EIO);
    return nullptr;
  }
  // Only a file on a disk is read: a device (NUL, CON, a port) or a pipe is
  // refused as a file that cannot be opened.
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) {
    std::fclose(f);
    reason = not_regular;
    return nullptr;
  }
  return f;
}

bool remove_file(const std::string& os) {
  bool removed = std::remove(os.c_str()) == 0;
  temp_list::drop(full_name(os));
  return removed;
}

bool seek(std::FILE* f, long long offset) { return _fseeki64(f, offset, SEEK_SET) == 0; }

std::size_t write_unbuffered(std::FILE* f, const unsigned char* data, std::size_t n) {
  return std::fwrite(data, 1, n, f);
}

std::string os_name(std::string_view name) { return std::string(name); }

folder_memo::folder_memo() = default;
folder_memo::~folder_memo() = default;

namespace {

// The system's words for a Windows error code, without the line end that
// FormatMessage puts after them.
std::string win_reason(DWORD err) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err,
                           0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) --n;
  if (n == 0) return "Windows error " + std::to_string(err);
  return std::string(buf, n);
}

}  // namespace

std::FILE* open_temp(const std::string& os, std::string& temp, std::string& reason) {
  for (unsigned n = GetCurrentProcessId() % 100000;; ++n) {
    temp = temp_name(os, n);
    // Shared for deleting, so that an interrupt can remove it while it is
    // still open here.
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      reason = win_reason(err);
      return nullptr;
    }
    (void)temp_list::add(full_name(temp), false);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* f = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
    if (f == nullptr) {
      reason = reason_of(errno ? errno : EIO);
      if (fd >= 0)
        _close(fd);
      else
        CloseHandle(h);
      remove_file(temp);
    }
    return f;
  }
}

bool sync(std::FILE* f, std::string& reason) {
  if (std::fflush(f) != 0 || _commit(_fileno(f)) != 0) {
    reason = reason_of(errno ? errno : EIO);
    return false;
  }
  return true;
}

// Windows writes its cache back on its own; the final flush waits for it.
void write_back(std::FILE* f, long long from, long long to) {
  (void)f;
  (void)from;
  (void)to;
}

bool end_write_back(std::FILE*, std::string&) { return true; }

// Console interrupts come on a thread of the system's own: nothing to block.
bool start_quiet_thread(std::thread& t, std::function<void()> body) {
  try {
    t = std::thread(std::move(body));
  } catch (const std::system_error&) {
  }
  return t.joinable();
}

bool replace(const std::string& temp, const std::string& target, std::string& reason) {
  DWORD attr = GetFileAttributesA(target.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = reason_of(EISDIR);
    return false;
  }
  // Windows refuses to replace a read-only file; Wine does not, so ask first
  // and keep such a file on both.
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)) {
    reason = win_reason(ERROR_ACCESS_DENIED);
    return false;
  }
  // Write-through: the call returns once the new name is on the disk, so a
  // crash right after a close never leaves the file without its new content.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExA(temp.c_str(), target.c_str(), flags)) {
    temp_list::drop(full_name(temp));
    return true;
  }
  reason = win_reason(GetLastError());
  return false;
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

// The Windows code page number of a code page name; 0 when unknown.
UINT code_page_number(std::string_view name) {
  std::string key;
  for (char c : name)
    if (c != '-' && c != '_' && c != ' ')
      key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const struct {
    const char* key;
    UINT number;
  } known[] = {
      {"ISO88591", 28591},  {"LATIN1", 28591},     {"ISO88592", 28592}, {"LATIN2", 28592},
      {"ISO885915", 28605}, {"LATIN9", 28605},     {"CP437", 437},      {"IBM437", 437},
      {"CP850", 850},       {"IBM850", 850},       {"CP1250", 1250},    {"WINDOWS1250", 1250},
      {"CP1252", 1252},     {"WINDOWS1252", 1252},
  };
  for (const auto& k : known)
    if (key == k.key) return k.number;
  return 0;
}

std::string unknown_code_page(std::string_view name) {
  return "codifica sconosciuta: " + std::string(name);
}

}  // namespace

bool encode_code_page(std::string_view name, const std::vector<char32_t>& chars,
                      std::vector<int>& bytes, std::string& reason) {
  UINT cp = code_page_number(name);
  if (cp == 0 || !IsValidCodePage(cp)) {
    reason = unknown_code_page(name);
    return false;
  }
  bytes.assign(chars.size(), -1);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    wchar_t w[2];
    int n = 1;
    if (c >= 0x110000 || (c >= 0xd800 && c < 0xe000)) continue;
    if (c >= 0x10000) {
      w[0] = static_cast<wchar_t>(0xd800 + ((c - 0x10000) >> 10));
      w[1] = static_cast<wchar_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
      n = 2;
    } else {
      w[0] = static_cast<wchar_t>(c);
    }
    char out[8];
    BOOL defaulted = FALSE;
    int m =
        WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, w, n, out, sizeof out, nullptr, &defaulted);
    if (m == 1 && !defaulted) bytes[i] = static_cast<unsigned char>(out[0]);
  }
  return true;
}

bool decode_code_page(std::string_view name, std::array<std::int32_t, 256>& chars,
                      std::string& reason) {
  UINT cp = code_page_number(name);
  if (cp == 0 || !IsValidCodePage(cp)) {
    reason = unknown_code_page(name);
    return false;
  }
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    wchar_t w[4];
    int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &in, 1, w, 4);
    chars[b] = n == 1 ? static_cast<std::int32_t>(w[0]) : -1;
  }
  return true;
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

}  // namespace platform
