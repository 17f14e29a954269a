// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/side_thread.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "records/platform.h"

namespace records {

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
    work_(data_, size_);
    lock.lock();
    data_ = nullptr;
    cv_.notify_all();
  }
}

}  // namespace records
