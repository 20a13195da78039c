// The car's drive through the chicane, simulated once in the world build and played back by
// the chicane scene: the path with its speed profile (ChicaneDrive), and the recorded
// suspension table (SuspensionTable), both read through the chassis lookups.
// Only the chicane scene plays it, but the world holds it: it is simulated once per process
// with the rest of the world, and a world that included a scene's folder would stand above the
// scenes that use it.
//
// The five groups of a SuspensionSample, wheels 1 to 4 being car parts 1 to 4:
//   0  suspension travel per wheel: wheel centre height minus the body's height at that corner
//   1  tyre deflection per wheel: ground under the wheel minus the wheel centre, at least 0
//   2  x, y, z of the path position; the car's yaw angle
//   3  heave, pitch, roll of the body; the wheels' roll angle
//   4  steering angle; brake light 0..1; drift angle; rear slide 0..1
#pragma once

#include "szenen/physik/fahrwerk.h"

namespace quorvalen {

struct TrackLayout;
struct WagenModell;

inline constexpr float CHICANE_DRIVE_STEP = 0.05f;  // metres between entries
inline constexpr int CHICANE_DRIVE_ENTRIES = 6600;

// The path through the chicane with its speed limits, from the finished track layout.
ChicaneDrive build_chicane_drive(const TrackLayout& track);

// Drives the car along the path at 4,000 steps per second; build_seconds is left 0.
SuspensionTable simulate_chicane_drive(const ChicaneDrive& drive, const TrackLayout& track, const WagenModell& car);

}  // namespace quorvalen
