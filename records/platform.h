// SPDX-License-Identifier: LGPL-2.1-or-later
// What differs between Windows and POSIX hosts. The program's own names use
// the backslash as their only folder separator and are not case-sensitive;
// this layer turns them into the host's names and does the few host-specific
// calls. platform.cpp holds what every host does alike; each host has its
// files by concern (the build takes one host's):
//   platform_names_*      os_name and the folder memo
//   platform_flush_*      sync, the early write-back, replace
//   platform_iconv.cpp,   the code pages (POSIX, Windows); their names are
//   platform_codepage_win.cpp   shared in platform.cpp
//   platform_posix.cpp,   the rest: opening, temporaries and interrupts, the
//   platform_win.cpp      console, the listing, the time, thread slots
#ifndef TRAMUTEX_RECORDS_PLATFORM_H_
#define TRAMUTEX_RECORDS_PLATFORM_H_

#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace records::platform {

// A letter A to Z as its lower-case form, every other byte unchanged: the one
// fold by which names are compared without regard to case.
constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The host's name for a program name. On POSIX every backslash becomes '/',
// and when that names nothing, each component is matched against its
// folder's entries without regard to ASCII case (an exact match wins, else
// the smallest matching entry by bytes; the first unmatched component and
// what follows stay as given). On Windows the
// name passes unchanged.
std::string os_name(std::string_view name);

// While an object of this type lives (in any thread), the matching of
// os_name reads each folder once and keeps its entries, instead of reading
// the folder again for every name that is missing there: for a batch that
// names many files of one folder. Files that this layer puts in place or
// removes meanwhile are seen; what other programs change in the folder is
// not. Does nothing on Windows, where names pass unchanged.
class folder_memo {
 public:
  folder_memo();
  ~folder_memo();
  folder_memo(const folder_memo&) = delete;
  folder_memo& operator=(const folder_memo&) = delete;
};

// Why a call of this layer failed: a kind that the programs tell apart, and
// the system's number, from which the system's words come. Set where errno
// (or GetLastError() on Windows) is known; the words a user reads are made
// by the program that shows them.
enum class why {
  none,
  missing,      // no such file or folder
  folder,       // a folder where a file was wanted
  not_regular,  // there, but no regular file: a device, a FIFO, a socket
  denied,       // no permission
  no_space,     // the disk (or a quota) is full
  code_page,    // a code page that the host cannot convert
  not_8bit,     // a code page that is not one byte per character
  other,
};

struct failure {
  why kind = why::none;
  int number = 0;          // the errno value (the C runtime's on Windows), 0 when none
  unsigned long host = 0;  // Windows: the GetLastError() value when the host gave one
  explicit operator bool() const { return kind != why::none; }
};

// The failure of an errno value.
failure failure_of(int err);

// A failure of a kind without a number (not_regular, code_page, not_8bit).
inline failure failure_as(why kind) { return {kind, 0, 0}; }

// The system's own words for a failure (in the system's language, as
// strerror gives them; "not a regular file" for not_regular); empty for
// none.
std::string words(const failure& f);

// Opens an existing regular file for reading only, in binary, without ever
// blocking: a FIFO, a device or a socket is refused (with not_regular) and
// not waited for. Returns nullptr, with the reason, when it is missing, a
// folder, no regular file, or cannot be read.
std::FILE* open_read(const std::string& os, failure& reason);

// A second stream, for reading only, on the file that f reads, made without
// opening its name again: the same file even when its name has gone or names
// another file by then. The two streams share their place in the file: use
// one after the other, and seek the second before its first reading.
// Returns nullptr with the reason when the host gives no second stream.
std::FILE* read_again(std::FILE* f, failure& reason);

// Gives a new stream, for one reading, on a file that is already open, at
// its start; the caller owns it. nullptr, with the reason, when it gives
// none. Readers that read a file more than once take one of these.
using stream_opener = std::function<std::FILE*(failure& reason)>;

// ---- Temporary files, and what an interrupt does to them -------------------
//
// Every temporary file that open_temp() creates is on a list of files being
// written until replace() puts it in place or remove_file() removes it.
// Once install_interrupt_cleanup() has run, an interrupt removes every file
// (and then every folder) still on that list and ends the process at once:
//   POSIX:   SIGINT, SIGTERM, SIGHUP end it with status 128 + the signal
//            (130 for Ctrl-C); a signal ignored when the program started (as
//            under nohup) stays ignored.
//   Windows: Ctrl-C and Ctrl-Break end it with 130, closing the console
//            window, logging off or shutting down with 129.
// Each program's main calls install_interrupt_cleanup() first. A file or
// folder made by other means (a scratch folder, say) is put on the list with
// watch_temp() and taken off with unwatch_temp() (remove_file() takes a file
// off too); a folder is removed only when it is empty by then, so its files
// must be on the list as well. The list holds 64 names of up to 4095 bytes;
// watch_temp() returns false when a name does not fit. Threads that create
// temporaries need nothing more: on POSIX each creation and each rename holds
// the interrupts back for its moment, so the list and the folder agree.
// SIGKILL or a power cut can still leave a temporary (NAME.tmpN beside NAME);
// no run reads or removes such a file.
void install_interrupt_cleanup();
bool watch_temp(const std::string& os, bool folder = false);
void unwatch_temp(const std::string& os);

