/*
 * Runs a fixed set of slots over one io_uring ring: submit issues a 4 KiB unbuffered read tagged
 * with its slot number, completions are copied into the matching slot, and wait_any returns one
 * finished slot and frees it. A slot stays busy from submit until wait_any returns it. drain
 * cancels whatever is in flight and waits, and the destructor relies on it before the ring is torn
 * down. Counters gathered in submit feed stats.
 */
#include "bench/storage/ueberlappend.h"

#include <cerrno>

namespace quorvalen {
namespace {
// user_data of the cancel request, beyond every slot number.
constexpr std::uint64_t CANCEL_TAG = ~std::uint64_t{0};
}  // namespace

std::unique_ptr<OverlappedQueue> OverlappedQueue::build(const std::string& path, std::uint64_t depth) {
  std::unique_ptr<OverlappedQueue> queue(new OverlappedQueue());
  auto file = open_file(path, FileAccess::UnbufferedRead);
  if (!file.ok()) return nullptr;
  queue->file_ = std::move(file).wert();
  for (std::uint64_t i = 0; i < depth; ++i) {
    QueueSlot slot;
    slot.buffer = AlignedBuffer::allocate(RANDOM_BLOCK);
    if (slot.buffer.empty()) return nullptr;
    queue->slots_.push_back(std::move(slot));
  }
  // Room for every slot plus the cancel request.
  if (io_uring_queue_init(static_cast<unsigned>(depth + 1), &queue->ring_, 0) < 0) return nullptr;
  queue->ring_ready_ = true;
  return queue;
}

OverlappedQueue::~OverlappedQueue() {
  if (!ring_ready_) return;
  // The kernel may still write into a buffer: never free one that is in flight.
  drain();
  io_uring_queue_exit(&ring_);
}

std::size_t OverlappedQueue::pending_count() const {
  std::size_t n = 0;
  for (const QueueSlot& s : slots_) n += s.pending ? 1 : 0;
  return n;
}

void OverlappedQueue::record_completion(const io_uring_cqe* cqe) {
  // The cancel request's tag lies beyond every slot index, so its completion is consumed without
  // touching a slot.
  if (cqe->user_data < slots_.size()) {
    QueueSlot& s = slots_[cqe->user_data];
    s.finished = true;
    s.result = cqe->res;
  }
}

void OverlappedQueue::collect_ready_completions() {
  io_uring_cqe* cqe = nullptr;
  while (io_uring_peek_cqe(&ring_, &cqe) == 0 && cqe) {
    record_completion(cqe);
    io_uring_cqe_seen(&ring_, cqe);
  }
}

Status OverlappedQueue::submit(std::size_t index, std::uint64_t offset) {
  QueueSlot& s = slots_[index];
  if (s.pending) return fehler("Platz ist noch belegt");
  io_uring_sqe* sqe = io_uring_get_sqe(&ring_);
  if (!sqe) return fehler(system_error_text(EBUSY));
  io_uring_prep_read(sqe, file_.fd(), s.buffer.data(), RANDOM_BLOCK, offset);
  io_uring_sqe_set_data64(sqe, index);
  s.finished = false;
  s.submitted_at = IoClock::now();
  int rc = io_uring_submit(&ring_);
  // Retries at most 100 times on EINTR, EAGAIN or EBUSY; any other error ends the attempt at once.
  for (int retry = 0; retry < 100 && (rc == -EINTR || rc == -EAGAIN || rc == -EBUSY); ++retry) {
    rc = io_uring_submit(&ring_);
  }
  auto took = IoClock::now() - s.submitted_at;
  if (rc < 0) {
    // The request stays in the ring and goes with the next wait, so its buffer counts as busy.
    s.pending = true;
    return fehler(system_error_text(-rc));
  }
  s.pending = true;
  submitted_ += 1;
  call_time_ += std::chrono::duration_cast<std::chrono::nanoseconds>(took);
  collect_ready_completions();
  // A completion already visible right after submitting counts as finished within the call.
  if (s.finished) completed_in_call_ += 1;
  // Adds the number of slots in flight at this moment; example: 4 slots pending, one of them
  // finished, adds 3. Divided by the number of submits, this becomes mean_outstanding.
  for (const QueueSlot& other : slots_) outstanding_sum_ += (other.pending && !other.finished) ? 1 : 0;
  return {};
}

Ergebnis<SlotCompletion> OverlappedQueue::wait_any() {
  if (pending_count() == 0) return fehler("kein Auftrag offen");
  for (;;) {
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      QueueSlot& s = slots_[i];
      if (s.pending && s.finished) {
        s.pending = false;
        s.finished = false;
        return SlotCompletion{i, s.result};
      }
    }
    // Submits whatever is still queued, then waits for one completion.
    int rc = io_uring_submit_and_wait(&ring_, 1);
    if (rc == -EINTR) continue;
    if (rc < 0) return fehler(system_error_text(-rc));
    collect_ready_completions();
  }
}

void OverlappedQueue::drain() {
  if (pending_count() == 0) return;
  // If no submission entry is free the cancel is skipped, and the loop below waits for the reads
  // to finish on their own.
  if (io_uring_sqe* sqe = io_uring_get_sqe(&ring_)) {
    io_uring_prep_cancel_fd(sqe, file_.fd(), IORING_ASYNC_CANCEL_ALL);
    io_uring_sqe_set_data64(sqe, CANCEL_TAG);
    io_uring_submit(&ring_);
  }
  while (pending_count() > 0) {
    auto done = wait_any();
    if (!done.ok()) break;
  }
}

QueueStats OverlappedQueue::stats() const {
  QueueStats stats;
  stats.depth = slots_.size();
  stats.submitted = submitted_;
  stats.completed_in_call = completed_in_call_;
  // With no submits the divisor is 1, so both means come out 0 instead of dividing by zero.
  double divisor = static_cast<double>(submitted_ > 0 ? submitted_ : 1);
  stats.mean_outstanding = static_cast<double>(outstanding_sum_) / divisor;
  stats.submit_us = std::chrono::duration<double>(call_time_).count() * 1e6 / divisor;
  return stats;
}

}  // namespace quorvalen
