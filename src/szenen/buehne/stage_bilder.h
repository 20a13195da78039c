// The two pictures the stage makes itself, byte for byte the same on every machine: the
// tiling noise picture the shaders read their grain from, and the logo cut out of the car's
// wing picture.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quorvalen {

inline constexpr std::uint32_t RAUSCHEN_SEITE = 256;
inline constexpr std::uint32_t LOGO_BREITE = 512;
inline constexpr std::uint32_t LOGO_HOEHE = 256;

// The same hash the shaders use for their random numbers (streu_u).
std::uint32_t streu_u(std::uint32_t n);
// streu_u as a number in [0, 1], rounded to single precision like the shaders' streu.
float streu(std::uint32_t n);

// 256 x 256 RGBA8 (linear), rows from the top: per channel a seamless two-octave value noise,
// red the coarsest grain (8 cells across), alpha the finest (64).
std::vector<std::uint8_t> make_noise_picture();

// 512 x 256 RGBA8 sRGB: the logo region of the wing picture (832 x 416 from column 605, row
// 23, stored upside down), turned upright and reduced in linear light. The wing picture must
// be non-empty with width x height x 4 bytes.
std::vector<std::uint8_t> cut_logo(std::uint32_t breite, std::uint32_t hoehe, std::span<const std::uint8_t> fluegel);

}  // namespace quorvalen
