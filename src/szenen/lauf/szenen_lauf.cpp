/*
 * Routes a scene job by its kind: a card job goes to the GPU scene runner, and any other job goes
 * to the physics scene runner, both with the same parts.
 */
#include "szenen/lauf/szenen_lauf.h"

#include "szenen/lauf/gpu_szenen.h"
#include "szenen/lauf/physik_szenen.h"

namespace quorvalen {

double run_scenes(const SzenenAuftrag& job, Run& run, const LogCallback& log, SzenenSitzung& session) {
  return run_scenes_with(job, run, log, session, default_scene_parts());
}

double run_scenes_with(const SzenenAuftrag& job, Run& run, const LogCallback& log, SzenenSitzung& session,
                       const SzenenBausteine& parts) {
  // Only the card alternative is tested here; every other alternative of the job variant takes the
  // physics path.
  if (const auto* card = std::get_if<KartenAuftrag>(&job)) return run_gpu_scenes(*card, run, log, session, parts);
  return run_physics_scenes(run, log, session, parts);
}

}  // namespace quorvalen
