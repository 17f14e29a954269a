// SPDX-License-Identifier: LGPL-2.1-or-later
// Work on the bytes of a pass done beside it, on a thread of its own.
#ifndef TRAMUTEX_RECORDS_SIDE_THREAD_H_
#define TRAMUTEX_RECORDS_SIDE_THREAD_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace records {

// Hands the bytes a pass puts here to work(p, n) on a thread of its own, in
// blocks and in their order: they gather in one of two blocks, and a full
// block is worked on there while the next one fills. Without a thread (none
// could be started), each block is worked on here, when it is full.
class side_thread {
 public:
  // The least room that room() gives.
  static constexpr std::size_t least_room = std::size_t{1} << 16;

  explicit side_thread(std::function<void(const unsigned char*, std::size_t)> work);
  ~side_thread();  // finish()
  side_thread(const side_thread&) = delete;
  side_thread& operator=(const side_thread&) = delete;

  // Where the next bytes go, and how many fit there (at least least_room).
  unsigned char* room(std::size_t& n) {
    if (block_size - used_ < least_room) hand_over();
    n = block_size - used_;
    return fill_ + used_;
  }
  // The first n bytes at room() are to be worked on.
  void commit(std::size_t n) { used_ += n; }
  // Copies n bytes in.
  void put(const unsigned char* p, std::size_t n);
  // Waits until every byte committed has been worked on.
  void finish();

 private:
  static constexpr std::size_t block_size = std::size_t{1} << 18;
  void hand_over();
  void run();

  std::function<void(const unsigned char*, std::size_t)> work_;
  std::unique_ptr<unsigned char[]> block_;
  unsigned char* fill_;
  std::size_t used_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  const unsigned char* data_ = nullptr;  // the block being worked on
  std::size_t size_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace records

#endif  // TRAMUTEX_RECORDS_SIDE_THREAD_H_
