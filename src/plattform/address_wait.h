// Waits on a 32-bit word until another thread changes it and wakes the waiters (futex).
// Every waiter and waker of one word must use these two functions.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

namespace quorvalen {

// Sleeps while the word still holds `seen`, at most `timeout` when given. Returns at once when
// the word already differs; may also return early (spuriously), so callers re-check their
// condition.
void wait_on_address(const std::atomic<std::uint32_t>& word, std::uint32_t seen,
                     std::optional<std::chrono::nanoseconds> timeout = std::nullopt);

// Wakes every thread waiting on the word.
void wake_by_address_all(std::atomic<std::uint32_t>& word);

}  // namespace quorvalen
