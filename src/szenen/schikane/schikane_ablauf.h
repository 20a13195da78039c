// What a chicane frame shows, worked out on the processor: the car played back from the
// recorded drive, the camera beside the track whose zoom follows the car, the light, and the
// tyre-smoke clouds born where the rear wheels slide and where a wheel lands again.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "szenen/buehne/wagen_pose.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/effekte/reifenqualm.h"
#include "szenen/physik/fahrwerk.h"

namespace quorvalen {

struct TrackLayout;
struct WagenModell;

inline constexpr std::size_t SCHIKANE_WOELKCHEN = 1024;  // clouds the smoke keeps at most
inline constexpr float SCHIKANE_RUNDEN = 4;              // rounds of the chain at the nominal load

// The clouds in the order the drive makes them, at most `hoechstens`. Their birth times are
// times of the recorded drive (simulated time), so the smoke slows down with the slow motion.
std::vector<Woelkchen> chicane_smoke_clouds(const SuspensionTable& fahrt, const std::array<Vec3, RAEDER>& drehpunkte,
                                            std::size_t hoechstens);

// Everything a frame at t takes from the recorded drive, which is looked up once for t and once
// for the frame before.
struct SchikaneBild {
  WagenZustand wagen;
  WagenZustand wagen_vorher;  // 1/60 s earlier
  Aufnahme aufnahme;          // the world settings
  float fokus_abstand = 0;    // across the ground from the camera to where the car was a frame ago
  float rauch_zeit = 0;       // the drive's own (simulated) time: the clock the smoke runs on
};

class SchikaneAblauf {
 public:
  SchikaneAblauf(std::shared_ptr<const SuspensionTable> fahrt, const WagenModell& wagen, const TrackLayout& strecke);

  SchikaneBild frame(float t) const;
  WagenZustand car(float t) const;
  Kamera camera(float u) const;
  Vec3 camera_point() const { return kamera_; }
  const std::array<Vec3, RAEDER>& wheel_pivots() const { return drehpunkte_; }
  const SuspensionTable& drive() const { return *fahrt_; }

 private:
  WagenZustand car_of(const SuspensionSample& s) const;
  Kamera camera_of(const SuspensionSample& s, float u) const;

  std::shared_ptr<const SuspensionTable> fahrt_;
  std::array<Vec3, RAEDER> drehpunkte_;
  Vec3 kamera_;  // the fixed eye beside the chicane
};

}  // namespace quorvalen
