/*
 * Counts the calling thread's allocations by replacing the global operator new and delete. Each
 * allocation is counted for the graphics library or for the program's own code, depending on
 * whether the return address of operator new lies inside the loaded segments of the object whose
 * name contains "webgpu". That address range is looked up only when thread_allocations is called,
 * and it stays unknown until a lookup finds the library, so every allocation before that counts as
 * the program's own. Memory comes from malloc or aligned_alloc, and every delete releases it with
 * free.
 */
#include "zaehler.h"

#include <link.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Each thread counts only its own allocations, and thread_allocations returns a copy of them.
thread_local quorvalen::Allokationen zahl;
// These are atomic because operator new on any thread reads them while find_library may write
// them; they stay zero until the library is found.
std::atomic<std::uintptr_t> bibliothek_von{0}, bibliothek_bis{0};

// The address range of the graphics library's loaded segments.
int find_library(dl_phdr_info* info, std::size_t, void*) {
  // Returning 0 lets dl_iterate_phdr go on to the next object; returning 1 stops at the first
  // match.
  if (info->dlpi_name == nullptr || std::strstr(info->dlpi_name, "webgpu") == nullptr) return 0;
  std::uintptr_t von = UINTPTR_MAX, bis = 0;
  // The load bias is added to each segment's address; the range runs from the lowest start to the
  // highest end over all loadable segments.
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD) continue;
    von = std::min<std::uintptr_t>(von, info->dlpi_addr + p.p_vaddr);
    bis = std::max<std::uintptr_t>(bis, info->dlpi_addr + p.p_vaddr + p.p_memsz);
  }
  bibliothek_von = von;
  bibliothek_bis = bis;
  return 1;
}

void* counted(std::size_t groesse, std::size_t ausrichtung, const void* rufer) {
  const auto r = reinterpret_cast<std::uintptr_t>(rufer);
  ++(r >= bibliothek_von.load(std::memory_order_relaxed) && r < bibliothek_bis.load(std::memory_order_relaxed)
         ? zahl.bibliothek
         : zahl.eigene);
  // A zero-size request becomes one byte, so new still gets its own non-null block.
  if (groesse == 0) groesse = 1;
  // aligned_alloc is given the size rounded up to a multiple of the alignment, for example 100
  // bytes at alignment 64 become 128; plain new passes 0 and so goes to malloc.
  return ausrichtung <= alignof(std::max_align_t)
             ? std::malloc(groesse)
             : std::aligned_alloc(ausrichtung, (groesse + ausrichtung - 1) / ausrichtung * ausrichtung);
}

void* counted_or_throw(std::size_t groesse, std::size_t ausrichtung, const void* rufer) {
  void* p = counted(groesse, ausrichtung, rufer);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

quorvalen::Allokationen quorvalen::thread_allocations() {
  // If the library is not loaded yet, the range stays zero and the lookup runs again on the next
  // call.
  if (bibliothek_bis.load() == 0) dl_iterate_phdr(find_library, nullptr);
  return zahl;
}

#define RUFER __builtin_return_address(0)
void* operator new(std::size_t n) { return counted_or_throw(n, 0, RUFER); }
void* operator new[](std::size_t n) { return counted_or_throw(n, 0, RUFER); }
void* operator new(std::size_t n, std::align_val_t a) {
  return counted_or_throw(n, static_cast<std::size_t>(a), RUFER);
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return counted_or_throw(n, static_cast<std::size_t>(a), RUFER);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n, 0, RUFER); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n, 0, RUFER); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
