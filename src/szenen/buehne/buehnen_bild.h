// The shared part of every scene frame: the stage draws track, car and sky into its own
// encoder "buehne" (the shadow pass "schatten", then the main pass "haupt") and submits it at
// once; the scene's own passes come after it and the final pass last.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "szenen/buehne/buehne.h"
#include "szenen/szene.h"

namespace quorvalen {

// A scene mesh drawn with the track pipelines, one instance per placement.
struct GeraetTeil {
  gpu::Buffer ecken_puffer;  // Ecke vertices
  gpu::Buffer index_puffer;  // u32
  gpu::Buffer lagen_puffer;  // Lage records
  gpu::BindGroup bindung;    // group 2 over lagen_puffer, the stage's "lagen" layout
  std::uint32_t indexzahl = 0;
  std::uint32_t instanzzahl = 1;
};

using PassZeichnung = std::function<void(WGPURenderPassEncoder)>;

struct BuehnenBild {
  bool wagen = true;  // the car is shown
  std::span<const GeraetTeil* const> haupt_teile;
  std::span<const GeraetTeil* const> schatten_teile;
  PassZeichnung schatten_zeichnung;  // the scene's own shadow drawing, may be empty
  PassZeichnung haupt_zeichnung;     // the scene's own main drawing, may be empty
};

// Records and submits the stage part of a frame. A timed frame of a scene with n measured
// passes writes the stage's pair 2n (start of the shadow pass) and 2n + 1 (end of the main
// pass) into its current timestamp slot.
void encode_stage_frame(const Bildziel& ziel, std::uint32_t n, const BuehnenBild& bild);

// The main pass "haupt" into the intermediate picture, its motion and its depth.
void record_main_pass(const Buehne& buehne, WGPUCommandEncoder encoder, const BuehnenBild& bild,
                      const WGPUPassTimestampWrites* zeitstempel);

// Sets the car's group and buffers and draws its nine parts and the extra wheels; the caller
// sets the pipeline.
void draw_car(const Buehne& buehne, WGPURenderPassEncoder pass);

}  // namespace quorvalen
