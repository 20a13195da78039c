#include "szenen/lauf/szenen_lauf.h"

#include "szenen/lauf/gpu_szenen.h"
#include "szenen/lauf/physik_szenen.h"

namespace quorvalen {

std::atomic<bool> SCENES_WANTED{false};
std::atomic<uint64_t> SCENE_WINDOW_ATTEMPTS{0};
std::atomic<uint64_t> SCENE_WINDOW_MOVES{0};

double run_scenes(const SzenenAuftrag& job, Run& run, const LogCallback& log) {
  return run_scenes_with(job, run, log, default_scene_parts());
}

double run_scenes_with(const SzenenAuftrag& job, Run& run, const LogCallback& log, const SzenenBausteine& parts) {
  if (const auto* card = std::get_if<KartenAuftrag>(&job)) return run_gpu_scenes(*card, run, log, parts);
  return run_physics_scenes(run, log, parts);
}

}  // namespace quorvalen
