// Tyre smoke and gravel dust: soft clouds drawn as camera-facing quads over the finished main
// pass, unmeasured. A scene computes every cloud's birth values once when it is built; the
// shader follows each cloud from them and the time, so nothing is simulated while it runs.
#pragma once

#include <cstdint>
#include <span>

#include "netz/vec3.h"
#include "plattform/webgpu/gpu.h"
#include "szenen/buehne/welt_uniform.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;

struct Woelkchen {
  Vec4f geburt;  // position at birth in m, birth time in s
  Vec4f v0;      // initial velocity in m/s, lifetime in s
  Vec4f art;     // size at birth in m, growth in m per square root of a second, coverage, random in [0, 1)
};
static_assert(sizeof(Woelkchen) == 48);

// What the builder hands the scene.
struct QualmSatz {
  gpu::RenderPipeline pipeline;  // "reifenqualm"
  gpu::BindGroup gruppe;         // group 2: uniform, the stage's depth, the clouds
  gpu::Buffer werte;             // "reifenqualm", 32 bytes
  gpu::Buffer woelkchen;         // "reifenqualm woelkchen"
  std::uint32_t anzahl = 0;
  float staub = 0;  // 1: earth-coloured dust that hardly rises
};

// An empty list gives a set that draws nothing.
QualmSatz build_tyre_smoke(const SzenenGeraet& geraet, const Buehne& buehne, std::span<const Woelkchen> woelkchen);

// Writes the uniform for scene time t and, when there are clouds, draws them over the stage's
// picture in an encoder of its own, submitted at once. `zug` is the drag in 1/s.
void draw_tyre_smoke(const QualmSatz& satz, const SzenenGeraet& geraet, const Buehne& buehne, float t, float zug,
                     Vec3 wind);

}  // namespace quorvalen
