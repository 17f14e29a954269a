// SPDX-License-Identifier: LGPL-2.1-or-later
// Work on the bytes of a pass done beside it, on a thread of its own or on
// a few.
#ifndef TRAMUTEX_RECORDS_SIDE_THREAD_H_
#define TRAMUTEX_RECORDS_SIDE_THREAD_H_

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Jobs of a pass done beside it, on up to a given number of threads of their
// own: the pass starts a job (a number it gives, such as the slot of the
// data the job works on) and later waits for it, while it reads or writes
// meanwhile. The jobs are taken in the order they were started, each by the
// first thread free; a thread is started when a job finds none free, until
// there are as many as allowed. Without a thread (none allowed, or none
// could be started), start() does the job itself, at once.
class side_crew {
 public:
  side_crew(unsigned threads, std::function<void(std::size_t)> work);
  ~side_crew();  // waits for every job started
  side_crew(const side_crew&) = delete;
  side_crew& operator=(const side_crew&) = delete;

  // Has work(job) done. REQUIRES: that job is not still going (a job number
  // is started again only after a wait for it).
  void start(std::size_t job);
  // Waits until work(job) is done; at once for a job not started.
  void wait(std::size_t job);
  // The threads started so far.
  std::size_t threads();

 private:
  void run();

  std::function<void(std::size_t)> work_;
  const unsigned most_;
  std::mutex m_;
  std::condition_variable to_take_;  // a job to take, or the end
  std::condition_variable done_;     // a job is done
  std::vector<std::size_t> queue_;   // started and not taken, the first first
  std::vector<std::size_t> going_;   // started and not done
  unsigned idle_ = 0;                // threads waiting for a job
  bool stop_ = false;
  bool no_more_ = false;  // a thread could not be started
  std::vector<std::thread> threads_;
};

}  // namespace records

#endif  // TRAMUTEX_RECORDS_SIDE_THREAD_H_
