// SPDX-License-Identifier: LGPL-2.1-or-later
#include "records/blockpass.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "records/blockfile.h"
#include "records/bytemap.h"
#include "records/platform.h"
#include "records/units.h"

namespace records {

namespace {

// Whole records read at a time: a MiB, aligned in the file, written in one
// call, so that the system takes it into its cache in large pieces.
constexpr std::size_t run_records = 2048;

}  // namespace

// Writes the runs of one pass to the output unit on a thread of its own, so
// that the next run is read and mapped while one is being written: the map
// of one run beside the writing of the one before. The writer works on the
// block state and the unit of the thread that made it, which meanwhile
// touches neither the output unit nor its writer state until wait() has
// returned; a failed write is kept on the unit as ever.
class run_writer {
 public:
  run_writer(block_state& state, unit& out, int u) : state_(state), out_(out), u_(u) {}
  ~run_writer() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  run_writer(const run_writer&) = delete;
  run_writer& operator=(const run_writer&) = delete;

  // Starts the thread; false when none can be started.
  bool start() {
    return platform::start_quiet_thread(thread_, [this] { run(); });
  }

  // Waits for the run handed over before, then hands over n bytes at s, which
  // stay untouched until the next put or wait. Returns false, handing over
  // nothing, when a write has failed.
  bool put(const unsigned char* s, std::size_t n) {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !busy_; });
    if (failed_) return false;
    data_ = s;
    size_ = n;
    busy_ = true;
    cv_.notify_all();
    return true;
  }

  // True when a write has failed, as the thread last saw it.
  bool failed() {
    std::lock_guard lock(m_);
    return failed_;
  }

  // Waits until every run handed over is written.
  void wait() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !busy_; });
  }

 private:
  void run() {
    std::unique_lock lock(m_);
    for (;;) {
      cv_.wait(lock, [&] { return busy_ || stop_; });
      if (!busy_) return;
      lock.unlock();
      state_.put_records(out_, u_, data_, size_);
      const bool failed = out_.failed;
      lock.lock();
      failed_ = failed;
      busy_ = false;
      cv_.notify_all();
    }
  }

  block_state& state_;
  unit& out_;
  const int u_;
  std::mutex m_;
  std::condition_variable cv_;
  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false;
  bool failed_ = false;  // out_.failed, as the writer last saw it
  bool stop_ = false;
  std::thread thread_;
};

long long passfile(int from, int to, const std::int32_t* map) {
  unsigned char m[256];
  for (int i = 0; i < 256; ++i) m[i] = static_cast<unsigned char>(map[i] & 0xff);
  return passfile(from, to, m, nullptr);
}

long long passfile(int from, int to, const unsigned char* m, long long* counts) {
  const bool runs = to >= first_block_unit && to <= last_block_unit;
  std::unique_ptr<unsigned char[]> buffer;
  long long bytes = 0;
  for (;;) {
    if (unit_at(to).failed) break;  // the output is lost: read no further
    // One byte through the reader and the writer themselves: this loads the
    // next record, or flushes a full buffer, whenever one is due.
    std::int32_t b = karfile(from);
    if (b == end_marker) break;
    scrifile(to, m[b]);
    ++bytes;
    if (counts != nullptr) ++counts[b];
    // A short last record goes byte by byte; so does everything for an
    // output unit without block state, which the writer ignores.
    if (!runs) continue;
    // The rest of the record in the reader's buffer.
    std::size_t n = 0;
    const unsigned char* s = blocks.unread(from, n);
    if (n == 0) continue;
    const void* stop = std::memchr(s, end_marker, n);
    if (stop != nullptr) n = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - s);
    unsigned char mapped[record_length];
    if (counts != nullptr) count_bytes(s, n, counts);
    map_bytes(mapped, s, n, m);
    blocks.take(from, n);
    blocks.put(to, mapped, n);
    bytes += static_cast<long long>(n);
    if (stop != nullptr) {  // a byte 26 inside the data: handed out, and the end
      blocks.take(from, 1);
      break;
    }
    // Then whole records straight from the file, as long as they come whole,
    // into two buffers in turn: from the second run on, one is written on
    // the writer's thread while the next is read and mapped into the other.
    constexpr std::size_t run_bytes = run_records * record_length;
    if (!buffer) buffer = std::make_unique<unsigned char[]>(2 * run_bytes);
    const unsigned char* last = nullptr;  // the last record of the last whole run
    std::optional<run_writer> writer;
    int whole_runs = 0;
    bool ended = false;
    for (int turn = 0;; turn ^= 1) {
      unsigned char* run = buffer.get() + turn * run_bytes;
      record_run r = blocks.read_records(from, run, run_records);
      if (counts != nullptr) count_bytes(run, r.bytes, counts);
      map_bytes(run, run, r.bytes, m);
      bytes += static_cast<long long>(r.bytes);
      const bool more = r.whole && !r.marker;
      if (r.bytes > 0 && r.bytes % record_length == 0) last = run + r.bytes - record_length;
      // The writer starts at the second run that leaves more to come: a file
      // of one run or two is written here, without a thread.
      if (!writer && more && ++whole_runs == 2) {
        writer.emplace(blocks, unit_at(to), to);
        if (!writer->start()) writer.reset();  // no thread: written here
      }
      // A write that failed stops the pass: at most the run after it is
      // read, and none is written after it.
      bool failed = false;
      if (writer) {
        failed = !writer->put(run, r.bytes);  // the run before is written by now
      } else {
        blocks.put_records(unit_at(to), to, run, r.bytes);
        failed = unit_at(to).failed;
      }
      ended = r.marker;
      if (!more || failed) break;
    }
    if (writer) writer->wait();
    if (last != nullptr) blocks.keep_last(to, last);
    if (ended) break;
  }
  return bytes;
}

