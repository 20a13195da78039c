/*
 * Thin wrappers over the Linux futex call on a 32-bit atomic, private to the process.
 */
#include "plattform/address_wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace quorvalen {

// The kernel reads the atomic as a plain 32-bit word, so the atomic must have exactly that layout.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t));
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

void wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                     std::optional<std::chrono::nanoseconds> timeout) {
  timespec frist{};
  if (timeout) {
    // A negative timeout counts as zero; the futex timeout is relative to the moment of the call.
    const auto ns = std::max<std::int64_t>(timeout->count(), 0);
    frist.tv_sec = static_cast<time_t>(ns / 1000000000);
    frist.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  syscall(SYS_futex, reinterpret_cast<const std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen,
          timeout ? &frist : nullptr, nullptr, 0);
}

void wake_by_address_all(std::atomic<std::uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace quorvalen
