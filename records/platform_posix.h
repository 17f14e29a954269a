// SPDX-License-Identifier: LGPL-2.1-or-later
// What the POSIX platform files share. Not for use outside the platform layer.
#ifndef TRAMUTEX_RECORDS_PLATFORM_POSIX_H_
#define TRAMUTEX_RECORDS_PLATFORM_POSIX_H_

#include <signal.h>

#include <string>

namespace records::platform::host {

// Holds the interrupts back in this thread while a temporary is made and put
// on the list, or put in place and taken off it: a handler never sees a file
// that is there but not listed, nor removes a name that is not ours.
class interrupts_held {
 public:
  interrupts_held();
  ~interrupts_held();
  interrupts_held(const interrupts_held&) = delete;
  interrupts_held& operator=(const interrupts_held&) = delete;

 private:
  sigset_t old_;
};

// True when something (a file, a folder, a link) has the name p.
bool exists(const std::string& p);

// True when os names something that is neither a regular file nor a folder
// (a device, a FIFO, a socket), or a link to one.
bool not_a_file(const std::string& os);

}  // namespace records::platform::host

#endif  // TRAMUTEX_RECORDS_PLATFORM_POSIX_H_
