// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tests/e2e.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// A variable that is set but empty counts as unset and gives the fallback. The options of main
// arrive here too, since main stores them with setenv before any test runs.
std::string env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : std::string(fallback);
}

// Splits at white space and knows no quotes, so a path with a space in it comes apart. Text that
// is empty or all blanks gives no words, which program_command takes as no runner.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> w;
  std::istringstream in(text);
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// Binary mode keeps carriage returns and a byte 26 as they are. A file that cannot be opened gives
// an empty string, the same as an empty file, so check_files asks whether the file is there before
// it reads.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. If the file cannot be opened, the write fails as well and the
// result is false.
bool write_all(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Puts one starting file or folder in place and sets why only on failure. A name ending in '/'
// makes a folder and its bytes are not used. For a file the order matters: the bytes go first,
// since writing would change the time and a read-only file might refuse them.
bool lay_down(const fs::path& root, const file& f, std::string& why) {
  std::error_code ec;
  fs::path p = root / f.name;
  if (!f.name.empty() && f.name.back() == '/') {
    fs::create_directories(p, ec);
    if (ec) why = "cannot make folder " + f.name + ": " + ec.message();
    return !ec;
  }
  // The error code is tested, not the result: create_directories returns false without an error
  // when the folder is already there, as root is for a plain name such as x.bra.
  fs::create_directories(p.parent_path(), ec);
  if (ec || !write_all(p, f.bytes)) {
    why = "cannot write " + f.name;
    return false;
  }
  // 0 stands for no time asked, and the file keeps the time of its writing. Otherwise the access
  // and modification times both become that whole second.
  if (f.mtime != 0) {
    struct timespec times[2] = {{f.mtime, 0}, {f.mtime, 0}};
    if (utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) {
      why = "cannot set the time of " + f.name;
      return false;
    }
  }
  if (f.read_only && chmod(p.c_str(), 0444) != 0) {
    why = "cannot make " + f.name + " read-only";
    return false;
  }
  return true;
}

// Every regular file below root, as '/'-separated relative names.
std::set<std::string> files_below(const fs::path& root) {
  std::set<std::string> names;
  std::error_code ec;
  // The walk goes on by increment(ec), so a folder that cannot be read ends it without an
  // exception.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    // Folders are not collected, so an empty folder left behind is not reported. Names come out as
    // uscita/x-cnv.txt, the form the rows use, and can be looked up in the listed set as they are.
    if (it->is_regular_file(e2)) names.insert(it->path().lexically_relative(root).generic_string());
  }
  return names;
}

// What is wrong with the files after the run; empty when all is as expected.
std::string check_files(const fs::path& root, const row& r) {
  std::string problems;
  std::set<std::string> listed;
  for (const after& a : r.files_after) {
    fs::path p = root / a.name;
    std::error_code ec;
    // symlink_status looks at the link itself. A link to nowhere therefore counts as existing for
    // absent, and a link to a good file does not count as regular for present or exact.
    fs::file_status st = fs::symlink_status(p, ec);
    bool exists = !ec && fs::exists(st);
    bool regular = exists && fs::is_regular_file(st);
    switch (a.what) {
      case after::absent:
        if (exists) problems += "  " + a.name + ": should be absent but exists\n";
        break;
      case after::present:
        listed.insert(a.name);
        if (!regular) problems += "  " + a.name + ": should be a file but is missing\n";
        break;
      case after::exact: {
        listed.insert(a.name);
        if (!regular) {
          problems += "  " + a.name + ": should hold " + shown(a.bytes) + " but is missing\n";
          break;
        }
        std::string want = a.bytes;
        // Puts the run's folder in place of each {folder} mark, for files in which the program
        // writes full paths. The folder's name is known only once the run has one, so the row
        // cannot hold it.
        if (a.in_folder) {
          const std::string mark = "{folder}";
          for (std::size_t at; (at = want.find(mark)) != std::string::npos;)
            want.replace(at, mark.size(), root.string());
        }
        std::string got = read_all(p);
        if (got != want)
          problems += "  " + a.name + ":\n    expected " + shown(want) + "\n    actual   " +
                      shown(got) + "\n";
        break;
      }
    }
  }
  // Comes after the loop because listed is complete only then. Names expected to be absent are not
  // in it.
  if (r.no_other_files) {
    for (const std::string& n : files_below(root))
      if (listed.count(n) == 0) problems += "  " + n + ": a file that should not be there\n";
  }
  return problems;
}

}  // namespace

