// The overlapped request queue of the random-read kernels on io_uring: one thread keeps
// `depth` 4 KiB reads in flight, waits for whichever completes first and re-issues its slot.
#pragma once

#include <liburing.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/kern.h"
#include "bench/storage/aligned_buffer.h"
#include "bench/storage/file_handle.h"
#include "bench/storage/io_workers.h"
#include "plattform/ergebnis.h"

namespace quorvalen {

struct QueueSlot {
  IoClock::time_point submitted_at;
  AlignedBuffer buffer;
  bool pending = false;     // a read was issued and not yet collected
  bool finished = false;    // its completion has arrived
  std::int32_t result = 0;  // bytes read, or -errno
};

// A completed slot as the run loop sees it.
struct SlotCompletion {
  std::size_t slot = 0;
  std::int32_t result = 0;
};

class OverlappedQueue {
 public:
  // Nothing when the file cannot be opened, a buffer cannot be had or io_uring is refused.
  static std::unique_ptr<OverlappedQueue> build(const std::string& path, std::uint64_t depth);
  ~OverlappedQueue();
  OverlappedQueue(const OverlappedQueue&) = delete;
  OverlappedQueue& operator=(const OverlappedQueue&) = delete;

  std::uint64_t depth() const { return slots_.size(); }
  const QueueSlot& slot(std::size_t i) const { return slots_[i]; }
  std::size_t pending_count() const;

  // Issues a 4 KiB read of slot `index` at `offset`; "Platz ist noch belegt" when it is busy.
  Status submit(std::size_t index, std::uint64_t offset);
  // Waits without limit for any pending slot to complete and frees it; an error text when
  // nothing is pending or the wait fails.
  Ergebnis<SlotCompletion> wait_any();
  // Cancels what is still in flight and waits until every slot is free.
  void drain();

  QueueStats stats() const;

 private:
  OverlappedQueue() = default;
  void collect_ready_completions();
  void record_completion(const io_uring_cqe* cqe);

  FileHandle file_;
  io_uring ring_{};
  bool ring_ready_ = false;
  std::vector<QueueSlot> slots_;
  std::uint64_t submitted_ = 0;
  std::uint64_t completed_in_call_ = 0;
  std::uint64_t outstanding_sum_ = 0;
  std::chrono::nanoseconds call_time_{0};
};

}  // namespace quorvalen
