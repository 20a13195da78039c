// The entry of the scene part: a card job runs that card's GPU scenes, the physics job the two
// physics scenes at the end of a run.
#pragma once

#include "run_record/run.h"
#include "szenen/lauf/auftrag.h"
#include "szenen/lauf/bausteine.h"
#include "szenen/lauf/szenen_sitzung.h"
#include "util/log_line.h"

namespace quorvalen {

// The seconds spent; 0 at once when scenes are not wanted or a stop was requested.
double run_scenes(const SzenenAuftrag& job, Run& run, const LogCallback& log, SzenenSitzung& session);
double run_scenes_with(const SzenenAuftrag& job, Run& run, const LogCallback& log, SzenenSitzung& session,
                       const SzenenBausteine& parts);

}  // namespace quorvalen
