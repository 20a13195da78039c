// Confetti of millions of pieces, each its own small quad, so that drawing it loads geometry
// throughput and not fill rate. Nothing about a piece is stored: the vertex shader computes it
// from the piece's number and the uniform. Mode 0 is a carpet on the home straight that a
// passing car lifts; mode 1 two cannons over the podium.
#pragma once

#include <array>
#include <cstdint>

#include "plattform/webgpu/gpu.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/szene.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;

// Pieces per instance of the draw: the quads of the shared 16-bit index buffer.
inline constexpr std::uint32_t KONFETTI_STAPEL = 16384;

// The uniform (group 2), written every frame by the scene.
struct KonfettiWerte {
  Vec4f zeit;      // t, mode (0 carpet, 1 cannons), x of the car's nose at time 0, car speed
  Vec4f wagen;     // z of the car's path, upward suction, forward suction, falling speed (m/s)
  Vec4f masse;     // car length, half track, nose to front axle, nose to rear axle (m)
  Vec4f luft_lo;   // w: share of the pieces lying on the carpet
  Vec4f luft_hi;   // w: edge length of a piece in m
  Vec4f boden;     // carpet x0, z0, x1, z1; cannon mode: xyz the podium's reference point
  Vec4f kanone_a;  // position, time of the shot
  Vec4f kanone_b;
  Vec4f ziel_a;  // shot direction, muzzle speed
  Vec4f ziel_b;
  Vec4f boden_hoehe;                    // x ground height; y > 0.5: the podium stands at boden.xyz
  std::array<std::uint32_t, 4> stapel;  // pieces per instance, all pieces
};
static_assert(sizeof(KonfettiWerte) == 192);

struct KonfettiSatz {
  gpu::RenderPipeline pipeline;  // "konfetti": into the stage's colour and depth
  gpu::Buffer werte;             // "konfetti", 192 bytes
  gpu::BindGroup gruppe;         // "konfetti"
  gpu::Buffer indizes;           // "konfetti indizes": six per quad, 16 bits
  std::uint32_t anzahl = 0;      // pieces
};

KonfettiSatz build_confetti(const SzenenGeraet& geraet, const Buehne& buehne, std::uint32_t anzahl);

// Instances of the draw: ceil(n / KONFETTI_STAPEL).
std::uint32_t confetti_instances(std::uint32_t anzahl);

// The pass "konfetti" in an encoder of its own, submitted at once: all pieces drawn over the
// stage's picture and depth. A measured pass gives its timestamp writes, decoration none.
void encode_confetti_pass(const KonfettiSatz& satz, const Bildziel& ziel, const WGPUPassTimestampWrites* zeitstempel);

}  // namespace quorvalen
