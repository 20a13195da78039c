// The post-processing chain: twenty full-resolution compute passes over 16-bit pictures
// (preparation, motion blur, depth of field, bright-pass, six pairs of glow blurs with growing
// spacing, composition, lens), run several times per frame. Every pass reads one or two whole
// pictures with plain texel loads and writes one: its load is memory bandwidth.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "plattform/webgpu/gpu.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;

inline constexpr std::uint32_t KETTEN_GLIEDER = 20;  // passes of one round
inline constexpr std::uint32_t KETTEN_KERNE = 8;

// The uniform of one pass.
struct NachWerte {
  Vec4f fokus;    // distance in focus in m, depth range factor, largest blur radius in pixels, scene time
  Vec4f schritt;  // blur direction and spacing in pixels, shutter share, bright-pass threshold
  Vec4f bild;     // width, height, 0, 0
};
static_assert(sizeof(NachWerte) == 48);

struct KettenGlied {
  gpu::BindGroup gruppe;
  std::uint32_t kern = 0;  // index into the pipelines
  Vec4f schritt{};
};

struct Nachbearbeitung {
  std::array<gpu::Texture, 4> zwischenbilder;  // "zwischenbild 0" to "zwischenbild 3"
  gpu::Texture ergebnis;                       // "nachbearbeitet", copied back into the stage's picture
  gpu::Buffer werte;                           // "nachbearbeitung werte": pass k at byte 256 k
  std::array<gpu::ComputePipeline, KETTEN_KERNE> pipelines;
  std::array<KettenGlied, KETTEN_GLIEDER> glieder;
};

Nachbearbeitung build_post_chain(const SzenenGeraet& geraet, const Buehne& buehne);

// All twenty uniforms in one write: the focus distance in m and the scene time.
void write_post_chain_values(const Nachbearbeitung& kette, WGPUQueue queue, float fokus_abstand, float t);

// The measured pass "nachbearbeitung" (one compute pass over all rounds, timed by query pair 0
// when the frame is timed), then the copy "zurueck" of the result into the stage's picture.
// Every round starts again from the unchanged stage picture: the rounds multiply the load.
void encode_post_chain(const Nachbearbeitung& kette, const Bildziel& ziel, std::uint32_t runden);

}  // namespace quorvalen
