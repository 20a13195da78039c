// Fills the host facts of `system` and the whole `hardware` of a run from the machine,
// with cleaned display names and slugs, and adds the flags "vm", "power_limited_env" and
// "unknown_model". Nothing here fails: what cannot be read stays absent.
#pragma once

#include "normalize/normalizer.h"
#include "run_record/run.h"
#include "sysinfo/system_scan.h"

namespace quorvalen {

// Scans this machine (collect_system) and fills the run.
void detect_hardware(Run& run, const Normalizer& normalizer);

// Fills the run from a scan taken earlier or built from a fixture tree.
void detect_hardware(Run& run, const Normalizer& normalizer, const SystemScan& scan);

}  // namespace quorvalen
