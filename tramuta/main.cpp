// tramuta: the batch companion of Tramutex.
#include <cstdio>
#include <iostream>

#include "records/platform.h"
#include "tramuta/tramuta.h"

int main(int argc, char** argv) {
  // Messages and mostra's braille are UTF-8.
  platform::console_output_utf8();
  std::ios::sync_with_stdio(false);
  return tramuta::run(argc, argv, std::cin, std::cout, std::cerr, platform::is_terminal(stderr));
}
