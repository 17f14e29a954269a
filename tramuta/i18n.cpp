// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/i18n.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "records/platform.h"

namespace platform = records::platform;

namespace tramuta {

namespace {

#if TRAMUTEX_NLS
std::string variable(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? std::string() : std::string(v);
}

bool plain_c(const std::string& name) { return name == "C" || name == "POSIX"; }

// The folder that holds en/LC_MESSAGES/tramuta.mo.
std::string catalogue_folder() {
  std::string dir = variable("TRAMUTEX_LOCALEDIR");
  if (!dir.empty()) return dir;
  dir = platform::installed_folder("", TRAMUTEX_LOCALE_REL);
  if (!dir.empty()) return dir;
  dir = platform::installed_folder("", "locale");
  if (!dir.empty()) return dir;
  return TRAMUTEX_LOCALE_DIR;
}
#endif

}  // namespace

void start_translation() {
#if TRAMUTEX_NLS
  // Only the messages follow the locale: the bytes written, the numbers and
  // the character classes stay those of the C locale.
  const char* got = std::setlocale(LC_MESSAGES, "");
  // gettext passes over LANGUAGE when the messages' locale is C: the
  // default, or a locale that is named but not installed on the machine.
  // Unless C or POSIX was asked for by name, the language asked for is
  // taken all the same, through C.UTF-8 (which gettext does not pass over).
  if (got == nullptr || plain_c(got)) {
    std::string asked = variable("LC_ALL");
    if (asked.empty()) asked = variable("LC_MESSAGES");
    if (asked.empty()) asked = variable("LANG");
    if (!plain_c(asked)) {
      std::string language = variable("LANGUAGE");
      if (language.empty() && !asked.empty()) language = asked.substr(0, asked.find_first_of(".@"));
      if (!language.empty() && !plain_c(language) &&
          std::setlocale(LC_MESSAGES, "C.UTF-8") != nullptr)
        setenv("LANGUAGE", language.c_str(), 1);
    }
  }
  bindtextdomain(text_domain, catalogue_folder().c_str());
  bind_textdomain_codeset(text_domain, "UTF-8");
  textdomain(text_domain);
#endif
}

std::string engine_text(const tables::message& m) {
  if (*m.format == '\0') return {};  // gettext("") would give the catalogue's header
  return tables::put_values(_(m.format), m.values.data(), m.values.size());
}

}  // namespace tramuta
