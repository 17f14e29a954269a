// SPDX-License-Identifier: LGPL-2.1-or-later
// The shape of tramuta's options and help: numbers refused in Italian with
// the option's name and what it takes, and help text that fits 80 columns.
#ifndef TRAMUTEX_TRAMUTA_OPTIONS_H_
#define TRAMUTEX_TRAMUTA_OPTIONS_H_

#include <cstddef>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tramuta {

// Adds an option that takes a whole number from min to max into value. A
// value that is not one is refused as "--NOME VALORE: vale un numero intero
// da MIN a MAX".
CLI::Option* add_number(CLI::App& app, const std::string& names, long long& value, long long min,
                        long long max, const std::string& text);
CLI::Option* add_number(CLI::App& app, const std::string& names, unsigned& value, long long min,
                        long long max, const std::string& text);

// The words of the refusal of a number: "--righe 0: vale un numero intero da
// 1 a 1000".
std::string number_refusal(const std::string& option, const std::string& given, long long min,
                           long long max);

// The text with every line within width columns (characters of UTF-8): a
// line of the form "  NAME   DESCRIPTION" goes on under its description,
// an example command ("  tramuta ...") on a line of its own after a
// backslash, other text is wrapped at its blanks.
std::string fit_width(const std::string& text, std::size_t width = 80);

// The number of characters of UTF-8 text.
std::size_t columns(const std::string& text);

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_OPTIONS_H_
