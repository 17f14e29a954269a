// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/side_thread.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "records/platform.h"

namespace records {

// Passes work from a calling thread to others, or does it in the caller when no thread could be
// started. side_thread has one worker: data_ is non-null while a block is with it and null once
// that block may be refilled, and only the caller touches fill_ and used_. side_crew can have
// several: a job leaves queue_ when taken but going_ only when done, which is what wait() checks.
side_thread::side_thread(std::function<void(const unsigned char*, std::size_t)> work)
    : work_(std::move(work)), block_(std::make_unique<unsigned char[]>(2 * block_size)) {
  fill_ = block_.get();
  (void)platform::start_quiet_thread(thread_, [this] { run(); });
}

side_thread::~side_thread() {
  finish();
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

// room() gives at least 65536 bytes, so each turn moves forward. From an empty block, 300000 bytes
// go in as 262144 and, after a hand-over, 37856, which stay until the next hand-over.
void side_thread::put(const unsigned char* p, std::size_t n) {
  while (n > 0) {
    std::size_t k = 0;
    unsigned char* to = room(k);
    k = std::min(k, n);
    std::memcpy(to, p, k);
    commit(k);
    p += k;
    n -= k;
  }
}

void side_thread::hand_over() {
  if (used_ == 0) return;
  if (!thread_.joinable()) {
    work_(fill_, used_);
  } else {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return data_ == nullptr; });  // the other block is free again
    data_ = fill_;
    size_ = used_;
    cv_.notify_all();
    fill_ = fill_ == block_.get() ? block_.get() + block_size : block_.get();
  }
  used_ = 0;
}

void side_thread::finish() {
  hand_over();
  std::unique_lock lock(m_);
  cv_.wait(lock, [&] { return data_ == nullptr; });
}

void side_thread::run() {
  std::unique_lock lock(m_);
  for (;;) {
    cv_.wait(lock, [&] { return data_ != nullptr || stop_; });
    if (data_ == nullptr) return;
    lock.unlock();
    // Runs unlocked so the caller can fill the other block; data_ stays set meanwhile, which keeps
    // hand_over() from reusing this one.
    work_(data_, size_);
    lock.lock();
    data_ = nullptr;
    cv_.notify_all();
  }
}

side_crew::side_crew(unsigned threads, std::function<void(std::size_t)> work)
    : work_(std::move(work)), most_(threads) {}

side_crew::~side_crew() {
  {
    std::unique_lock lock(m_);
    done_.wait(lock, [&] { return going_.empty(); });
    stop_ = true;
  }
  to_take_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void side_crew::start(std::size_t job) {
  {
    std::lock_guard lock(m_);
    if (idle_ == 0 && threads_.size() < most_ && !no_more_) {
      std::thread t;
      if (platform::start_quiet_thread(t, [this] { run(); }))
        threads_.push_back(std::move(t));
      else
        no_more_ = true;
    }
    if (!threads_.empty()) {
      queue_.push_back(job);
      going_.push_back(job);
      to_take_.notify_one();
      return;
    }
  }
  // The job never entered going_, so a later wait() for it returns at once.
  work_(job);  // no thread: here
}

void side_crew::wait(std::size_t job) {
  std::unique_lock lock(m_);
  done_.wait(lock, [&] { return std::find(going_.begin(), going_.end(), job) == going_.end(); });
}

std::size_t side_crew::threads() {
  std::lock_guard lock(m_);
  return threads_.size();
}

void side_crew::run() {
  std::unique_lock lock(m_);
  for (;;) {
    ++idle_;
    to_take_.wait(lock, [&] { return !queue_.empty() || stop_; });
    --idle_;
    if (queue_.empty()) return;
    const std::size_t job = queue_.front();
    queue_.erase(queue_.begin());
    lock.unlock();
    work_(job);
    lock.lock();
    // Done only after the work returns, so wait() cannot return while the job is still running.
    going_.erase(std::find(going_.begin(), going_.end(), job));
    done_.notify_all();
  }
}

}  // namespace records
