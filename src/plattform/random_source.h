// The operating system's random source, for identifiers and tokens.
#pragma once

#include <cstddef>

#include "plattform/ergebnis.h"

namespace quorvalen {

// Fills the buffer from getrandom(2), or from /dev/urandom when the call is not available.
// Fails only when neither source gives the bytes.
Status fill_random_bytes(unsigned char* buffer, std::size_t size);

}  // namespace quorvalen
