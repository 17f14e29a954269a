// SPDX-License-Identifier: LGPL-2.1-or-later
#include "tramuta/i18n.h"

#include <clocale>

namespace tramuta {

void start_messages(const std::string& folder) {
#ifdef TRAMUTA_GETTEXT
  std::setlocale(LC_MESSAGES, "");
  bindtextdomain(message_domain, folder.empty() ? TRAMUTA_LOCALEDIR : folder.c_str());
  bind_textdomain_codeset(message_domain, "UTF-8");
#else
  (void)folder;
#endif
}

}  // namespace tramuta
