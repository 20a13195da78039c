// The interface every racing scene implements, the frame target a frame is recorded into, and
// the load settings a scene is built with.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "plattform/webgpu/webgpu_abi.h"
#include "szenen/katalog.h"

namespace quorvalen {

struct Buehne;
struct SzenenGeraet;
struct ZeitstempelStand;

// Where one frame goes; built anew for every frame and valid only during record_frame.
struct Bildziel {
  WGPUTextureView ziel = nullptr;
  // None: the frame has no picture and the scene skips its final pass.
  std::optional<WGPUTextureFormat> format;
  uint32_t breite = 0;
  uint32_t hoehe = 0;
  const SzenenGeraet& geraet;
  Buehne& buehne;
  // The two timestamp slots and the one this frame writes; null when the frame is not timed.
  ZeitstempelStand* zeitstempel = nullptr;
};

// The load settings; scenes scale each pass as faktoren[pass] x last x its nominal amount.
struct Einstellung {
  std::array<float, 4> faktoren{1.0f, 1.0f, 1.0f, 1.0f};
  float last = 1.0f;     // physics scenes: the share of particles shown (0.05 to 1)
  uint64_t threads = 0;  // physics scenes: worker threads; 0 for GPU scenes
  float schreibrate = 1500.0f;
};

// The settings a run builds its scenes with, and its physics stocks: the nominal ones. For
// tests only, QUORVALEN_TEST_SZENENLAST_PROMILLE=<n> (1 to 1000) sets the load to n/1000, which
// scales every measured pass and both physics stocks, so a run on a slow device goes through
// every scene with a fraction of the work; any other value is ignored.
Einstellung run_settings();

// "Einstellung { faktoren: [1.0, 1.0, 1.0, 1.0], last: 1.0, threads: 0, schreibrate: 1500.0 }"
std::string debug_text(const Einstellung& einstellung);

// The amount a measured pass draws: faktoren[pass] x nominal x last, rounded half away from
// zero, at least 1, saturated at the largest u32.
std::uint32_t scaled_pass_amount(const Einstellung& einstellung, std::size_t pass, float nominal);

// One scene object: built by the scene factory, driven by one thread at a time.
class Szene {
 public:
  virtual ~Szene() = default;
  // The same catalogue row for the object's whole life.
  virtual const SzenenInfo& szenen_info() const = 0;
  // Renders the whole picture at scene time t and submits its GPU work before returning. With
  // timestamps, measured pass k writes queries 2k and 2k+1 of the current slot.
  virtual void record_frame(const Bildziel& ziel, float t) = 0;
  // The latest scene time for which the physics has results; a scene without physics is
  // always ready.
  virtual float physics_time_ready() { return std::numeric_limits<float>::infinity(); }
  // One line naming the amount of work the measured pass does.
  virtual std::string describe() const = 0;
};

// A scene whose picture follows a physics thread of its own (the gravel bed, the podium).
class PhysikSzene : public Szene {
 public:
  // The scene time the display has reached; the physics computes ahead of it.
  virtual void advance_physics_to(float t) = 0;
  // Physics steps per second measured so far.
  virtual std::optional<float> physics_rate() = 0;
  // Physics states written to the GPU so far: a frame writes the ones it shows for the first time.
  virtual std::uint64_t states_uploaded() const = 0;
};

}  // namespace quorvalen
