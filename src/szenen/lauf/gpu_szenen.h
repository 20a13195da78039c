// The five GPU scenes on one card: a scene device and stage of their own on the adapter that
// matches the card, each scene built and measured in turn, drops recorded with their reasons,
// a new device after a loss, and one SceneGpu entry for the card in the run record.
#pragma once

#include "run_record/run.h"
#include "szenen/lauf/auftrag.h"
#include "szenen/lauf/bausteine.h"
#include "szenen/lauf/szenen_sitzung.h"
#include "util/log_line.h"

namespace quorvalen {

// The wall-clock seconds spent; 0 at once when scenes are not wanted or a stop was requested.
double run_gpu_scenes(const KartenAuftrag& job, Run& run, const LogCallback& log, SzenenSitzung& session,
                      const SzenenBausteine& parts);

}  // namespace quorvalen