// mkdtemp fills in the X's inside tmpl itself, so tmpl holds the real name afterwards. canonical
// resolves links in the temporary path, so that it agrees with the path a program gets when it
// asks for its working folder. On failure path_ stays empty, which callers test before using the
// folder.
folder::folder() {
  std::string tmpl = (fs::temp_directory_path() / "tramutex-e2e-XXXXXX").string();
  if (mkdtemp(tmpl.data()) != nullptr) path_ = fs::canonical(tmpl);
}

// Removes the folder and all in it, unless none was made or keep() asked for it to stay.
folder::~folder() {
  if (path_.empty() || keep_) return;
  std::error_code ec;
  // Read-only folders inside are opened up first, so that all of it goes.
  for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    // The rights are added before the iterator steps on, and so before it goes down into that
    // folder. Links are passed over because permissions would follow them and change something
    // outside.
    if (it->is_directory(e2) && !it->is_symlink(e2))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, e2);
  }
  // The walk does not visit the top folder itself, and removing its entries needs write and search
  // rights on it.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string folder::at(const std::string& name) const { return (path_ / name).string(); }

void folder::put(const std::string& name, const std::string& bytes) const {
  std::error_code ec;
  fs::create_directories((path_ / name).parent_path(), ec);
  write_all(path_ / name, bytes);
}

std::string folder::get(const std::string& name) const { return read_all(path_ / name); }

// Gives a file of the wanted length without writing its bytes; they read as zeros. The unnamed
// stream creates the file and closes it at the end of its statement, and resize_file needs a file
// that exists.
void folder::sparse(const std::string& name, long long size) const {
  std::ofstream(path_ / name);
  std::error_code ec;
  fs::resize_file(path_ / name, static_cast<std::uintmax_t>(size), ec);
}

// Lists one level, files and folders alike. Directory order is not fixed, so the names are sorted
// to make the result comparable: entries b and a give "a b". An empty or missing folder gives an
// empty string.
std::string folder::names(const std::string& sub) const {
  std::vector<std::string> v;
  std::error_code ec;
  for (fs::directory_iterator it(path_ / sub, ec), end; !ec && it != end; it.increment(ec))
    v.push_back(it->path().filename().string());
  std::sort(v.begin(), v.end());
  std::string out;
  for (const std::string& n : v) out += (out.empty() ? "" : " ") + n;
  return out;
}

// Searches all levels below sub and matches part against the file's own name, not its folders. -1
// means that no file matched, which keeps it apart from 0 for an empty file.
long long folder::largest(const std::string& sub, const std::string& part) const {
  long long most = -1;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_ / sub, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code e2;
    if (it->is_regular_file(e2) && it->path().filename().string().find(part) != std::string::npos)
      most = std::max(most, static_cast<long long>(it->file_size(e2)));
  }
  return most;
}

after exact(std::string name, std::string bytes) {
  return {std::move(name), after::exact, std::move(bytes)};
}
// The last value sets in_folder, which makes check_files expand {folder} in the bytes before it
// compares.
after exact_in_folder(std::string name, std::string bytes) {
  return {std::move(name), after::exact, std::move(bytes), true};
}
after present(std::string name) { return {std::move(name), after::present, {}}; }
after absent(std::string name) { return {std::move(name), after::absent, {}}; }

// Tells which line ends the program writes and whether posix_only rows are skipped. It is set
// apart from under_wine, which goes by the runner.
bool windows_host() { return env("TRAMUTEX_E2E_HOST", "posix") == "windows"; }

