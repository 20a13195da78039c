// The processor clock measured by the program itself: a timed chain of dependent additions,
// one per cycle, trusted only after a one-time check against a multiplication chain.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace quorvalen {

struct ProbeTarget {
  uint16_t group = 0;
  uint32_t number = 0;  // within the group; logical processor = group * 64 + number
};

// Counted by every pinned probe: whether it ran on its target or elsewhere. Never reset.
extern std::atomic<uint64_t> PROBE_PIN_HITS;
extern std::atomic<uint64_t> PROBE_PIN_MISSES;

// MHz within 200..12000, or nothing (untrusted probe, no valid timing, out of range).
std::optional<double> probe_clock_mhz();

// Pinned to the target when one is given (restoring the thread's affinity afterwards); a
// probe that did not run on its target gives nothing.
std::optional<double> probe_clock_on_cpu(std::optional<ProbeTarget> target);

// Whether the addition chain really runs at one addition per cycle on this machine; decided
// once per process.
bool clock_probe_trusted();

// MHz of one chain timing from its cycles and nanoseconds; nothing below 1 microsecond.
std::optional<double> chain_mhz(double cycles, int64_t elapsed_ns);

// A probe result is kept only within 200..12000 MHz.
bool probe_mhz_plausible(double mhz);

// The addition and multiplication estimates agree within 5 %.
bool estimates_agree(std::optional<double> additions, std::optional<double> multiplications);

}  // namespace quorvalen
