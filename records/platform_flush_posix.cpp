// SPDX-License-Identifier: LGPL-2.1-or-later
// Making written files durable on POSIX hosts: the early write-back with its
// flush thread, the final sync, and the rename with the folder's sync.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "records/platform.h"
#include "records/platform_host.h"
#include "records/platform_posix.h"
#include "records/temp_list.h"

namespace records::platform {

namespace {

// Writes what a file holds so far to the disk and waits for it. On Linux the
// disk's own cache is left to the final sync, which empties it once for the
// whole file, instead of once for every part.
int flush_so_far(int fd) {
#ifdef __linux__
  return sync_file_range(
      fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
#else
  return fdatasync(fd);
#endif
}

// Flushes files being written to the disk on a thread of its own, each time
// write_back has sent another part of one on its way: the disk then stores a
// large file while the rest of it is still being made, and the final sync
// finds only the last part to do. One thread serves every file; a file has at
// most one flush waiting, which covers all that was written before it runs.
// The thread works on a copy of the file's descriptor, closed when the file's
// flushes end, and never takes the interrupts, which the program's threads
// hold back at times (interrupts_held).
class background_flush {
 public:
  // Made at the first request and kept to the end of the process, whose exit
  // then neither waits for the thread nor outlives it in a destructor.
  static background_flush* instance(bool make) {
    static std::atomic<background_flush*> made{nullptr};
    static std::once_flag once;
    if (make) std::call_once(once, [] { made = new background_flush; });
    return made;
  }

  // True when a flush of f is waiting to run, which then covers all that
  // f holds so far.
  bool request(std::FILE* f) {
    std::lock_guard lock(m_);
    file& x = files_[f];
    if (x.copy < 0) x.copy = fcntl(fileno(f), F_DUPFD_CLOEXEC, 0);
    if (x.waiting) return true;
    if (x.copy < 0 || !started()) return false;
    x.waiting = true;
    queue_.push_back(f);
    cv_.notify_all();
    return true;
  }

  // Waits for the flushes of f to end; returns the error number of one that
  // failed, or 0.
  int end(std::FILE* f) {
    std::unique_lock lock(m_);
    auto it = files_.find(f);
    if (it == files_.end()) return 0;
    cv_.wait(lock, [&] { return !it->second.waiting && !it->second.running; });
    const int err = it->second.error;
    if (it->second.copy >= 0) close(it->second.copy);
    files_.erase(it);
    return err;
  }

 private:
  struct file {
    int copy = -1;
    bool waiting = false;
    bool running = false;
    int error = 0;
  };

  // Starts the thread, with every signal blocked in it; false when it cannot
  // be started (the flushes are then left to the final sync).
  bool started() {
    if (worker_.joinable()) return true;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
      worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return worker_.joinable();
  }

  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return !queue_.empty(); });
      file& x = files_.at(queue_.front());  // end() waits for it before erasing
      queue_.pop_front();
      x.waiting = false;
      x.running = true;
      const int fd = x.copy;
      lock.unlock();
      const int r = flush_so_far(fd);
      const int err = errno;
      lock.lock();
      x.running = false;
      if (r != 0 && x.error == 0) x.error = err;
      cv_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::unordered_map<std::FILE*, file> files_;
  std::deque<std::FILE*> queue_;
  std::thread worker_;
};

// Pushes the entries of the folder that holds name to the disk, so that a
// rename there outlives a power cut. A folder that may not be opened for
// reading, or a file system that cannot sync folders, is let be.
bool sync_folder(const std::string& name, failure& reason) {
  std::size_t slash = name.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  int r = fsync(fd);
  int err = errno;
  close(fd);
  if (r == 0 || err == EINVAL || err == ENOTSUP) return true;
  reason = failure_of(err);
  return false;
}

}  // namespace

bool end_write_back(std::FILE* f, failure& reason) {
  background_flush* b = background_flush::instance(false);
  const int err = b == nullptr ? 0 : b->end(f);
  if (err == 0) return true;
  reason = failure_of(err);
  return false;
}

bool sync(std::FILE* f, failure& reason) {
  if (!end_write_back(f, reason)) return false;
  if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
    reason = failure_of(errno ? errno : EIO);
    return false;
  }
  return true;
}

void write_back(std::FILE* f, long long from, long long to) {
  // The flush thread's own flush starts the writing of these bytes, off the
  // thread that writes them; only without it are they started here.
  if (background_flush::instance(true)->request(f)) return;
#ifdef __linux__
  if (to > from)
    (void)sync_file_range(fileno(f), static_cast<off_t>(from), static_cast<off_t>(to - from),
                          SYNC_FILE_RANGE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

bool start_quiet_thread(std::thread& t, std::function<void()> body) {
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    t = std::thread(std::move(body));
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return t.joinable();
}

bool replace(const std::string& temp, const std::string& target, failure& reason) {
  {
    host::interrupts_held held;
    if (host::not_a_file(target)) {
      reason = failure_as(why::not_regular);
      return false;
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
      reason = failure_of(errno);
      return false;
    }
    temp_list::drop(host::full_name(temp));
  }
  host::entry_added(target);
  return sync_folder(target, reason);
}

}  // namespace records::platform
