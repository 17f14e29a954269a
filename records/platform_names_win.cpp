// SPDX-License-Identifier: LGPL-2.1-or-later
// Program names on Windows hosts: they are the host's names already, and the
// host compares them without regard to case, so nothing is matched or kept.
#include <string>

#include "records/platform.h"
#include "records/platform_host.h"

namespace records::platform {

std::string os_name(std::string_view name) { return std::string(name); }

folder_memo::folder_memo() = default;
folder_memo::~folder_memo() = default;

namespace host {

void entry_added(const std::string&) {}
void entry_removed(const std::string&) {}

}  // namespace host

}  // namespace records::platform
