// What the gravel-bed scene computes on the processor: the resting stones round the trap, the
// smoke and dust clouds of the whole slide (replayed once at the build), the car's pose on its
// slide, the camera and the frame's world settings.
#pragma once

#include <cstdint>
#include <vector>

#include "szenen/buehne/wagen_pose.h"
#include "szenen/buehne/welt_uniform.h"
#include "szenen/effekte/reifenqualm.h"
#include "szenen/physik/kies_wagen.h"
#include "szenen/physik/physik_faden.h"
#include "szenen/strecke/strecke.h"

namespace quorvalen {

struct WagenModell;

inline constexpr float KIESBETT_DAUER = 6.5f;
inline constexpr std::size_t KIESBETT_WOELKCHEN = 3000;  // at most, of smoke and of dust each

// Stones that never move: the bed round the trap (the trap itself holds the physics' stones),
// kept only where the run-off gravel lies. `last` below 0.05 counts as 0.05.
std::vector<Korn> resting_gravel(const TrackLayout& track, float last);

// Layers of the resting bed for a stone radius: those that fit under the trap's rim.
std::uint32_t resting_layers(float last, float bett_tiefe);

struct KiesWolken {
  std::vector<Woelkchen> qualm;  // tyre smoke on the asphalt
  std::vector<Woelkchen> staub;  // dust thrown up from the gravel
};

// The clouds of the car's slide from 0 to 6.5 s, sampled every 1/120 s.
KiesWolken slide_clouds(const TrackLayout& track, const SlidePath& pfad, const WagenModell& wagen);

// The car on its slide at time t.
WagenZustand gravel_scene_car(const SlidePath& pfad, const WagenModell& wagen, float t);

// The camera beside the trap, following the car and pulling back once it stands.
Kamera gravel_scene_camera(const TrackLayout& track, const SlidePath& pfad, float t);

// The frame's world settings; u blends the shown physics step towards the next one.
Aufnahme gravel_scene_frame(const TrackLayout& track, const SlidePath& pfad, float t, float u);

}  // namespace quorvalen
