// Test support: a fresh temporary folder per test, removed afterwards, and
// whole-file reads and writes.
#ifndef TRAMUTEX_RECORDS_SCRATCH_TEST_H_
#define TRAMUTEX_RECORDS_SCRATCH_TEST_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

// Each object makes a randomly named folder under the system's temporary directory and deletes it
// with its contents at destruction, so files named by path() or written by put() last only as long
// as the object.
class scratch {
 public:
  scratch() {
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() /
           ("tramutex-test-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
  }
  ~scratch() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  scratch(const scratch&) = delete;
  scratch& operator=(const scratch&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  std::string put(const std::string& name, const std::string& bytes) const {
    std::string p = path(name);
    // The unnamed stream closes at the end of this statement, so the bytes are written out before
    // the name is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }

 private:
  std::filesystem::path dir_;
};

inline std::string slurp(const std::string& path) {
  // A file that cannot be opened gives an empty string, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#endif  // TRAMUTEX_RECORDS_SCRATCH_TEST_H_
