// Tramutex: converts a Braille print file from one code table to another.
// It takes no arguments; any that are given are ignored.
#include "dialogue/driver.h"

int main() { return run(); }
