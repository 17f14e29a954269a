// tramuta: the batch companion of Tramutex.
#include <cstdio>
#include <iostream>

#include "records/platform.h"
#include "tramuta/tramuta.h"

int main(int argc, char** argv) {
  return tramuta::run(argc, argv, std::cout, std::cerr, platform::is_terminal(stderr));
}
