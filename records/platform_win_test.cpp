// SPDX-License-Identifier: LGPL-2.1-or-later
// Checks of the record layer on a Windows host (run natively or under Wine by
// scripts/test-windows.sh), where GoogleTest is not at hand.
//
//   tramutex_win_test        file and listing checks in a fresh folder made in
//                            the current folder; exit status 0 when all hold
//   tramutex_win_test echo   copies the console input to the console output,
//                            one free-form line " [text]" per line read (a
//                            "~" after it when the line had no line end),
//                            then " fine" on standard error; exit status 3
//   tramutex_win_test listing
//                            runs the listing command in the current folder,
//                            then writes " fine" on standard error; exit
//                            status 3
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "records/field.h"
#include "records/listing.h"
#include "records/platform.h"
#include "records/textfile.h"
#include "records/units.h"

namespace fs = std::filesystem;

namespace records {

namespace {

constexpr int u9 = 9;

std::string slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void lay(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

// Shows control bytes so a failing case prints readably.
std::string shown(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c < 32 || c > 126) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else
      out += static_cast<char>(c);
  }
  return out;
}

// Files of the current folder whose names hold ".tmp": what a failed
// replacement must not leave behind.
std::string temps() {
  std::string out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(".", ec)) {
    std::string n = e.path().filename().string();
    if (n.find(".tmp") != std::string::npos) out += " " + n;
  }
  return out;
}

// Every line of a text unit, read to its end: "a|b|c~|end", where "~" marks
// a last line without line end.
std::string lines_of(int u) {
  std::string out, line;
  bool eol = false;
  while (read_line(u, line, eol) == io::ok) out += line + (eol ? "" : "~") + "|";
  return out + "end";
}

std::string io_name(io r) { return r == io::ok ? "ok" : r == io::end ? "end" : "error"; }

// Writes the lines through unit 9 to name and closes it; the close's result.
std::string write_file(const std::string& name, const std::vector<std::string>& lines) {
  if (open_write(u9, name, kind::text) != io::ok) return "open error";
  for (const std::string& l : lines) write_line(u9, {l});
  return io_name(close_unit(u9));
}

// The names that the catalogue takes from a listing file: from line 6 on,
// while column 1 is above the blank, the 32 columns from the name column (45
// when line 5 begins with ".", else 37), trailing blanks cut; "|" between.
// Lines without CR LF end are flagged.
std::string names_in(const std::string& text) {
  std::string out;
  std::size_t col = 37, i = 0, n = 0;
  while (i < text.size()) {
    std::size_t j = text.find('\n', i);
    if (j == std::string::npos) return out + "<last line without line end>";
    if (j == i || text[j - 1] != '\r') return out + "<line without CR>";
    std::string line = text.substr(i, j - 1 - i);
    i = j + 1;
    ++n;
    if (n == 5) col = !line.empty() && line[0] == '.' ? 45 : 37;
    if (n < 6) continue;
    if (line.empty() || !above_blank(line[0])) break;
    line.resize(col + 31, ' ');
    std::string name = line.substr(col - 1, 32);
    name.erase(name.find_last_not_of(' ') + 1);
    out += (out.empty() ? "" : "|") + name;
  }
  return out;
}

struct check {
  const char* what;
  std::function<std::string()> run;
  std::string want;
};

