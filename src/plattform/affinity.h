// Binding the calling thread to one logical processor. Processors are named as (group, number)
// with group = cpu / 64 and number = cpu % 64; a number above 63 is never bound.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quorvalen {

// Holds the thread's previous affinity and puts it back when destroyed (on the same thread).
class AffinityGuard {
 public:
  AffinityGuard(AffinityGuard&&) noexcept;
  AffinityGuard& operator=(AffinityGuard&&) = delete;
  ~AffinityGuard();

  struct SavedMask;

 private:
  friend std::optional<AffinityGuard> bind_current_thread_to_set(uint16_t, uint64_t);
  explicit AffinityGuard(std::unique_ptr<SavedMask> saved);
  std::unique_ptr<SavedMask> saved_;
};

// Binds the calling thread to processor `number` of `group`; nothing when the binding is
// refused (number above 63, processor absent or not allowed), the thread then stays where it was.
std::optional<AffinityGuard> bind_current_thread(uint16_t group, uint32_t number);

// Binds the calling thread to the processors whose bits are set in `mask` (numbers within
// `group`); nothing when the binding is refused or the mask is empty.
std::optional<AffinityGuard> bind_current_thread_to_set(uint16_t group, uint64_t mask);

// The logical processors the calling thread may run on (its affinity, which a container's
// CPU set narrows), as global numbers (group × 64 + number) in ascending order.
std::vector<uint32_t> allowed_processors();

// Number of logical processors online.
uint32_t logical_processor_count();

}  // namespace quorvalen
