// SPDX-License-Identifier: LGPL-2.1-or-later
// What the Windows platform files share. Not for use outside the platform
// layer.
#ifndef TRAMUTEX_RECORDS_PLATFORM_WIN_H_
#define TRAMUTEX_RECORDS_PLATFORM_WIN_H_

#include <windows.h>

#include <string>

namespace platform::host {

// The system's words for a Windows error code, without the line end that
// FormatMessage puts after them.
std::string win_reason(DWORD err);

}  // namespace platform::host

#endif  // TRAMUTEX_RECORDS_PLATFORM_WIN_H_
