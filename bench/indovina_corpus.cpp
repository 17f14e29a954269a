// SPDX-License-Identifier: LGPL-2.1-or-later
// The whole accuracy corpus of tramuta indovina, with the 21 candidates that
// ship (examples/, data/tables/, Unicode braille) and again with 30 public tables
// more: prints the table of results by group and fails when a goal is missed.
//
//   build/bench/tramutex_indovina_corpus [EVERY]
#include "tramuta/indovina_corpus.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int every = argc > 1 ? std::atoi(argv[1]) : 1;
  const std::string src = TRAMUTEX_SOURCE_DIR;
  std::vector<std::string> shipped = {src + "/examples", src + "/data/tables"};
  fs::path more =
      fs::temp_directory_path() / ("tramutex-corpus-tables-" + std::to_string(getpid()));
  fs::create_directories(more);
  int imported = tramuta::corpus::import_public_tables(more.string());
  int status = 0;
  for (bool with_more : {false, true}) {
    std::vector<std::string> folders = shipped;
    if (with_more) folders.push_back(more.string());
    std::vector<tramuta::candidate> tables = tramuta::corpus::load_candidates(folders);
    tramuta::corpus::results r = tramuta::corpus::run(tables, every);
    std::printf("\n%zu candidati%s:\n\n%s", tables.size(),
                with_more ? (" (" + std::to_string(imported) + " importate)").c_str() : "",
                tramuta::corpus::table_of(r).c_str());
    std::string missed = tramuta::corpus::missed_goals(r);
    if (!missed.empty()) {
      std::printf("\nGOALS MISSED:\n%s", missed.c_str());
      status = 1;
    }
  }
  std::error_code ec;
  fs::remove_all(more, ec);
  return status;
}