std::size_t karfile_run(int u, unsigned char* dst, std::size_t max, bool& ended) {
  ended = false;
  std::size_t n = 0;
  while (n < max) {
    // One byte through the reader itself, which loads a record when due.
    std::int32_t b = karfile(u);
    if (b == end_marker) {
      ended = true;
      break;
    }
    dst[n++] = static_cast<unsigned char>(b);
    // The rest of the record in the reader's buffer, as far as there is room.
    std::size_t k = 0;
    const unsigned char* s = blocks.unread(u, k);
    k = std::min(k, max - n);
    const void* stop = k == 0 ? nullptr : std::memchr(s, end_marker, k);
    std::size_t i =
        stop == nullptr ? k : static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - s);
    if (i > 0) std::memcpy(dst + n, s, i);
    n += i;
    blocks.take(u, i);
    if (stop != nullptr) {  // a byte 26 inside the data: read, and the end
      blocks.take(u, 1);
      ended = true;
      break;
    }
    // Then whole records straight from the file, as many as fit.
    if (max - n >= record_length) {
      record_run r = blocks.read_records(u, dst + n, (max - n) / record_length);
      n += r.bytes;
      if (r.marker) {
        ended = true;
        break;
      }
    }
  }
  return n;
}

void scrifile_run(int u, const unsigned char* src, std::size_t n) { blocks.put(u, src, n); }

run_sink::run_sink(int u)
    : u_(u), buffer_(std::make_unique<unsigned char[]>(2 * (run_bytes + most_room))) {
  fill_ = buffer_.get();
}

run_sink::~run_sink() { finish(); }

void run_sink::hand_over() {
  // The run goes; what lies beyond it (less than most_room) starts the other
  // buffer.
  unsigned char* other = fill_ == buffer_.get() ? buffer_.get() + capacity() : buffer_.get();
  const std::size_t run = want_;
  if (runs_ == 0) {
    scrifile_run(u_, fill_, run);  // sets the unit's writer up, keeping a record
  } else {
    if (!writer_) {
      writer_ = std::make_unique<run_writer>(blocks, unit_at(u_), u_);
      if (!writer_->start()) writer_.reset();  // no thread: written here
    }
    if (writer_) {
      (void)writer_->put(fill_, run);  // the run before is written by now
    } else {
      blocks.put_records(unit_at(u_), u_, fill_, run);
    }
    last_ = fill_ + run - record_length;
  }
  ++runs_;
  std::memcpy(other, fill_ + run, used_ - run);
  used_ -= run;
  handed_ += static_cast<long long>(run);
  fill_ = other;
  want_ = run_bytes - static_cast<std::size_t>(handed_ % static_cast<long long>(run_bytes));
}

void run_sink::put(const unsigned char* s, std::size_t n) {
  while (n > 0) {
    const std::size_t k = std::min(n, most_room);
    std::memcpy(room(k), s, k);
    commit(k);
    s += k;
    n -= k;
  }
}

bool run_sink::failed() {
  // The writer's thread keeps the unit's flag up to date only between runs;
  // its own flag is what it last saw.
  if (writer_) return writer_->failed();
  return unit_at(u_).failed;
}

void run_sink::finish() {
  if (finished_) return;
  finished_ = true;
  if (writer_) writer_->wait();
  if (runs_ > 0 && last_ != nullptr) blocks.keep_last(u_, last_);
  last_ = nullptr;
  if (used_ > 0) scrifile_run(u_, fill_, used_);
  handed_ += static_cast<long long>(used_);
  used_ = 0;
  writer_.reset();
}

}  // namespace records
