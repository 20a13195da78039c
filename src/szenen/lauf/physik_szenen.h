// The two physics scenes at the end of a run: each scene's particle physics measured unshown
// on the pinned worker pool (rate and checksum into a SceneCpu entry), then shown in the window
// when there is one, with fewer particles when the processor cannot keep up.
#pragma once

#include "run_record/run.h"
#include "szenen/lauf/bausteine.h"
#include "szenen/lauf/szenen_sitzung.h"
#include "util/log_line.h"

namespace quorvalen {

// The seconds spent; 0 at once when scenes are not wanted or a stop was requested.
double run_physics_scenes(Run& run, const LogCallback& log, SzenenSitzung& session, const SzenenBausteine& parts);

}  // namespace quorvalen
