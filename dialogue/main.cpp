// SPDX-License-Identifier: LGPL-2.1-or-later
// Tramutex: converts a Braille print file from one code table to another.
// It takes no arguments; any that are given are ignored.
#include "dialogue/driver.h"
#include "records/platform.h"

int main() {
  // An interrupt removes the files being written; a closed pipe on the
  // console is a failed write, reported as such.
  records::platform::install_interrupt_cleanup();
  records::platform::ignore_broken_pipe();
  return dialogue::run();
}
