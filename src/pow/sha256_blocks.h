// The SHA-256 block function in two forms with the same result: plain C++, and the processor's
// SHA extensions, several times faster where the processor has them. Hashing the canonical
// results text of a large run and the proof-of-work search both spend their time here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvalen {

// Adds the compression of `count` consecutive 64-byte blocks into the chaining value.
void sha256_blocks_plain(std::array<std::uint32_t, 8>& chaining, const std::uint8_t* blocks, std::size_t count);

// Whether this processor has the SHA extensions (and the SSE levels they are used with).
bool sha256_extensions_present();

// As sha256_blocks_plain; only where sha256_extensions_present() holds.
void sha256_blocks_extensions(std::array<std::uint32_t, 8>& chaining, const std::uint8_t* blocks, std::size_t count);

}  // namespace quorvalen
