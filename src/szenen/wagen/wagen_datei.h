// The car model file data/wagen.bin: a 12-byte header ("QVW1", format version, body length)
// and the body as a zlib stream. The reader checks every count, range and size against the
// bytes that are there before it writes anything, and refuses a damaged file with its reason.
#pragma once

#include <cstdint>
#include <span>

#include "netz/vec3.h"
#include "plattform/ergebnis.h"
#include "szenen/wagen/modell.h"

namespace quorvalen {

inline constexpr char CAR_FILE_MAGIC[4] = {'Q', 'V', 'W', '1'};
inline constexpr std::uint32_t CAR_FILE_VERSION = 1;
inline constexpr std::size_t CAR_FILE_HEADER_BYTES = 12;
inline constexpr std::uint64_t CAR_BODY_BYTES = 24'672'584;
inline constexpr std::uint32_t CAR_PART_COUNT = 9;
// How far the body's box may reach from its pivot on each axis: the fluid's height field over
// the parked car is sized from that box.
inline constexpr float CAR_BODY_REACH_M = 4.0f;

// Record sizes in the inflated body.
inline constexpr std::size_t CAR_PART_RECORD_BYTES = 52;
inline constexpr std::size_t CAR_MATERIAL_RECORD_BYTES = 44;
inline constexpr std::size_t CAR_ANCHOR_RECORD_BYTES = 28;
inline constexpr std::size_t CAR_VERTEX_RECORD_BYTES = 16;
inline constexpr std::size_t CAR_PALETTE_BYTES = 768;

// The embedded data/wagen.bin, and its bytes (empty when the program has none).
Ergebnis<WagenModell> read_car_model();
std::span<const std::uint8_t> embedded_car_file();

// A whole car file: checks the magic and the format version, inflates from byte 12, checks
// the body length, reads the body.
Ergebnis<WagenModell> read_car_file(std::span<const std::uint8_t> file);

// An inflated body of any length; bytes after the last texture are not looked at.
Ergebnis<WagenModell> read_car_body(std::span<const std::uint8_t> body);

// Two signed octahedral coordinates to a unit normal.
Vec3 decode_octahedral_normal(std::int16_t a, std::int16_t b);

}  // namespace quorvalen