// Makes a write to a closed pipe fail (EPIPE), to be reported like any failed
// write, instead of ending the process (SIGPIPE) with temporaries left. No
// effect on Windows, which has no such signal.
void ignore_broken_pipe();

// True when f writes into a pipe (or a socket) whose reader is gone: the
// failed writes to it were a broken pipe. Always false on Windows.
bool reader_gone(std::FILE* f);

// The exit status of a run that ends quietly on a broken pipe, as one ended
// by SIGPIPE is reported by the shells.
constexpr int broken_pipe_status = 141;

// Creates a new, empty temporary file in the folder of os, for writing in
// binary, with the permissions of the file os when there is one (with
// private_file, readable and writable by its owner only, whatever os is).
// Returns nullptr with the reason on failure; temp gets its name. Refused
// (with not_regular) when os names something that is neither a file nor a
// folder: a device, a FIFO, a socket, or a link to one of them, which a
// rename would replace (on Windows: the device names CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, CONIN$ and CONOUT$, in any case, with or
// without an extension, in any folder). A file os that may only be read is
// refused here, or by replace() where the host tells only then. At most
// max_temp_tries names are tried; when every one of them is taken, the
// reason is that the file exists.
std::FILE* open_temp(const std::string& os, std::string& temp, failure& reason,
                     bool private_file = false);

// How many temporary names open_temp tries before it gives up.
inline constexpr unsigned max_temp_tries = 1000;

// The longest name (without its folder) that a file system takes, in bytes.
inline constexpr std::size_t max_name_bytes = 255;

// Pushes a file's written bytes to the disk (after end_write_back). Returns
// false with the reason.
bool sync(std::FILE* f, failure& reason);

// Starts writing the bytes from offset from to offset to of a file being
// written (already flushed from the stream) to the disk, without waiting for
// them, so that the final sync finds less to do. On POSIX hosts a flush of
// all the file holds so far runs on a thread of the layer's own, at most one
// at a time for each file (where that thread cannot start, the bytes are
// only sent on their way, on Linux). Only a hint otherwise: nothing where
// the host has no such calls.
void write_back(std::FILE* f, long long from, long long to);

// Waits for the flushes that write_back started on f; false with the reason
// when one of them failed. Every file given to write_back comes here (sync
// does it) before it is closed; a second call finds nothing to wait for.
bool end_write_back(std::FILE* f, failure& reason);

// Starts body on a thread of its own that never takes the interrupts (on
// POSIX every signal is blocked in it), as the layer's flush thread does: an
// interrupt then reaches a thread that holds it back at the moments when a
// temporary file is made or put in place. Returns false, with t left
// empty, when no thread can be started.
bool start_quiet_thread(std::thread& t, std::function<void()> body);

// Puts temp in the place of target, replacing any file there (but, as
// open_temp, nothing that is not a file or a folder), and makes the new name
// durable (on POSIX the folder is synced after the rename; on
// Windows the move is written through). Returns false with the reason; temp
// is then left for the caller to remove.
bool replace(const std::string& temp, const std::string& target, failure& reason);

// Moves a stream to a byte offset (files beyond 2 GiB included).
bool seek(std::FILE* f, long long offset);

// The size in bytes of the file that a stream reads; -1 when the host does
// not tell it.
long long size_of(std::FILE* f);

// Reads up to n bytes of the file that a stream reads, from the byte offset
// at on, into dst, past the stream and its buffer: several threads may read
// one file so at once. Returns how many came, fewer at the end of the file
// or when a read failed. Leaves the stream's place in the file as it was on
// POSIX hosts; on Windows it may move it, so the stream must be sought before
// it is read again.
std::size_t read_at(std::FILE* f, long long at, unsigned char* dst, std::size_t n);

// Writes n bytes to a stream open for writing as fwrite would, returning how
// many were written (errno tells why when fewer), but on POSIX hosts past the
// stream's buffer, which would only copy them: the stream is flushed, the
// bytes go to its descriptor, and the stream is placed after them again.
std::size_t write_unbuffered(std::FILE* f, const unsigned char* data, std::size_t n);

// Removes a file; false when it could not be removed.
bool remove_file(const std::string& os);

// The system's words for an error number.
std::string reason_of(int err);

// What stands under a host's name, as far as the programs tell it apart.
enum class entry {
  none,    // nothing, or nothing that can be looked at
  file,    // a regular file
  folder,  // a folder
  other,   // a device, a FIFO, a socket
};

// Looks the name up without opening it, following links: for the questions
// that are no opening (whether a name stands for anything, which of several
// names does, whether a name is a folder). To read a file, open it
// (open_read): its failure tells why it cannot be read.
entry entry_at(const std::string& os);

