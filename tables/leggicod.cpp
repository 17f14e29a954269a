#include "tables/leggicod.h"
void leggicod(int, std::int32_t& n, std::int32_t& d, std::int32_t& last) { n = d = 0; last = 26; }
load_result load_table(std::string_view, codes&) { return {load_status::irregular, 2}; }
void report_load(const load_result&, const field<32>&) {}
