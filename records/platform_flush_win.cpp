// SPDX-License-Identifier: LGPL-2.1-or-later
// Making written files durable on Windows hosts: the final commit, and the
// move written through.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "records/platform.h"
#include "records/platform_host.h"
#include "records/platform_win.h"
#include "records/temp_list.h"

namespace records::platform {

bool sync(std::FILE* f, failure& reason) {
  if (std::fflush(f) != 0 || _commit(_fileno(f)) != 0) {
    reason = failure_of(errno ? errno : EIO);
    return false;
  }
  return true;
}

// Windows writes its cache back on its own; the final flush waits for it.
void write_back(std::FILE* f, long long from, long long to) {
  (void)f;
  (void)from;
  (void)to;
}

bool end_write_back(std::FILE*, failure&) { return true; }

// Console interrupts come on a thread of the system's own: nothing to block.
bool start_quiet_thread(std::thread& t, std::function<void()> body) {
  try {
    t = std::thread(std::move(body));
  } catch (const std::system_error&) {
  }
  return t.joinable();
}

bool replace(const std::string& temp, const std::string& target, failure& reason) {
  if (host::device_name(target)) {
    reason = failure_as(why::not_regular);
    return false;
  }
  DWORD attr = GetFileAttributesA(target.c_str());
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = failure_of(EISDIR);
    return false;
  }
  // Windows refuses to replace a read-only file; Wine does not, so ask first
  // and keep such a file on both.
  if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_READONLY)) {
    reason = host::failure_of_host(ERROR_ACCESS_DENIED);
    return false;
  }
  // Write-through: the call returns once the new name is on the disk, so a
  // crash right after a close never leaves the file without its new content.
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
  if (MoveFileExA(temp.c_str(), target.c_str(), flags)) {
    temp_list::drop(host::full_name(temp));
    return true;
  }
  reason = host::failure_of_host(GetLastError());
  return false;
}

}  // namespace records::platform
