// SPDX-License-Identifier: LGPL-2.1-or-later
// What the Windows platform files share. Not for use outside the platform
// layer.
#ifndef TRAMUTEX_RECORDS_PLATFORM_WIN_H_
#define TRAMUTEX_RECORDS_PLATFORM_WIN_H_

#include <windows.h>

#include <string>
#include <string_view>

#include "records/platform.h"

namespace records::platform::host {

// The failure of a Windows error code, with the kind the code tells.
failure failure_of_host(DWORD err);

// True when the last component of os is one of the names that stand for a
// device in every folder (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9,
// CONIN$, CONOUT$), in any case, with or without an extension.
bool device_name(std::string_view os);

}  // namespace records::platform::host

#endif  // TRAMUTEX_RECORDS_PLATFORM_WIN_H_
