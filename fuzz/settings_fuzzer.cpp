// SPDX-License-Identifier: LGPL-2.1-or-later
// The settings files over arbitrary bytes: the first input byte chooses the
// pair file (odd) or the folder file (even), the rest is its content.
//
// Checked: the folder and name lengths stay within their fields; a file that
// is not kept leaves the pair 0 and 0; a kept file holds values that the
// writer writes and the reader reads back unchanged.
//
// The settings files live in the current folder, so each input is read in a
// scratch folder made current for the call; give -artifact_prefix as a full
// path (fuzz/run.sh does).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "dialogue/run_state.h"
#include "dialogue/settings.h"
#include "fuzz/fuzz_support.h"

using dialogue::run_state;
using records::nonblank2;

namespace {

constexpr char pair_file[] = "tramutex.t12";
constexpr char folder_file[] = "tramutex.pth";

std::string show_folder(const run_state& s) {
  return std::to_string(s.folder_len) + " " + std::to_string(s.name_len) + " [" +
         std::string(s.folder.view()) + "] [" + std::string(s.name.view()) + "]";
}

void check_pair(run_state& s) {
  read_pair(s);
  if (!std::filesystem::exists(pair_file)) {
    if (s.pair[0] != 0 || s.pair[1] != 0) fuzz::mismatch("a pair file not kept leaves a pair");
    return;
  }
  write_pair(s);
  static run_state t;
  read_pair(t);
  if (!std::filesystem::exists(pair_file)) fuzz::mismatch("a rewritten pair file is not kept");
  if (t.pair[0] != s.pair[0] || t.pair[1] != s.pair[1])
    fuzz::mismatch("pair " + std::to_string(s.pair[0]) + " " + std::to_string(s.pair[1]) +
                   " reads back as " + std::to_string(t.pair[0]) + " " + std::to_string(t.pair[1]));
}

void check_folder(run_state& s) {
  read_folder(s);
  for (std::int32_t n : {s.folder_len, s.name_len})
    if (n < 0 || n > 128) fuzz::mismatch("length " + std::to_string(n) + " outside 0 to 128");
  if (!std::filesystem::exists(folder_file)) return;
  if (!nonblank2(s.folder.view())) fuzz::mismatch("a folder file is kept with a blank folder");
  write_folder(s);
  static run_state t;
  read_folder(t);
  if (!std::filesystem::exists(folder_file)) fuzz::mismatch("a rewritten folder file is not kept");
  if (show_folder(t) != show_folder(s))
    fuzz::mismatch("folder file " + show_folder(s) + " reads back as " + show_folder(t));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::filesystem::path home = std::filesystem::current_path();
  if (chdir(fuzz::scratch_folder().c_str()) != 0) fuzz::mismatch("cannot enter the scratch folder");
  bool pair = data[0] & 1;
  const char* name = pair ? pair_file : folder_file;
  fuzz::lay_file(name, data + 1, size - 1);

  static run_state s;
  s = run_state{};
  if (pair)
    check_pair(s);
  else
    check_folder(s);

  std::filesystem::remove(name);
  if (chdir(home.c_str()) != 0) fuzz::mismatch("cannot go back to the starting folder");
  return 0;
}
