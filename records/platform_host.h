// SPDX-License-Identifier: LGPL-2.1-or-later
// What the platform files give each other: the host's part of calls whose
// shared part is in platform.cpp, and the code-page names both hosts know.
// Not for use outside the platform layer.
#ifndef TRAMUTEX_RECORDS_PLATFORM_HOST_H_
#define TRAMUTEX_RECORDS_PLATFORM_HOST_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "records/platform.h"

namespace records::platform::host {

// The full name of a file, as the list of temporaries keeps it: the program
// never changes its folder, but a name that does not depend on it is safe.
std::string full_name(const std::string& os);

// Opens os, a name that is not empty, for reading as platform::open_read
// does (a folder may be refused with a failure of another kind: open_read
// then tells it as a folder).
std::FILE* open_regular(const std::string& os, failure& reason);

// The host's words for a failure the host numbered (failure::host); only
// Windows gives such numbers.
std::string host_words(unsigned long code);

// Tells the folder memo of os_name that this layer put a file in place, or
// removed one. Nothing on a host whose names pass unchanged.
void entry_added(const std::string& os);
void entry_removed(const std::string& os);

// A code page every host knows: its iconv name and its Windows number.
struct code_page {
  const char* iconv;
  unsigned windows;
};

// The code page of a name, without regard to case, hyphens, underscores or
// blanks (iso8859-1, Latin1, CP1252); nullptr when it is none of those.
const code_page* known_code_page(std::string_view name);

}  // namespace records::platform::host

#endif  // TRAMUTEX_RECORDS_PLATFORM_HOST_H_
