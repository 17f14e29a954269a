// SPDX-License-Identifier: LGPL-2.1-or-later
// The baseline of the batch bench: copies files into a folder with a number
// of threads, each copy pushed to the disk (fsync) before the next file, as
// durable as the converted files that tramuta writes.
//
//   durable_copy THREADS FOLDER FILE...
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

bool copy_one(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    close(in);
    return false;
  }
  std::vector<char> buf(1 << 20);
  bool ok = true;
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    for (ssize_t done = 0; done < n && ok;) {
      ssize_t w = write(out, buf.data() + done, static_cast<std::size_t>(n - done));
      ok = w > 0;
      done += w;
    }
    if (!ok) break;
  }
  ok = ok && fsync(out) == 0;
  ok = close(out) == 0 && ok;
  close(in);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: durable_copy THREADS FOLDER FILE...\n");
    return 2;
  }
  const int threads = std::max(1, std::atoi(argv[1]));
  const std::string folder = argv[2];
  std::vector<std::string> files(argv + 3, argv + argc);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
        const std::string& f = files[i];
        std::size_t slash = f.rfind('/');
        std::string base = slash == std::string::npos ? f : f.substr(slash + 1);
        if (!copy_one(f, folder + "/" + base)) failed = true;
      }
    });
  for (std::thread& t : pool) t.join();
  if (failed) std::fprintf(stderr, "durable_copy: a copy failed\n");
  return failed ? 1 : 0;
}
