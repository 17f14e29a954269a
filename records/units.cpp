// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/units.h"

#include <array>
#include <cassert>

#include "records/platform.h"

namespace records {

namespace {

using unit_table = std::array<unit, max_unit + 1>;

unit_table fresh_table() {
  unit_table a{};
  a[unit_stdin].k = kind::console_in;
  a[unit_stdin].f = stdin;
  a[unit_stdout].k = kind::console_out;
  a[unit_stdout].f = stdout;
  a[unit_stdout].writable = true;
  a[unit_stderr].k = kind::console_out;
  a[unit_stderr].f = stderr;
  a[unit_stderr].writable = true;
  platform::console_text_mode();
  return a;
}

// The slot that frees a thread's table when the thread ends (it has no
// destructor: a thread that ends during the process's exit still finds it).
const platform::thread_slot& table_slot() {
  static const platform::thread_slot slot([](void* t) { delete static_cast<unit_table*>(t); });
  return slot;
}

// Each thread has its own units (the console units included), as it has its
// own block state. The table is freed through a thread slot, not as a
// thread_local object: the mingw-w64 runtime can free a thread's
// thread_local storage before the destructors of the objects in it run, and
// a destructor that reads its object then crashes the program as the thread
// ends. The pointer below has no destructor.
unit_table& table() {
  static thread_local unit_table* t = nullptr;
  if (t == nullptr) {
    t = new unit_table(fresh_table());
    table_slot().set(t);
  }
  return *t;
}

bool is_console(const unit& x) { return x.k == kind::console_in || x.k == kind::console_out; }

std::string strip_blanks(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name.substr(0, n));
}

void reset(unit& x) { x = unit{}; }

// Gives the stream a buffer of its own: the C library's default one is a
// single disk block, which would cost a system call per 4 KiB.
void buffer_stream(unit& x) {
  x.buffer = std::make_unique<char[]>(stream_buffer);
  std::setvbuf(x.f, x.buffer.get(), _IOFBF, stream_buffer);
}

}  // namespace

unit& unit_at(int u) {
  assert(u >= min_unit && u <= max_unit);
  return table()[static_cast<std::size_t>(u)];
}

io open_read(int u, std::string_view name, kind k) {
  unit& x = unit_at(u);
  if (x.k != kind::none) return io::error;
  std::string n = strip_blanks(name);
  std::string os = n.empty() ? std::string() : platform::os_name(n);
  platform::failure reason;
  std::FILE* f = platform::open_read(os, reason);
  if (f == nullptr) {
    x.reason = reason;
    return io::error;
  }
  x.k = k;
  x.f = f;
  x.os = os;
  buffer_stream(x);
  return io::ok;
}

io open_read(int u, std::FILE* f, std::string_view os, kind k) {
  unit& x = unit_at(u);
  if (x.k != kind::none) {
    std::fclose(f);
    return io::error;
  }
  x.k = k;
  x.f = f;
  x.os = std::string(os);
  buffer_stream(x);
  return io::ok;
}

io open_write(int u, std::string_view name, kind k) {
  unit& x = unit_at(u);
  if (x.k != kind::none) return io::error;
  std::string n = strip_blanks(name);
  if (n.empty()) {
    x.reason = platform::failure_of(ENOENT);
    return io::error;
  }
  std::string os = platform::os_name(n);
  std::string temp;
  platform::failure reason;
  std::FILE* f = platform::open_temp(os, temp, reason);
  if (f == nullptr) {
    x.reason = reason;
    return io::error;
  }
  x.k = k;
  x.f = f;
  buffer_stream(x);
  x.writable = true;
  x.os = os;
  x.temp = temp;
  return io::ok;
}

io close_unit(int u) {
  unit& x = unit_at(u);
  if (is_console(x) || x.k == kind::none) return io::ok;
  if (!x.writable) {
    std::fclose(x.f);
    reset(x);
    return io::ok;
  }
  platform::failure reason = x.reason;
  bool ok = false;
  if (x.failed) {
    platform::failure later;  // a failed file keeps the reason of its first fault
    (void)platform::end_write_back(x.f, later);
  } else {
    ok = platform::sync(x.f, reason);
  }
  if (std::fclose(x.f) != 0 && ok) {
    ok = false;
    reason = platform::failure_of(errno ? errno : EIO);
  }
  if (ok) ok = platform::replace(x.temp, x.os, reason);
  if (!ok) platform::remove_file(x.temp);
  reset(x);
  if (ok) return io::ok;
  x.reason = reason;
  return io::error;
}

