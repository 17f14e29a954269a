// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/options.h"

#include <CLI/CLI.hpp>
#include <sstream>
#include <vector>

#include "tramuta/i18n.h"

namespace tramuta {

namespace {

// The whole number written in text, when it is one from min to max.
bool whole_number(const std::string& text, long long min, long long max, long long& n) {
  if (text.empty() || text.size() > 18) return false;
  n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n >= min && n <= max;
}

template <typename T>
CLI::Option* add_whole(CLI::App& app, const std::string& names, T& value, long long min,
                       long long max, const std::string& text) {
  CLI::Option* o = app.add_option(names, value, text)->type_name("N");
  std::string shown = o->get_name();
  o->check(CLI::Validator(
      [shown, min, max](std::string& v) {
        long long n = 0;
        return whole_number(v, min, max, n) ? std::string() : number_refusal(shown, v, min, max);
      },
      ""));
  return o;
}

// Where the description of an option or subcommand line begins: after its
// name and a run of at least two blanks; 0 when the line is not one.
std::size_t description_column(const std::string& line) {
  std::size_t lead = line.find_first_not_of(' ');
  if (lead == std::string::npos || lead == 0) return 0;
  std::size_t gap = line.find("  ", lead);
  if (gap == std::string::npos) return 0;
  std::size_t desc = line.find_first_not_of(' ', gap);
  return desc == std::string::npos ? 0 : columns(line.substr(0, desc));
}

// The byte offset of the character at column col.
std::size_t offset_of(const std::string& s, std::size_t col) {
  std::size_t i = 0;
  for (std::size_t c = 0; i < s.size() && c < col; ++c) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

// Breaks one line at its blanks; the lines after the first begin with indent
// blanks, and the lines before the last end with tail.
void wrap_line(std::string line, std::size_t indent, std::size_t width, const std::string& tail,
               std::string& out) {
  bool first = true;
  while (columns(line) > width) {
    std::size_t room = width - columns(tail);
    std::size_t cut = line.rfind(' ', offset_of(line, room));
    std::size_t floor = first ? line.find_first_not_of(' ') : indent;
    if (cut == std::string::npos || cut <= floor) cut = line.find(' ', offset_of(line, room));
    if (cut == std::string::npos) break;
    std::string head = line.substr(0, cut);
    while (!head.empty() && head.back() == ' ') head.pop_back();
    out += head + tail + "\n";
    std::size_t rest = line.find_first_not_of(' ', cut);
    if (rest == std::string::npos) return;
    line = std::string(indent, ' ') + line.substr(rest);
    first = false;
  }
  out += line + "\n";
}

}  // namespace

std::string number_refusal(const std::string& option, const std::string& given, long long min,
                           long long max) {
  return format(_("%1 %2: vale un numero intero da %3 a %4"), option, given, min, max);
}

CLI::Option* add_number(CLI::App& app, const std::string& names, long long& value, long long min,
                        long long max, const std::string& text) {
  return add_whole(app, names, value, min, max, text);
}

CLI::Option* add_number(CLI::App& app, const std::string& names, unsigned& value, long long min,
                        long long max, const std::string& text) {
  return add_whole(app, names, value, min, max, text);
}

std::size_t columns(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string fit_width(const std::string& text, std::size_t width) {
  std::string out;
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (columns(line) <= width) {
      out += line + "\n";
      continue;
    }
    if (line.rfind("  tramuta ", 0) == 0) {
      wrap_line(line, 4, width, " \\", out);
    } else if (std::size_t col = description_column(line); col > 0 && col < width / 2) {
      wrap_line(line, col, width, "", out);
    } else if (line[0] == ' ') {
      std::size_t lead = line.find_first_not_of(' ');
      wrap_line(line, lead >= 8 ? lead : lead + 2, width, "", out);
    } else {
      // Prose: what does not fit goes on at the start of the next line when
      // that goes on the same sentence.
      std::string rest;
      wrap_line(line, 0, width, "", rest);
      std::size_t last = rest.rfind('\n', rest.size() - 2);
      if (last == std::string::npos) {
        out += rest;
        continue;
      }
      std::string tail = rest.substr(last + 1, rest.size() - last - 2);
      const bool joins = i + 1 < lines.size() && !lines[i + 1].empty() && lines[i + 1][0] != ' ' &&
                         !tail.empty() && tail.back() != '.' && tail.back() != ':';
      if (joins) {
        out += rest.substr(0, last + 1);
        lines[i + 1] = tail + " " + lines[i + 1];
      } else {
        out += rest;
      }
    }
  }
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

}  // namespace tramuta