// Puts a carriage return before each line feed for a Windows host, so "a\nb" becomes "a\r\nb". One
// already there is kept and would be doubled, so expected console text is written with bare line
// feeds.
std::string host_lines(std::string_view text, bool windows) {
  if (!windows) return std::string(text);
  std::string s;
  for (char c : text) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

// Makes bytes readable on one line of a failure message, with line ends, quotes and bytes outside
// printable ASCII escaped.
std::string shown(std::string_view bytes) {
  std::string s = "\"";
  for (char ch : bytes) {
    // Where char is signed, a byte such as 0xc3 would be negative and print as ffffffc3. As
    // unsigned char it prints as \xc3, which fits buf with room to spare.
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n':
        s += "\\n";
        break;
      case '\r':
        s += "\\r";
        break;
      case '\t':
        s += "\\t";
        break;
      case '"':
        s += "\\\"";
        break;
      case '\\':
        s += "\\\\";
        break;
      default:
        if (c < 32 || c > 126) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          s += buf;
        } else {
          s += static_cast<char>(c);
        }
    }
  }
  return s + "\"";
}

// Compares console text and returns an empty string on a match, else the first difference. The
// mark any_line in expected stands for one line of any text that is not empty, with its line end.
// Expected "a\n", mark, "b\n" against "a\nxyz\nb\n": the first piece moves at to 2, the mark takes
// xyz and its end and moves it to 6, the last piece ends at 8, the full length.
std::string match_console(std::string_view expected, std::string_view actual, bool windows) {
  const std::string eol = host_lines("\n", windows);
  std::size_t at = 0;  // position in actual
  std::size_t from = 0;
  while (true) {
    std::size_t mark = expected.find(any_line, from);
    std::size_t n = mark == std::string_view::npos ? std::string_view::npos : mark - from;
    // Just the expected side is translated. The actual bytes stay as written, so a missing or
    // extra carriage return shows as a difference.
    std::string piece = host_lines(expected.substr(from, n), windows);
    std::string_view rest = actual.substr(at);
    // Also true when the output stops early, since a shorter rest cannot equal the piece. The
    // message then shows an empty or short actual part.
    if (rest.substr(0, piece.size()) != piece) {
      std::size_t i = 0;
      while (i < piece.size() && i < rest.size() && piece[i] == rest[i]) ++i;
      return "differ at byte " + std::to_string(at + i) + ": expected " +
             shown(piece.substr(i, 60)) + ", actual " + shown(rest.substr(i, 60));
    }
    at += piece.size();
    if (mark == std::string_view::npos) break;
    // The mark needs at least one byte before the line end, so end == at, an empty line, is a
    // mismatch like a line with no end.
    std::size_t end = actual.find(eol, at);
    if (end == std::string_view::npos || end == at)
      return "expected any one line at byte " + std::to_string(at) + ", actual " +
             shown(actual.substr(at, 60));
    at = end + eol.size();
    from = mark + any_line.size();
  }
  // All pieces have matched by now; what is left in actual was not expected.
  if (at != actual.size())
    return "unexpected bytes after the end, at byte " + std::to_string(at) + ": " +
           shown(actual.substr(at, 120));
  return {};
}

// Wine writes messages of its own ("wine: ...") to the program's standard
// error; they are not the program's.
bool strace_works() { return std::system("strace -o /dev/null true >/dev/null 2>&1") == 0; }

// Builds the front of a command, to be followed by the program and its arguments. LeakSanitizer
// does not work under ptrace, which strace uses, so it is turned off through env for that command
// alone. It goes after the options already given, so that it prevails: abort_on_error=1 becomes
// abort_on_error=1:detect_leaks=0.
std::vector<std::string> traced(std::vector<std::string> strace_args) {
  const char* given = std::getenv("ASAN_OPTIONS");
  std::string options = given != nullptr && *given != '\0' ? std::string(given) + ":" : "";
  std::vector<std::string> cmd = {"env", "ASAN_OPTIONS=" + options + "detect_leaks=0", "strace"};
  cmd.insert(cmd.end(), strace_args.begin(), strace_args.end());
  return cmd;
}

