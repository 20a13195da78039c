// The scene benchmarks link zaehler.cpp, a global operator new that counts what each thread
// allocates, so they can print how many allocations a frame of the showing thread makes (the
// physics threads allocate their published states on their own count). The graphics library
// allocates through the same operator new; its allocations are counted apart, by the code that
// asked for them, since only ours are ours to avoid.
#pragma once

#include <cstdint>

namespace quorvalen {

struct Allokationen {
  std::uint64_t eigene = 0;      // asked for by the program's own code
  std::uint64_t bibliothek = 0;  // asked for by the graphics library
};

// Allocations through operator new by the calling thread since it started. The first call
// after the graphics library is loaded finds where its code lies; allocations before that all
// count as the program's own.
Allokationen thread_allocations();

}  // namespace quorvalen