// Each check runs in a folder of its own, which is removed afterwards.
std::vector<check> checks() {
  return {
      {"text file lines end in CR LF, no CR doubled",
       [] {
         std::string r = write_file("prova.txt", {"uno", "due tre"});
         return r + " " + shown(slurp("prova.txt"));
       },
       "ok  uno\\r\\n due tre\\r\\n"},
      {"a rewrite replaces a longer file whole",
       [] {
         lay("tramutex.t12", std::string(3, 'x') + "\r\n" + std::string(70, 'y') + "\r\nzz\r\n");
         std::string r = write_file("tramutex.t12", {"nuovo"});
         return r + " " + shown(slurp("tramutex.t12")) + temps();
       },
       "ok  nuovo\\r\\n"},
      {"a rewrite names the file without regard to case",
       [] {
         lay("Tramutex.PTH", "old\r\n");
         std::string r = write_file("tramutex.pth", {"new"});
         return r + " " + shown(slurp("Tramutex.PTH"));
       },
       "ok  new\\r\\n"},
      {"a rewrite over a folder fails, keeps it, leaves no temporary file",
       [] {
         fs::create_directory("tramutex.pth");
         std::string r = write_file("tramutex.pth", {"x"});
         bool reason = unit_reason(u9).kind != platform::why::none;
         return r + (reason ? " reason" : " no reason") +
                (fs::is_directory("tramutex.pth") ? " folder" : " gone") + temps();
       },
       "error reason folder"},
      {"a rewrite over a read-only file fails and keeps its content",
       [] {
         lay("sola.txt", "keep\r\n");
         SetFileAttributesA("sola.txt", FILE_ATTRIBUTE_READONLY);
         std::string r = write_file("sola.txt", {"x"});
         r += unit_reason(u9).kind == platform::why::none ? " no reason " : " reason ";
         SetFileAttributesA("sola.txt", FILE_ATTRIBUTE_NORMAL);
         return r + shown(slurp("sola.txt")) + temps();
       },
       "error reason keep\\r\\n"},
      {"lines read back without CR, last line without line end delivered",
       [] {
         lay("righe.txt", "a\r\nb\n\r\nc d\rx\r\nlast");
         if (open_read(u9, "righe.txt", kind::text) != io::ok) return std::string("open error");
         std::string r = lines_of(u9);
         return r + " " + io_name(close_unit(u9));
       },
       "a|b||c d\rx|last~|end ok"},
      {"names opened without regard to case, backslash as folder separator",
       [] {
         fs::create_directory("Sub");
         lay("Sub\\Alfa.Cod", "1\r\n");
         std::string out;
         for (const char* n :
              {"Sub\\Alfa.Cod", "SUB\\ALFA.COD", "sub\\alfa.cod", ".\\sub\\Alfa.cod"}) {
           io r = open_read(u9, n, kind::text);
           out += io_name(r) + (r == io::ok ? ":" + lines_of(u9) : "") + " ";
           (void)close_unit(u9);
         }
         return out;
       },
       "ok:1|end ok:1|end ok:1|end ok:1|end "},
      {"names pass to the system unchanged",
       [] {
         std::string out;
         for (const char* n : {"Sub\\Alfa.Cod", "C:\\x\\y.bra", " lead.txt", "a/b"})
           out += platform::os_name(n) + "|";
         return out;
       },
       "Sub\\Alfa.Cod|C:\\x\\y.bra| lead.txt|a/b|"},
      {"opening a folder or a missing file for reading fails with a reason",
       [] {
         fs::create_directory("cartella.bra");
         std::string out;
         for (const char* n : {"cartella.bra", "manca.bra", "nessuna\\manca.bra"}) {
           io r = open_read(u9, n, kind::block);
           out += io_name(r) + (unit_reason(u9).kind == platform::why::none ? "-" : "+") + " ";
         }
         return out;
       },
       "error+ error+ error+ "},
      {"the listing command lists code tables in the order the writer for POSIX does",
       [] {
         for (const char* n : {"Zeta.cod", "alfa.cod", "Brf.COD", "beta.Cod", "con spazio.cod"})
           lay(n, "1 t\r\n");
         lay("altro.txt", "");
         platform::run_listing(field<32>("dir *.cod>tabelle.txt").view());
         std::string listed = names_in(slurp("tabelle.txt"));
         std::string posix = names_in(listing_text("."));
         return listed + (listed == posix ? " (same)" : " (POSIX: " + posix + ")");
       },
       "alfa.cod|beta.Cod|Brf.COD|con spazio.cod|Zeta.cod (same)"},
      {"the listing keeps names of 32 characters whole and cuts longer ones",
       [] {
         std::string n32 = std::string(28, 'k') + ".cod", n33 = "m" + n32;
         lay(n32, "");
         lay(n33, "");
         lay("b.cod", "");
         platform::run_listing(field<32>("dir *.cod>tabelle.txt").view());
         return names_in(slurp("tabelle.txt"));
       },
       "b.cod|" + std::string(28, 'k') + ".cod|m" + std::string(28, 'k') + ".co"},
      {"an empty folder gives a listing without entries",
       [] {
         platform::run_listing(field<32>("dir *.cod>tabelle.txt").view());
         std::string text = slurp("tabelle.txt");
         return (text == "<missing>" ? text : "[" + names_in(text) + "]");
       },
       "[]"},
      {"devices are no files to read: each is a file that cannot be opened",
       [] {
         lay("vero.bra", "x");
         std::string out;
         for (const char* n : {"NUL", "nul.bra", "CON", "vero.bra"}) {
           io r = open_read(u9, n, kind::block);
           out += io_name(r) +
                  (r == io::ok || unit_reason(u9).kind != platform::why::none ? " " : "- ");
           (void)close_unit(u9);
         }
         return out;
       },
       "error error error ok "},
      {"a device name is no output: refused at once, with or without an extension, in any case",
       [] {
         lay("comune.bra", "x");
         std::string out;
         for (const char* n : {"COM1", "aux.cod", "Lpt9.txt", "prn", "CON.bra", "nul", "COM1 .txt",
                               "sub\\com3.bra", "comune.bra"}) {
           io r = open_write(u9, n, kind::block);
           out += io_name(r) +
                  (r == io::ok || unit_reason(u9).kind == platform::why::not_regular ? " " : "? ");
           (void)close_unit(u9);
         }
         return out + temps();
       },
       "error error error error error error error error ok "},
      {"the temporary names end: with every one taken, the opening fails",
       [] {
         const unsigned first = GetCurrentProcessId() % 100000;
         for (unsigned i = 0; i <= platform::max_temp_tries; ++i)
           lay(platform::temp_name("pieno.txt", first + i), "");
         io r = open_write(u9, "pieno.txt", kind::block);
         return io_name(r) +
                (unit_reason(u9).kind == platform::why::none ? " without a reason" : "");
       },
       "error"},
      {"the listing file is read back under the name tabelle.TXT",
       [] {
         lay("uno.cod", "");
         platform::run_listing(field<32>("dir *.cod>tabelle.txt").view());
         if (open_read(u9, "tabelle.TXT", kind::text) != io::ok) return std::string("open error");
         std::string text;
         std::string line;
         bool eol = false;
         while (read_line(u9, line, eol) == io::ok) text += line + "\r\n";
         (void)close_unit(u9);
         return names_in(text);
       },
       "uno.cod"},
      // A name in the ANSI code page (1252 under Wine's default locale) is
      // shown as UTF-8: "caffè" has the byte 0xE8, "€" the byte 0x80.
      {"a name in the ANSI code page is shown as UTF-8",
       [] { return platform::display_name("caff\xE8 \x80.brf"); }, "caff\xC3\xA8 \xE2\x82\xAC.brf"},
      {"an ASCII name is shown unchanged", [] { return platform::display_name("a\\b.cod"); },
       "a\\b.cod"},
  };
}

