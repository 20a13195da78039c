/*
 * Runs copy, scale, add and triad as four separate loops over all count elements, so each step
 * streams whole arrays before the next one starts.
 */
#include "bench/cpu/stream_pass.h"

namespace quorvalen {

void stream_pass(double* __restrict a, double* __restrict b, double* __restrict c, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i) c[i] = a[i];
  for (uint64_t i = 0; i < count; ++i) b[i] = STREAM_SCALE * c[i];
  for (uint64_t i = 0; i < count; ++i) c[i] = a[i] + b[i];
  for (uint64_t i = 0; i < count; ++i) a[i] = STREAM_SCALE * c[i] + b[i];
}

}  // namespace quorvalen
