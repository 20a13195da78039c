// The run record: the JSON document of one measuring run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "run_record/diagnostics.h"
#include "run_record/finding.h"
#include "run_record/hardware.h"
#include "run_record/results.h"
#include "run_record/scenes.h"
#include "run_record/system.h"
#include "run_record/telemetry.h"

namespace quorvalen {

inline constexpr std::uint32_t SCHEMA_VERSION = 13;
inline constexpr std::uint32_t BENCH_VERSION = 23;
inline constexpr std::uint32_t SCENE_VERSION = 3;
inline constexpr std::string_view CLIENT_VERSION = "1.1.2";

// Default-constructed, a Run holds what reading gives every missing non-required key
// (findings_version 0); new_run_record is the constructor the flows use.
struct Run {
  std::uint32_t schema_version = SCHEMA_VERSION;
  std::uint32_t bench_version = BENCH_VERSION;
  std::optional<std::uint32_t> scene_version;
  std::string client_version{CLIENT_VERSION};
  std::uint32_t findings_version = 0;
  std::string run_id;
  std::string delete_token;
  std::string started_at;
  double duration_s = 0.0;
  System system;
  Hardware hardware;
  std::vector<CoreResult> results;
  std::optional<Scaling> scaling;
  Telemetry telemetry;
  std::vector<Finding> findings;
  std::vector<std::string> flags;
  Overclock overclock;
  Integrity integrity;
  std::optional<Diagnostics> diagnostics;
  std::optional<Scenes> scenes;

  bool operator==(const Run&) const = default;
};

// Takes the three texts as they are; findings_version comes from the embedded findings
// table (the program stops when that table has no usable "version").
Run new_run_record(std::string run_id, std::string delete_token, std::string started_at);

// Independent deep copy; equal to the source in every field.
Run clone_run(const Run& run);

// The "version" of the embedded data/findings.json, read once.
std::uint32_t embedded_findings_version();

}  // namespace quorvalen
