// SPDX-License-Identifier: LGPL-2.1-or-later
// tramuta: the batch companion of Tramutex.
#include <cstdio>
#include <iostream>

#include "records/platform.h"
#include "tramuta/i18n.h"
#include "tramuta/tramuta.h"

namespace platform = records::platform;

int main(int argc, char** argv) {
  // Messages in the language of the locale variables, Italian by default.
  tramuta::start_translation();
  // An interrupt removes the files being written; a closed pipe is a failed
  // write, which ends the run quietly once its temporaries are removed.
  platform::install_interrupt_cleanup();
  platform::ignore_broken_pipe();
  // Messages and mostra's braille are UTF-8.
  platform::console_output_utf8();
  std::ios::sync_with_stdio(false);
  return tramuta::run(argc, argv, std::cin, std::cout, std::cerr, platform::is_terminal(stderr),
                      [] { return platform::reader_gone(stdout); });
}
