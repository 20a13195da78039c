#include <cstdio>

#include "plattform/fatal.h"

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  try {
    std::puts("Quorvalen");
    return 0;
  } catch (const quorvalen::FatalUnwind&) {
    return quorvalen::FATAL_EXIT_CODE;
  }
}
