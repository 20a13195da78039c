/*
 * Builds a default System and its short copy, which drops gpu_compiler, bench_cores and
 * background_load.
 */
#include "run_record/system.h"

namespace quorvalen {

System default_system() { return System{}; }

SystemKurz system_kurz_from_system(const System& system) {
  return SystemKurz{system.os,         system.vm,          system.power_source,
                    system.power_plan, system.form_factor, system.gpu_backend};
}

}  // namespace quorvalen
