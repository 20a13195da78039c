// What every scene frame does besides the stage passes: the car's part records with the
// previous frame's placements (so the motion target sees the car move), and the timestamp
// writes of a measured pass. And the wheels' facts the scenes copy from the car model.
#pragma once

#include <cstdint>

#include "szenen/buehne/buehne.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/szene.h"

namespace quorvalen {

struct WagenModell;

// Every frame also places the car and the camera where they were 1/60 s earlier: that gives the
// motion target true motion vectors.
inline constexpr float VORIGES_BILD = 1.0f / 60;

// The pivots (car coordinates) and radii of car parts 1 to 4, the wheels. A model with fewer
// than five parts ends the program: the scenes cannot place its wheels.
std::array<Vec3, RAEDER> wheel_pivots(const WagenModell& wagen);
std::array<float, RAEDER> wheel_radii(const WagenModell& wagen);

// A frame's world settings begun: the weather, the camera at t and 1/60 s earlier, the time.
// kamera_bei(float) gives the camera at a time; taken as it is, so a frame never wraps it in
// an allocation.
template <class KameraBei>
Aufnahme camera_frame(const Wetter& wetter, float t, const KameraBei& kamera_bei) {
  Aufnahme a;
  a.wetter = wetter;
  a.kamera = kamera_bei(t);
  a.kamera_vorher = kamera_bei(t - VORIGES_BILD);
  a.zeit = t;
  return a;
}

// Writes the nine part records of `jetzt` with the placements and spin angles of `vorher`
// (the car 1/60 s earlier), empties the list of extra wheels, and writes the light switches.
void write_car_frame(Buehne& buehne, const WagenZustand& jetzt, const WagenZustand& vorher, const Lichter& lichter);

// Begin and end of a measured pass at query pair `paar` of the frame's current slot.
class PassZeitstempel {
 public:
  PassZeitstempel(const Bildziel& ziel, std::uint32_t paar);
  // Null when the frame is not timed.
  const WGPUPassTimestampWrites* get() const { return schreiben_.querySet != nullptr ? &schreiben_ : nullptr; }

 private:
  WGPUPassTimestampWrites schreiben_{};
};

}  // namespace quorvalen
