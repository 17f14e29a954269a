// SPDX-License-Identifier: LGPL-2.1-or-later
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <filesystem>

namespace fuzz {

namespace {
// Empty until scratch_folder has made the folder, so it serves both as the made-already flag and
// as the path remove_folder deletes.
std::string folder;

void remove_folder() {
  // With an error code passed in, a failed removal is not thrown out of the exit handler.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
}  // namespace

const std::string& scratch_folder() {
  if (folder.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tramutex-fuzz-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, hence the writable string.
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("tramutex fuzz: scratch folder");
      std::abort();
    }
    folder = pattern;
    std::atexit(remove_folder);
  }
  return folder;
}

std::string scratch_file(const char* name) { return scratch_folder() + "/" + name; }

void lay_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // fclose comes last because it flushes buffered bytes, so a late write error shows only there.
  if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
    std::perror("tramutex fuzz: laying the file");
    std::abort();
  }
}

}  // namespace fuzz
