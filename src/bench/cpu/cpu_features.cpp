/*
 * Reads CPUID and XCR0 once, on the first query, and turns them into CpuFeature bits; each query
 * then masks out the bits a test has hidden.
 */
#include "bench/cpu/cpu_features.h"

#include <cpuid.h>

#include <atomic>

namespace quorvalen {
namespace {

std::atomic<uint32_t> HIDDEN_FEATURES{0};

struct Registers {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
};

Registers cpuid(unsigned leaf, unsigned subleaf) {
  Registers r;
  // An unsupported leaf yields all-zero registers, so its features read as absent.
  if (!__get_cpuid_count(leaf, subleaf, &r.eax, &r.ebx, &r.ecx, &r.edx)) return Registers{};
  return r;
}

uint64_t saved_register_state() {
  if (!(cpuid(1, 0).ecx & (1u << 27))) return 0;  // no OSXSAVE: xgetbv would fault
  uint32_t low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<uint64_t>(high) << 32) | low;
}

uint32_t detect() {
  Registers leaf1 = cpuid(1, 0);
  Registers leaf7 = cpuid(7, 0);
  uint64_t xcr0 = saved_register_state();
  // XCR0 bits 1 and 2 say the system saves SSE and AVX state; 0xE6 adds the three AVX-512 state
  // components, without which the wide instructions are unusable even when CPUID lists them.
  bool ymm_saved = (xcr0 & 0x6) == 0x6;
  bool zmm_saved = (xcr0 & 0xE6) == 0xE6;
  bool fma = leaf1.ecx & (1u << 12);
  bool f16c = leaf1.ecx & (1u << 29);
  uint32_t found = 0;
  if (leaf1.ecx & (1u << 25)) found |= CPU_FEATURE_AES;
  if (fma && ymm_saved) found |= CPU_FEATURE_FMA;
  if ((leaf7.ebx & (1u << 5)) && ymm_saved) found |= CPU_FEATURE_AVX2;
  if ((leaf7.ebx & (1u << 16)) && zmm_saved && fma && f16c) found |= CPU_FEATURE_AVX512F;
  return found;
}

bool present(uint32_t features) {
  // The function-local static runs detection once, thread-safely; the hidden mask is loaded on
  // every call, so a test can change it later.
  static const uint32_t detected = detect();
  return (detected & ~HIDDEN_FEATURES.load() & features) == features;
}

}  // namespace

bool has_aes() { return present(CPU_FEATURE_AES); }
bool has_avx2_fma() { return present(CPU_FEATURE_AVX2 | CPU_FEATURE_FMA); }
bool has_avx512f() { return present(CPU_FEATURE_AVX512F); }

void hide_cpu_features_for_test(uint32_t hidden) { HIDDEN_FEATURES.store(hidden); }

}  // namespace quorvalen