// The size in bytes of the file os names, looked up without opening it; -1
// when it cannot be looked at.
long long size_at(const std::string& os);

// True when os names a folder; a name that cannot be looked at is none.
bool is_folder(const std::string& os);

// The name open_temp tries the n-th time for os: in os's folder, so that the
// rename stays within one file system; os with ".tmpN" after it, or, when
// that name would pass max_name_bytes, with its name cut (never inside a
// UTF-8 sequence) so that it does not.
std::string temp_name(const std::string& os, unsigned n);

// Puts the console streams (standard input, output and error) in the host's
// text mode. On Windows a line feed written to standard output or standard
// error goes out as CR LF, and a CR LF read from standard input reads as a
// line feed; a Ctrl-Z (byte 26) read there ends the input, as the console
// does. On POSIX the bytes pass unchanged.
void console_text_mode();

// Makes a console stream (stdin or stdout) carry bytes unchanged, for data
// piped through a program: on Windows neither CR LF nor Ctrl-Z is then
// translated on it. On POSIX the bytes pass unchanged already.
void binary_stream(std::FILE* f);

// Writes the listing of the code tables of the current folder to the file
// named by the command "dir *.cod>tabelle.txt". On Windows the command line
// (all of it, trailing blanks included) goes to the command interpreter, and
// what the interpreter says on standard error is dropped; the result is
// true, as the interpreter's is not looked at. On POSIX, where there is no
// interpreter, the listing is written in the same layout through a temporary
// file renamed over the name, and, when read_as names a file by the case
// rule of os_name, over that file: the file written is the file read. It
// returns false there when the listing could not be saved, and made (when
// given) then holds the listing's text.
bool run_listing(std::string_view command, std::string_view read_as = {},
                 std::string* made = nullptr);

// True when the stream is connected to a terminal (a console window).
bool is_terminal(std::FILE* f);

// Tells the console that the program's output is UTF-8, when standard output
// or standard error is a console window: the programs write their texts in
// UTF-8, which a console otherwise reads in its own code page. On Windows the
// console's output code page (one for both streams) becomes UTF-8 (65001)
// until the program ends, when the former one comes back; output to a file or
// a pipe is not changed by it (its bytes are UTF-8 as they are). On POSIX
// nothing is done.
void console_output_utf8();

// A file name as the host gives it (a command-line argument, a folder's
// entry), as UTF-8 to be shown in the programs' UTF-8 texts. On Windows,
// where such names are in the ANSI code page, its bytes are converted from
// that code page (a byte it lacks becomes U+FFFD). On POSIX, where a name is
// bytes, a name that is valid UTF-8 is shown unchanged, and in one that is
// not, each byte that starts no valid UTF-8 sequence becomes U+FFFD, the
// replacement character. The name to open stays the one given.
std::string display_name(std::string_view name);

// The local calendar time of t.
std::tm local_time(std::time_t t);

// A pointer of each thread's own, handed to the free function given here when
// that thread ends (a thread still running when the process ends keeps it).
// For state that must outlive the thread's thread_local objects, which the
// mingw-w64 runtime can free before their destructors run. Made once, as a
// static object, and never destroyed.
class thread_slot {
 public:
  explicit thread_slot(void (*free)(void*));
  thread_slot(const thread_slot&) = delete;
  thread_slot& operator=(const thread_slot&) = delete;
  // The calling thread's pointer; nullptr until it sets one.
  void* get() const;
  void set(void* p) const;

 private:
  void (*free_)(void*);
  unsigned long key_ = 0;
};

// Eight-bit code pages, converted by the host (iconv on POSIX, the code-page
// functions on Windows). Names: ISO-8859-1, ISO-8859-2, ISO-8859-15, cp437,
// cp850, cp1250, cp1252 on every host (the case and a missing hyphen do not
// matter: iso8859-1, CP1252), and on POSIX any other name that iconv knows.
// Every function returns false with the reason (code_page) when the host
// cannot convert that code page.

// bytes[i] = the byte that stands for chars[i] (a Unicode code point) in the
// code page, or -1 when no single byte does. No best-fit replacements.
bool encode_code_page(std::string_view name, const std::vector<char32_t>& chars,
                      std::vector<int>& bytes, failure& reason);

// chars[b] = the code point of byte b in the code page, or -1 when the byte
// stands for no character there.
bool decode_code_page(std::string_view name, std::array<std::int32_t, 256>& chars, failure& reason);

// ---- Installed data ---------------------------------------------------------

// The folder of data installed with the programs: relative (a path from the
// running program's own folder, "../share/tramutex/tabelle" or, in the
// Windows zip, "tabelle") when that folder is there, so that an installation
// moved elsewhere still finds its data; else fixed, the folder fixed when the
// programs were built ("" for none).
std::string installed_folder(std::string_view fixed, std::string_view relative);

// What separates the folders of a list in an environment variable: ':' on
// POSIX, ';' on Windows.
char folder_list_separator();

}  // namespace records::platform

#endif  // TRAMUTEX_RECORDS_PLATFORM_H_
