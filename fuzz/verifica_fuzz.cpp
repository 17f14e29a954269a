// tramuta verifica over arbitrary table bytes. The input is the whole .cod
// file. The check must agree with the loader (an error at the loader's
// irregular line, and no error when the table loads), stay within its exit
// statuses, and begin each line with the table's name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "records/units.h"
#include "tables/leggicod.h"
#include "tramuta/tramuta.h"

namespace {

// Aborts, so that the fuzzer counts the input as a crash and keeps it; the report goes to stderr
// first.
[[noreturn]] void mismatch(const std::string& what, const std::string& report) {
  std::fprintf(stderr, "verifica oracle: %s\n%s", what.c_str(), report.c_str());
  std::abort();
}

// A table file in a fresh folder, made once per process.
const std::string& table_path() {
  // The static's initialiser runs on the first call only, so later inputs overwrite one file. The
  // random number in the folder's name keeps fuzzing processes that run side by side apart.
  static const std::string path = [] {
    std::random_device rd;
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("verifica-fuzz-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return (dir / "fuzz.cod").string();
  }();
  return path;
}

std::string prefix_of(const std::string& path) { return path + ": "; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = table_path();
  {
    // The inner block closes the stream, and so flushes it, before load_table opens the file.
    // Truncation removes the tail of a longer earlier input.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  static codes kod;
  load_result r = load_table(path, kod);
  if (r.status == load_status::cannot_open) mismatch("the table laid cannot be opened", "");

  // Both modes are held against the one load result above.
  for (bool severo : {false, true}) {
    std::ostringstream out, err;
    tramuta::verifica_opts o;
    o.tables = {path};
    o.severo = severo;
    int rc = tramuta::verifica(o, out, err);
    const std::string report = out.str();
    if (!err.str().empty()) mismatch("writes to the error stream", err.str());
    if (rc != 0 && rc != 1) mismatch("exit status " + std::to_string(rc), report);

    const std::string irregular =
        prefix_of(path) + "errore: riga " + std::to_string(r.line) + ": formato irregolare";
    bool any_error = false, any_warning = false, says_irregular = false, any_irregular = false;
    std::istringstream lines(report);
    std::string line, last;
    const std::string prefix = prefix_of(path);
    while (std::getline(lines, line)) {
      // This must come first: it ensures that prefix.size() is a valid position for the compares
      // below, which throw beyond the end of the line.
      if (line.compare(0, prefix.size(), prefix) != 0) mismatch("a line without the name", report);
      any_error |= line.compare(prefix.size(), 7, "errore:") == 0;
      any_warning |= line.compare(prefix.size(), 7, "avviso:") == 0;
      says_irregular |= line.compare(0, irregular.size(), irregular) == 0;
      // 13 is the length of "errore: riga ", so this matches an irregular line under whatever
      // number.
      any_irregular |= line.compare(prefix.size(), 13, "errore: riga ") == 0 &&
                       line.find(": formato irregolare", prefix.size() + 13) != std::string::npos;
      last = line;
    }
    // Blank lines have already failed the prefix check, so last is empty only when the report has
    // no lines.
    if (last.empty()) mismatch("no summary line", report);
    if (severo && any_warning) mismatch("a warning under --severo", report);
    if (rc != (any_error ? 1 : 0)) mismatch("status and errors disagree", report);

    if (r.status == load_status::irregular && !says_irregular)
      mismatch("misses the loader's irregular line " + std::to_string(r.line), report);
    if (r.status == load_status::ok && any_irregular)
      mismatch("an irregular line in a table that loads", report);
    // Severo is left out here: under it, a table that loads may still be reported with errors.
    if (r.status == load_status::ok && !severo && any_error)
      mismatch("an error in a table that loads", report);
  }
  (void)close_unit(1);
  return 0;
}