// Reads an strace log line by line and checks the order that makes a rename last through a crash:
// sync the file, rename it, then open and sync its folder before the next rename. For example,
// openat of d/t gives 3, fsync(3), rename of d/t to d/x, openat of d with O_DIRECTORY gives 4,
// fsync(4): no fault, and renames is 1. The result is empty when there is no fault.
std::string durability_faults(const std::string& log, int& renames) {
  // The patterns match calls that succeeded: a result of 0, or a descriptor for an open. A failed
  // call shows -1 and is passed over.
  static const std::regex rename_re(
      R"re(rename(?:at2?)?\(.*?"([^"]*)".*"([^"]*)"[^"]*\)\s+=\s+0)re");
  static const std::regex open_dir_re(
      R"re(open(?:at)?\(.*"([^"]*)",.*O_DIRECTORY.*\)\s+=\s+(\d+))re");
  // Matches folder opens as well, so the loop has to try open_dir_re before it.
  static const std::regex open_file_re(R"re(open(?:at)?\(.*"([^"]*)",.*\)\s+=\s+(\d+))re");
  static const std::regex fsync_re(R"re(fsync\((\d+)\)\s+=\s+0)re");
  std::string faults;
  std::istringstream lines(log);
  std::vector<std::string> renamed;            // the folders still owed a sync
  std::map<std::string, std::string> dir_fd;   // descriptor -> the folder it has open
  std::map<std::string, std::string> file_fd;  // descriptor -> the file it has open
  std::set<std::string> synced;                // files whose descriptor was synced
  renames = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_search(line, m, rename_re)) {
      if (synced.count(m[1]) == 0)
        faults += "a file renamed into place that was not synced to the disk first: " + line + "\n";
      if (!renamed.empty())
        faults += "a rename before the folder of the last one was synced: " + line + "\n";
      // The folder owed a sync is the target's text up to its last slash: d/x gives d, and a bare
      // x gives the current folder, ".".
      std::string target = m[2];
      std::size_t slash = target.rfind('/');
      renamed.push_back(slash == std::string::npos ? "." : target.substr(0, slash));
      ++renames;
    } else if (std::regex_search(line, m, open_dir_re)) {
      // Closes are not followed. A descriptor number is used again after a close, so a new open
      // takes the number away from whatever the other map held under it.
      dir_fd[m[2]] = m[1];
      file_fd.erase(m[2]);
    } else if (std::regex_search(line, m, open_file_re)) {
      file_fd[m[2]] = m[1];
      dir_fd.erase(m[2]);
      // A file opened again may get new bytes, so its earlier sync no longer counts.
      synced.erase(m[1]);
    } else if (std::regex_search(line, m, fsync_re)) {
      if (auto f = file_fd.find(m[1]); f != file_fd.end()) synced.insert(f->second);
      auto it = dir_fd.find(m[1]);
      // Names are compared as text, so the folder must be opened under the same spelling that the
      // rename used.
      if (it != dir_fd.end() && !renamed.empty() && it->second == renamed.back()) renamed.clear();
    }
  }
  if (!renamed.empty()) faults += "the last rename was not made durable\n";
  return faults;
}

// Looks at the last part of the runner's first word, so /usr/bin/wine64 counts and env wine does
// not. rfind with position 0 is a test of the beginning.
bool under_wine() {
  std::vector<std::string> runner = words(env("TRAMUTEX_E2E_RUNNER", ""));
  return !runner.empty() && fs::path(runner[0]).filename().string().rfind("wine", 0) == 0;
}

namespace {

// Drops whole lines that begin with "wine: " and keeps the others byte for byte, a last line
// without its end included. Without Wine the text is returned unchanged, so such a line from the
// program itself would be compared.
std::string without_runner_lines(const std::string& err) {
  if (!under_wine()) return err;
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    std::size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 6, "wine: ") != 0) kept.append(err, at, end - at);
    at = end;
  }
  return kept;
}

}  // namespace

