#include "dialogue/catalogue.h"
void list_tables() {}
void read_catalogue(catalogue&) {}
