/*
 * Applies the splitmix64 step 4,096 times, each round depending on the one before.
 */
#include "bench/cpu/int_scalar_chain.h"

#include "bench/cpu/splitmix.h"

namespace quorvalen {

uint64_t splitmix_chain(uint64_t x) {
  for (uint64_t i = 0; i < INT_SCALAR_STEPS; ++i) x = splitmix_finalise(x + SPLITMIX_STEP);
  return x;
}

}  // namespace quorvalen