// The order is runner words, program, arguments. With no runner the program itself is first and is
// what gets executed. default_program serves when the environment names none.
std::vector<std::string> program_command(const std::vector<std::string>& args) {
  std::vector<std::string> argv = words(env("TRAMUTEX_E2E_RUNNER", ""));
  argv.push_back(env("TRAMUTEX_E2E_PROGRAM", default_program));
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

// The argument vector for exec: pointers into argv, ended by a null.
std::vector<char*> c_argv(std::vector<std::string>& argv) {
  std::vector<char*> v;
  // The pointers stay good only while argv lives and is not changed, so callers keep it until the
  // program has been started.
  for (std::string& a : argv) v.push_back(a.data());
  v.push_back(nullptr);
  return v;
}

// Starts the program in a process group of its own, in folder, reading in,
// writing out, its standard error into err_name; the child closes close_too
// before exec. Returns the pid, or -1 with o.failure set.
pid_t spawn(outcome& o, const std::string& folder, int in, int out, const std::string& err_name,
            std::vector<char*>& cargv, std::initializer_list<int> close_too) {
  pid_t pid = fork();
  if (pid < 0) {
    o.failure = std::string("fork: ") + std::strerror(errno);
    return -1;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    setpgid(0, 0);
    // Opened before chdir, so err_name is taken from the parent's working folder.
    int err = open(err_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0)
      _exit(126);
    // A child that kept the write end of its own input pipe would not see the end of its input
    // when the parent closes its side.
    for (int fd : close_too) close(fd);
    // Runs after chdir, so a relative program path with a slash is looked up from the run's
    // folder; a bare name is searched in PATH.
    execvp(cargv[0], cargv.data());
    // _exit leaves out the exit handlers and the buffered output copied from the parent at fork.
    // 127 means the exec failed and 126 that the set-up did; take_status tells them from a normal
    // end.
    _exit(127);
  }
  return pid;
}

// Ends a run that went past its time: its whole process group goes.
void kill_run(outcome& o, pid_t pid, int& wstatus) {
  // The group may not exist yet if the child has not reached setpgid, hence the second kill by
  // pid. The wait that follows collects the child, so none is left as a zombie.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, &wstatus, 0);
  o.timed_out = true;
}

// The exit status of a run that ended by itself.
void take_status(outcome& o, int wstatus, const std::string& program) {
  // A run stopped for time or ended by a signal gets no status here. 126 and 127 are reserved for
  // a failed start, so no row can expect them from the program.
  if (!o.timed_out && WIFEXITED(wstatus)) {
    o.status = WEXITSTATUS(wstatus);
    if (o.status == 126 || o.status == 127)
      o.failure = "the program could not be started: " + shown(program);
  }
}

// Starts a command and returns its pid at once, leaving the caller to wait for it, as wait_limited
// can. A negative in_fd means no input. env adds NAME=value settings for the child alone. The
// result is -1 if the fork failed.
pid_t start(const std::string& folder, std::vector<std::string> command, int in_fd, int out_fd,
            const std::string& err_path, const std::vector<std::string>& env) {
  std::vector<char*> cargv = c_argv(command);
  std::vector<std::string> settings = env;  // putenv keeps the pointers
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    // Ignored signals stay ignored across exec, and main ignores SIGPIPE. The defaults are put
    // back so that the command meets these signals as it would when started from a shell.
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_DFL);
    for (std::string& e : settings) putenv(e.data());
    int in = in_fd >= 0 ? in_fd : open("/dev/null", O_RDONLY);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(folder.c_str()) != 0)
      _exit(126);
    execvp(cargv[0], cargv.data());
    _exit(127);
  }
  return pid;
}

