/*
 * Binds threads with the Linux affinity calls on dynamically sized CPU sets of 4096 processors.
 * AffinityGuard owns the mask saved before binding and restores it when destroyed.
 */
#include "plattform/affinity.h"

#include <sched.h>
#include <unistd.h>

namespace quorvalen {
namespace {

// Large enough for every processor the kernel can name on the machines we run on.
constexpr int MASK_CPUS = 4096;

}  // namespace

struct AffinityGuard::SavedMask {
  cpu_set_t* set = CPU_ALLOC(MASK_CPUS);
  ~SavedMask() { CPU_FREE(set); }
};

AffinityGuard::AffinityGuard(std::unique_ptr<SavedMask> saved) : saved_(std::move(saved)) {}
AffinityGuard::AffinityGuard(AffinityGuard&&) noexcept = default;

AffinityGuard::~AffinityGuard() {
  // A moved-from guard holds no mask and restores nothing, so only one guard puts the old affinity
  // back.
  if (saved_) sched_setaffinity(0, CPU_ALLOC_SIZE(MASK_CPUS), saved_->set);
}

std::optional<AffinityGuard> bind_current_thread(uint16_t group, uint32_t number) {
  if (number > 63) return std::nullopt;
  return bind_current_thread_to_set(group, uint64_t{1} << number);
}

std::optional<AffinityGuard> bind_current_thread_to_set(uint16_t group, uint64_t mask) {
  if (mask == 0) return std::nullopt;
  uint64_t first_cpu = static_cast<uint64_t>(group) * 64;
  // Groups 0 to 63 fit; group 63 covers processors 4032 to 4095, the last bits of the set.
  if (first_cpu >= MASK_CPUS) return std::nullopt;
  auto saved = std::make_unique<AffinityGuard::SavedMask>();
  size_t size = CPU_ALLOC_SIZE(MASK_CPUS);
  // The thread's current mask is saved before the new one is set, so a returned guard always has a
  // mask to restore.
  if (!saved->set || sched_getaffinity(0, size, saved->set) != 0) return std::nullopt;
  cpu_set_t* wanted = CPU_ALLOC(MASK_CPUS);
  if (!wanted) return std::nullopt;
  CPU_ZERO_S(size, wanted);
  for (uint32_t bit = 0; bit < 64; ++bit) {
    if ((mask >> bit) & 1) CPU_SET_S(first_cpu + bit, size, wanted);
  }
  int rc = sched_setaffinity(0, size, wanted);
  CPU_FREE(wanted);
  if (rc != 0) return std::nullopt;
  return AffinityGuard(std::move(saved));
}

std::vector<uint32_t> allowed_processors() {
  std::vector<uint32_t> cpus;
  cpu_set_t* set = CPU_ALLOC(MASK_CPUS);
  if (!set) return cpus;
  size_t size = CPU_ALLOC_SIZE(MASK_CPUS);
  if (sched_getaffinity(0, size, set) == 0) {
    for (uint32_t cpu = 0; cpu < MASK_CPUS; ++cpu) {
      if (CPU_ISSET_S(cpu, size, set)) cpus.push_back(cpu);
    }
  }
  CPU_FREE(set);
  return cpus;
}

uint32_t logical_processor_count() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  // A failed or zero answer counts as one processor.
  return n > 0 ? static_cast<uint32_t>(n) : 1;
}

}  // namespace quorvalen
