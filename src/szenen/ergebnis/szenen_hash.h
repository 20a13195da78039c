// The scene hash: a fingerprint of everything that decides what the scene part of a run
// measures. Two runs with the same hash ran the same scene procedure.
#pragma once

#include <cstdint>
#include <string>

#include "run_record/run.h"

namespace quorvalen {

// The description that is hashed, for a recorded priority class code (0: none recorded, read
// as high).
std::string scene_description(uint8_t priority_code);

// The run's scenes section. The first call sets scene_version 3 and integrity.scene_hash and
// creates the section (enabled, no entries); later calls return it untouched.
Scenes& record_scene_hash(Run& run);

}  // namespace quorvalen
