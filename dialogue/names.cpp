#include "dialogue/names.h"

namespace {

// Positions of the source name that are scanned for the extension dot.
constexpr long scanned = 122;

}  // namespace

void name_output(field<128>& source, field<128>& output, std::int32_t& output_len) {
  output = source;
  long dot = 0;
  long last_visible = 0;
  for (long i = scanned; i >= 1; --i) {
    char c = source.at(i);
    if (c == '.') {
      dot = i;
      break;
    }
    if (last_visible == 0 && above_blank(c)) last_visible = i;
  }
  long ext = dot;
  if (dot == 0) {
    ext = last_visible + 1;
    constexpr std::string_view bra = ".bra";
    for (std::size_t k = 0; k < bra.size(); ++k) source.c[ext - 1 + k] = bra[k];
  }
  constexpr std::string_view cnv = "-cnv.txt";
  for (long i = ext; i <= static_cast<long>(field<128>::size()); ++i) {
    std::size_t k = static_cast<std::size_t>(i - ext);
    output.c[i - 1] = k < cnv.size() ? cnv[k] : ' ';
  }
  output_len = static_cast<std::int32_t>(ext + 7);
}

step ask_file(run_state&) { return step::next; }
