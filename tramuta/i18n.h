// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta's messages in the user's language, through gettext: the Italian
// text is the key and the default, a catalogue gives another language when
// the locale's variables (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) ask for it.
// The build for Windows has no libintl: there the messages stay Italian.
#ifndef TRAMUTEX_TRAMUTA_I18N_H_
#define TRAMUTEX_TRAMUTA_I18N_H_

#include <string>

#ifdef TRAMUTA_GETTEXT
#include <libintl.h>
#endif

namespace tramuta {

// The message domain, the name of the catalogues (tramuta.mo).
constexpr const char* message_domain = "tramuta";

// The text in the user's language; the Italian text when no catalogue has it.
inline const char* _(const char* italian) {
#ifdef TRAMUTA_GETTEXT
  return dgettext(message_domain, italian);
#else
  return italian;
#endif
}

// Marks a text for the catalogue where it is defined; _() translates it
// where it is used.
constexpr const char* N_(const char* italian) { return italian; }

// Chooses the messages' language from the locale's variables and finds the
// catalogues in folder (the installed one when empty). Leaves the numbers'
// and the characters' locale alone.
void start_messages(const std::string& folder = {});

}  // namespace tramuta

#endif  // TRAMUTEX_TRAMUTA_I18N_H_
