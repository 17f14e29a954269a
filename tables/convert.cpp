#include "tables/convert.h"
void build_kod(const codes& kod1, const codes& kod2, codes& kod) { build_kod(kod1, kod2, kod, [](std::int32_t) {}); }
pass_result convert_file(std::string_view, std::string_view, const codes&) { return {}; }
void report_pass(const pass_result&, std::string_view, std::string_view) {}