void close_delete(int u) {
  unit& x = unit_at(u);
  if (is_console(x) || x.k == kind::none) return;
  std::string os = x.os;
  discard_unit(u);  // a file being written goes with its temporary file
  platform::remove_file(os);
}

void discard_unit(int u) {
  unit& x = unit_at(u);
  if (is_console(x) || x.k == kind::none) return;
  if (x.writable) {
    platform::failure ignored;
    (void)platform::end_write_back(x.f, ignored);
  }
  std::fclose(x.f);
  if (x.writable) platform::remove_file(x.temp);
  reset(x);
}

void close_all() {
  for (int u = min_unit; u <= max_unit; ++u) (void)close_unit(u);
  std::fflush(unit_at(unit_stdout).f);
  std::fflush(unit_at(unit_stderr).f);
}

const platform::failure& unit_reason(int u) { return unit_at(u).reason; }

void put_bytes(int u, std::string_view s) {
  unit& x = unit_at(u);
  if (x.f == nullptr || !x.writable || s.empty()) return;
  if (std::fwrite(s.data(), 1, s.size(), x.f) != s.size() && !x.failed) {
    x.failed = true;
    x.reason = platform::failure_of(errno ? errno : EIO);
  }
}

void flush_console() { std::fflush(unit_at(unit_stdout).f); }

namespace {

// True while every write to the console unit u has been accepted.
bool console_unit_written(int u) {
  unit& x = unit_at(u);
  bool ok = std::fflush(x.f) == 0 && !std::ferror(x.f) && !x.failed;
  if (!ok) x.failed = true;
  return ok;
}

}  // namespace

bool console_written() {
  bool out = console_unit_written(unit_stdout);
  bool err = console_unit_written(unit_stderr);
  return out && err;
}

void connect_console(int u, std::FILE* f) {
  unit& x = unit_at(u);
  if (!is_console(x)) return;
  if (f == nullptr) f = u == unit_stdin ? stdin : u == unit_stdout ? stdout : stderr;
  x.f = f;
  x.at_end = false;
  x.skip_rest = false;
}

std::string_view line_end(int u) { return is_console(unit_at(u)) ? "\n" : "\r\n"; }

namespace {

// Passes over what is left of a line cut by a stopped reading. False when
// the file ends first.
bool pass_rest(unit& x) {
  if (!x.skip_rest) return true;
  x.skip_rest = false;
  for (;;) {
    int c = std::getc(x.f);
    if (c == EOF) {
      x.at_end = true;
      return false;
    }
    if (c == '\n') return true;
  }
}

// Ready to read: not at the end, the prompt out, a cut line passed over.
bool ready(unit& x) {
  if (x.f == nullptr || x.at_end) {
    x.at_end = true;
    return false;
  }
  // The prompt goes to the screen first; when it cannot, no reply is
  // awaited: the input ends for the program.
  if (x.k == kind::console_in && !console_unit_written(unit_stdout)) return false;
  return pass_rest(x);
}

}  // namespace

io read_line_part(int u, std::string& line, std::size_t keep, bool stop, line_part& p) {
  unit& x = unit_at(u);
  line.clear();
  p = {};
  if (!ready(x)) return io::end;
  bool dropped = false;
  for (;;) {
    if (stop && line.size() >= keep) {
      x.skip_rest = true;
      p.cut = true;
      return io::ok;
    }
    int c = std::getc(x.f);
    if (c == EOF) {
      x.at_end = true;
      return line.empty() && !dropped ? io::end : io::ok;
    }
    if (c == '\n') {
      if (!dropped && !line.empty() && line.back() == '\r') line.pop_back();
      p.eol = true;
      return io::ok;
    }
    if (line.size() < keep)
      line.push_back(static_cast<char>(c));
    else
      dropped = true;
  }
}

io read_line(int u, std::string& line, bool& eol) {
  line_part p;
  io r = read_line_part(u, line, std::string::npos, false, p);
  eol = p.eol;
  return r;
}

int read_char(int u) {
  unit& x = unit_at(u);
  if (!ready(x)) return EOF;
  int c = std::getc(x.f);
  if (c == '\r') {
    int d = std::getc(x.f);
    if (d == '\n') return '\n';
    if (d != EOF) std::ungetc(d, x.f);
  }
  if (c == EOF) x.at_end = true;
  return c;
}

void skip_rest_of_line(int u) { unit_at(u).skip_rest = true; }

}  // namespace records