int run_checks() {
  std::error_code ec;
  fs::path home = fs::current_path(ec);
  fs::path root = home / ("win_test_" + std::to_string(GetCurrentProcessId()));
  int failed = 0, passed = 0, n = 0;
  for (const check& c : checks()) {
    fs::path dir = root / std::to_string(++n);
    fs::create_directories(dir, ec);
    fs::current_path(dir, ec);
    if (ec) {
      std::printf("FAIL %s: cannot enter %s\n", c.what, dir.string().c_str());
      ++failed;
      continue;
    }
    std::string got = c.run();
    close_all();
    fs::current_path(home, ec);
    if (got == c.want) {
      ++passed;
      std::printf("ok   %s\n", c.what);
    } else {
      ++failed;
      std::printf("FAIL %s\n     got  [%s]\n     want [%s]\n", c.what, shown(got).c_str(),
                  shown(c.want).c_str());
    }
  }
  fs::remove_all(root, ec);
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}

int echo() {
  std::string line;
  bool eol = false;
  while (read_line(unit_stdin, line, eol) == io::ok)
    write_line(unit_stdout, {"[" + line + "]" + (eol ? "" : "~")});
  // Once the input has ended it stays ended.
  if (read_line(unit_stdin, line, eol) != io::end) write_line(unit_stdout, {"input again"});
  write_line(unit_stderr, {"fine"});
  close_all();
  return 3;
}

int listing() {
  platform::run_listing(field<32>("dir *.cod>tabelle.txt").view());
  write_line(unit_stderr, {"fine"});
  close_all();
  return 3;
}

}  // namespace

}  // namespace records

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "echo") == 0) return records::echo();
  if (argc > 1 && std::strcmp(argv[1], "listing") == 0) return records::listing();
  return records::run_checks();
}
