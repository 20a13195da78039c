// The compression kernel's fixed 1 MiB input: text, records and random bytes in turn.
#pragma once

#include <cstdint>
#include <memory>

namespace quorvalen {

inline constexpr uint64_t COMPRESS_INPUT_BYTES = 1048576;
inline constexpr uint64_t COMPRESS_CHUNK_BYTES = 65536;
inline constexpr uint64_t COMPRESS_INPUT_SEED = 0x4B4F4C424E455441ULL;  // "ATENBLOK", first letter lowest

// Nothing when the memory cannot be had.
std::unique_ptr<uint8_t[]> make_compress_input();

}  // namespace quorvalen