// Returns the raw wait status, to be read with WIFEXITED and the like, or -1 if the time ran out
// and the group was killed. This relies on the child leading its own group, as start makes it.
int wait_limited(int pid, int timeout_s) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int ws = 0;
  while (waitpid(pid, &ws, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &ws, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return ws;
}

// Runs a command to its end with files as its streams. Files cannot fill up as a pipe does, so
// nothing has to be read while the program runs and the loop just waits for the end or the time
// limit.
outcome run_command(const std::string& folder, const std::optional<std::string>& input,
                    std::vector<std::string> argv, int timeout_s) {
  outcome o;
  // The captured streams live beside the run's folder, not in it.
  e2e::folder io;
  if (io.path().empty()) {
    o.failure = "cannot make a temporary folder";
    return o;
  }
  fs::path in_path = io.path() / "stdin";
  fs::path out_path = io.path() / "stdout";
  fs::path err_path = io.path() / "stderr";
  if (input && !write_all(in_path, *input)) {
    o.failure = "cannot write the input";
    return o;
  }
  if (argv.empty()) {
    o.failure = "no command";
    return o;
  }
  std::vector<char*> cargv = c_argv(argv);
  // With no input the program reads from /dev/null and meets the end at its first read.
  std::string in_name = input ? in_path.string() : std::string("/dev/null");
  // dup2 does not copy the close-on-exec flag, so the copies on 0 and 1 live on while these
  // descriptors close at exec. That is why spawn gets an empty close_too here.
  int in = open(in_name.c_str(), O_RDONLY | O_CLOEXEC);
  int out = open(out_path.string().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t pid = spawn(o, folder, in, out, err_path.string(), cargv, {});
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  if (pid < 0) return o;

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  int wstatus = 0;
  while (true) {
    pid_t w = waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) break;
    // 0 means still running and an interrupted wait is tried again; any other error ends the run
    // with a failure.
    if (w < 0 && errno != EINTR) {
      o.failure = std::string("waitpid: ") + std::strerror(errno);
      return o;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill_run(o, pid, wstatus);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  take_status(o, wstatus, argv[0]);
  // Read after a stop for time too, so the failure message can show how far the program came.
  o.out = read_all(out_path);
  o.err = read_all(err_path);
  return o;
}

// Plays a user at the keyboard: it sends the next reply only after new output that does not end in
// a line end. Pipes join it to the program, and one loop reads output, looks for the end, sends
// replies and watches the time.
outcome run_paced(const std::string& folder, const std::string& input,
                  std::vector<std::string> argv, int timeout_s) {
  outcome o;
  e2e::folder io;
  if (io.path().empty() || argv.empty()) {
    o.failure = "cannot make a temporary folder";
    return o;
  }
  fs::path err_path = io.path() / "stderr";
  std::vector<char*> cargv = c_argv(argv);

  // The replies, each with its line end (the last may have none).
  std::vector<std::string> replies;
  // Cuts the input after each line feed: "lettera.bra\n1\n" gives two replies, and "fine" with no
  // line feed is one reply as it stands.
  for (std::size_t at = 0; at < input.size();) {
    std::size_t end = input.find('\n', at);
    end = end == std::string::npos ? input.size() : end + 1;
    replies.push_back(input.substr(at, end - at));
    at = end;
  }

  int in_pipe[2];
  int out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) {
    o.failure = std::string("pipe: ") + std::strerror(errno);
    return o;
  }
  pid_t pid = spawn(o, folder, in_pipe[0], out_pipe[1], err_path.string(), cargv,
                    {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]});
  if (pid < 0) {
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) close(fd);
    return o;
  }
  // The parent gives up the child's ends. If it kept the read end of the input pipe, a write to a
  // program that has ended would go into the pipe instead of failing.
  close(in_pipe[0]);
  close(out_pipe[1]);
  int to_child = in_pipe[1];
  int from_child = out_pipe[0];
  // Without this, drain would block on a silent program and the time limit would not be reached.
  fcntl(from_child, F_SETFL, fcntl(from_child, F_GETFL) | O_NONBLOCK);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  std::size_t next = 0;     // the next reply to send
  std::size_t seen_at = 0;  // output length when the last reply was sent
  bool exited = false;
  int wstatus = 0;
  auto drain = [&] {
    char buf[4096];
    for (ssize_t n; (n = read(from_child, buf, sizeof buf)) > 0;) o.out.append(buf, n);
  };
  while (true) {
    drain();
    if (!exited && waitpid(pid, &wstatus, WNOHANG) == pid) exited = true;
    if (exited) {
      // Output may have come between the first drain and the exit seen by waitpid, so the pipe is
      // read once more.
      drain();
      break;
    }
    // Something new on the screen that ends without a line end: a prompt.
    if (next < replies.size() && o.out.size() > seen_at && o.out.back() != '\n') {
      const std::string& reply = replies[next++];
      if (write(to_child, reply.data(), reply.size()) < 0) {
        // The program no longer reads; it is about to end.
      }
      // The next reply now needs output beyond this length, so one prompt cannot draw two replies.
      seen_at = o.out.size();
      // Closing after the last reply gives the program an end of input, which rows ending in an
      // unfinished line depend on. -1 keeps the close after the loop from doing it twice.
      if (next == replies.size()) {
        close(to_child);
        to_child = -1;
      }
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill_run(o, pid, wstatus);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (to_child >= 0) close(to_child);
  close(from_child);
  take_status(o, wstatus, argv[0]);
  o.err = read_all(err_path);
  return o;
}

// Reads a file from the source tree that the build names. A missing one is recorded as a test
// failure and gives an empty string, and the test goes on.
std::string source_file(const std::string& path) {
  fs::path p = fs::path(TRAMUTEX_SOURCE_DIR) / path;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) {
    ADD_FAILURE() << "missing source file " << p;
    return {};
  }
  return read_all(p);
}

// tm counts years from 1900 and months from 0, so March 1995 is 95 and 2. With tm_isdst at -1,
// mktime finds out itself whether summer time holds; the result depends on the time zone in force.
std::time_t local_time(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

// Gives exactly width bytes, cut or filled at the right: at width 4, "ab" gets two blanks and
// "abcde" becomes "abcd". It counts bytes, so an accented letter in UTF-8 takes two.
std::string pad(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::string rjust(std::string_view text, std::size_t width) {
  // Longer text keeps its first width bytes. The test also keeps the unsigned difference below
  // from wrapping round to a huge count.
  if (text.size() >= width) return std::string(text.substr(0, width));
  return std::string(width - text.size(), ' ') + std::string(text);
}

// googletest finds this through the namespace of row and uses it to print the parameter, so
// failures and test lists show the name.
void PrintTo(const row& r, std::ostream* os) { *os << r.name; }

std::string row_name(const testing::TestParamInfo<row>& info) { return info.param.name; }

// Keeps rows in which something is typed. run_paced closes the program's input only after sending
// the last reply, so with no reply the program would wait for an end of input until the time ran
// out.
std::vector<row> with_replies(const std::vector<row>& rows) {
  std::vector<row> kept;
  for (const row& r : rows)
    if (r.input && !r.input->empty()) kept.push_back(r);
  return kept;
}

namespace {

// Runs one row; paced, each reply is sent only once a prompt is on the
// screen.
void check_row(const row& r, bool paced) {
  // Both skips come before anything is made on disk. GTEST_SKIP and the ASSERT macros return from
  // the function, and the folder's destructor then clears up.
  if (r.posix_only && windows_host()) GTEST_SKIP() << "a POSIX host's own behaviour";
  if (r.unprivileged && geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";

  folder dir;
  ASSERT_FALSE(dir.path().empty()) << "cannot make a temporary folder";
  for (const file& f : r.files) {
    std::string why;
    ASSERT_TRUE(lay_down(dir.path(), f, why)) << why;
  }

  const int timeout_seconds = std::atoi(env("TRAMUTEX_E2E_TIMEOUT", "20").c_str());
  outcome o =
      paced ? run_paced(dir.path().string(), r.input.value_or(""), program_command(r.args),
                        timeout_seconds)
            : run_command(dir.path().string(), r.input, program_command(r.args), timeout_seconds);
  // A program that could not be run ends the test here; comparing its empty streams would only add
  // noise.
  ASSERT_TRUE(o.failure.empty()) << o.failure;

  // The checks below add failures without returning, so one run reports status, both streams and
  // files together. ok remembers whether any of them failed, for the choice to keep the folder.
  bool ok = true;
  if (o.timed_out) {
    ok = false;
    ADD_FAILURE() << "no end after " << timeout_seconds << " s"
                  << (paced ? " (a reply waiting for its prompt, or a prompt looping?)\n"
                            : " (a prompt looping?)\n")
                  << "stdout so far: " << shown(o.out.substr(0, 2000));
  } else {
    if (o.status != r.status) {
      ok = false;
      ADD_FAILURE() << "exit status " << o.status << ", expected " << r.status;
    }
    const bool windows = windows_host();
    std::string d = match_console(r.out, o.out, windows);
    if (!d.empty()) {
      ok = false;
      ADD_FAILURE() << "stdout " << d << "\n  expected " << shown(host_lines(r.out, windows))
                    << "\n  actual   " << shown(o.out);
    }
    // Taken out before the comparison so that a runner's own lines do not count against the
    // program. Standard output is compared as it came.
    o.err = without_runner_lines(o.err);
    d = match_console(r.err, o.err, windows);
    if (!d.empty()) {
      ok = false;
      ADD_FAILURE() << "stderr " << d << "\n  expected " << shown(host_lines(r.err, windows))
                    << "\n  actual   " << shown(o.err);
    }
  }
  std::string files = check_files(dir.path(), r);
  if (!files.empty()) {
    ok = false;
    ADD_FAILURE() << "files after the run:\n" << files;
  }
  // The variable only has to exist; its value is not looked at. A run that passed is removed even
  // then.
  if (!ok && std::getenv("TRAMUTEX_E2E_KEEP") != nullptr) {
    dir.keep();
    std::cerr << "kept " << dir.path() << "\n";
  }
}

}  // namespace

TEST_P(RowTest, Run) { check_row(GetParam(), false); }

// The same row with each reply typed only after the program has shown
// something that ends without a line end, as a prompt does: a prompt that
// is not pushed to the screen before the reply is read makes the run wait
// until it is stopped.
TEST_P(PacedRowTest, RepliesAfterPrompts) { check_row(GetParam(), true); }
// A program whose rows type nothing has no paced run.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(PacedRowTest);

}  // namespace e2e

// Options after the test framework's own: --e2e-program=PATH, --e2e-runner=WORDS
// and --e2e-host=NAME stand for the environment variables of the same names.
int main(int argc, char** argv) {
  // Goes first because it takes the framework's own options out of argv; the loop below treats
  // what is left as its own or as unknown.
  testing::InitGoogleTest(&argc, argv);
  const struct {
    const char* option;
    const char* variable;
  } options[] = {{"--e2e-program=", "TRAMUTEX_E2E_PROGRAM"},
                 {"--e2e-runner=", "TRAMUTEX_E2E_RUNNER"},
                 {"--e2e-host=", "TRAMUTEX_E2E_HOST"}};
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    bool known = false;
    for (const auto& o : options) {
      std::string_view prefix = o.option;
      if (a.substr(0, prefix.size()) == prefix) {
        // The value is all that follows the '=', so --e2e-host=windows sets windows. The final 1
        // overwrites, so an option beats a variable already in the environment.
        setenv(o.variable, std::string(a.substr(prefix.size())).c_str(), 1);
        known = true;
      }
    }
    if (!known) {
      std::cerr << "unknown option " << a << "\n";
      return 2;
    }
  }
  // Comes after the options, since one of them may name the runner. It silences Wine's debug
  // output, and the 0 leaves a WINEDEBUG set by the user in force.
  if (e2e::under_wine()) setenv("WINEDEBUG", "-all", 0);
  // The rows expect the programs' own Italian texts whatever language the
  // runner's environment asks for; the rows of the languages set their own.
  for (const char* v : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) unsetenv(v);
  // LANG has effect only where the variables removed above are unset, as they take precedence over
  // it.
  setenv("LANG", "C.UTF-8", 1);
  std::signal(SIGPIPE, SIG_IGN);  // a program that ends before its replies are sent
  return RUN_ALL_TESTS();
}
