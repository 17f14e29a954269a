// SPDX-License-Identifier: LGPL-2.1-or-later
// The messages of tramuta in other languages, through gettext. The texts in
// the sources are the Italian ones, and Italian is what is written when no
// catalogue answers: _("testo") is the text in the language chosen by the
// locale variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); N_("testo") marks a
// text for the catalogue where it cannot be translated yet (a table), to go
// through _() where it is used; P_("%1 volta", "%1 volte", n) is the form
// for the count n. Built without gettext (the Windows build),
// _() gives the Italian text.
//
// A message with values is one text with %1, %2, ... where they go, so that
// a translation can put them elsewhere:
//   m.error(name, format(_("formato irregolare alla riga %1"), line));
#ifndef TRAMUTEX_TRAMUTA_I18N_H_
#define TRAMUTEX_TRAMUTA_I18N_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "tables/message.h"

#if TRAMUTEX_NLS
#include <libintl.h>
#define _(text) ::gettext(text)
#define P_(one, many, n) ::ngettext(one, many, static_cast<unsigned long>(n))
#else
#define _(text) (text)
#define P_(one, many, n) ((n) == 1 ? (one) : (many))
#endif
#define N_(text) text

namespace tramuta {

// The catalogue's domain and file name (tramuta.mo).
constexpr const char* text_domain = "tramuta";

// Chooses the catalogue from the locale variables, in the folder named by
// TRAMUTEX_LOCALEDIR, else the installed one (share/locale from the
// program's own folder, then the folder fixed at build time), else the build
// folder's own locale/ beside the program. Called once, first, in main.
void start_translation();

inline std::string as_text(std::string_view v) { return std::string(v); }
inline std::string as_text(const char* v) { return std::string(v); }
inline std::string as_text(const std::string& v) { return v; }
template <typename T>
requires std::is_arithmetic_v<T> std::string as_text(T v) { return std::to_string(v); }

// A text of the engine in the language of the messages: its format through
// the catalogue, then its values put in.
std::string engine_text(const tables::message& m);

// The text with %1 ... %9 replaced by the values, in the order given.
template <typename... T>
std::string format(std::string_view text, const T&... values) {
  const std::string held[] = {as_text(values)...};
  return tables::put_values(text, held, sizeof...(T));
}

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_I18N_H_
