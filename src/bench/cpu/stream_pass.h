// One bandwidth pass (copy, scale, add, triad) over a range of three arrays of doubles.
// With s = √2 − 1 the triad gives a back its starting value, so nothing grows or shrinks.
#pragma once

#include <cstdint>

namespace quorvalen {

inline constexpr double STREAM_SCALE = 0.4142135623730951;
inline constexpr uint64_t STREAM_BYTES_PER_ELEMENT = 80;  // copy 16, scale 16, add 24, triad 24

void stream_pass(double* a, double* b, double* c, uint64_t count);

}  // namespace quorvalen
