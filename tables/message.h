// SPDX-License-Identifier: LGPL-2.1-or-later
// A text of the engine for the user, as a format and its values: the engine
// writes its texts in Italian and marks them with TEXT_() for the front
// end's catalogue, so that a front end may show them in another language
// (the format as the message's id) and put the values in.
#ifndef TRAMUTEX_TABLES_MESSAGE_H_
#define TRAMUTEX_TABLES_MESSAGE_H_

#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Marks a text of the engine for the front end's catalogue; the text itself.
#define TEXT_(text) text

namespace tables {

// A text for the user: its Italian format (marked with TEXT_), with %1 ... %9
// where values[0] ... values[8] go.
struct message {
  const char* format = "";
  std::vector<std::string> values;
};

// The text with %1 ... %9 replaced by values[0] ... values[n - 1]; any other
// '%' stays, and so does a "%1" inside a value.
std::string put_values(std::string_view text, const std::string* values, std::size_t n);

// The message in Italian: its format with its values put in.
std::string italian_text(const message& m);

// By the values, then by the format: the names of the skipped instructions
// ("%1", "%1 (più celle)" with the name as the value) in the order of their
// Italian texts.
bool operator<(const message& a, const message& b);

// The same format with the same values.
bool operator==(const message& a, const message& b);

// Writes the message in Italian.
std::ostream& operator<<(std::ostream& out, const message& m);

// A value of a message: a character as itself, a number in decimal, a
// string as it is.
template <typename T>
std::string value_text(const T& v) {
  if constexpr (std::is_same_v<T, char>)
    return std::string(1, v);
  else if constexpr (std::is_integral_v<T>)
    return std::to_string(v);
  else
    return std::string(std::string_view(v));
}

// The message of a format and its values.
template <typename... V>
message message_of(const char* format, const V&... values) {
  return message{format, {value_text(values)...}};
}

}  // namespace tables

#endif  // TRAMUTEX_TABLES_MESSAGE_H_
