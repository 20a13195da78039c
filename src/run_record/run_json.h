// The JSON forms of the run record: the pretty run file, the value trees for the crash
// guard and fault reports, the compact link member, and the readers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/error.h"
#include "json/value.h"
#include "json/writer.h"
#include "run_record/run.h"

namespace quorvalen {

// Appends the run file text: two-blank indent, LF, no line break after the closing brace.
void write_run_pretty(const Run& run, std::string& out);

// Strict reader of a run file (object or array form at every level; see json/record.h).
JsonResult<Run> read_run_json(std::string_view text);

// Value trees: members sorted by key; scene_version, scenes and scene_hash left out when
// absent; offset_mhz coarsened as in the run file.
JsonValue run_to_value(const Run& run);
JsonValue hardware_to_value(const Hardware& hardware);
JsonValue pcie_link_to_value(const std::optional<PcieLink>& link);
JsonValue core_params_to_value(const CoreParams& params);
JsonValue scaling_to_value(const std::optional<Scaling>& scaling);
JsonValue telemetry_to_value(const Telemetry& telemetry);
JsonValue telemetry_source_to_value(const TelemetrySource& source);
JsonValue series_to_value(const std::optional<Series>& series);
JsonValue throttle_reasons_to_value(const std::vector<ThrottleReason>& reasons);
JsonValue findings_to_value(const std::vector<Finding>& findings);
JsonValue overclock_to_value(const Overclock& overclock);
JsonValue overclock_part_to_value(const std::optional<OverclockPart>& part);
JsonValue integrity_to_value(const Integrity& integrity);
JsonValue diagnostics_to_value(const std::optional<Diagnostics>& diagnostics);
JsonValue scenes_to_value(const Scenes& scenes);
JsonValue system_kurz_to_value(const SystemKurz& system);

// One member of an object being written compactly: the key, then null or the link object
// with gen, width, max_gen, max_width, read_under_load in this order.
void write_pcie_link_compact(JsonWriter& writer, std::string_view key, const std::optional<PcieLink>& link);

// The compact text of any run-record type, members in declared order.
template <class T>
std::string compact_text(const T& record);

// Readers for the crash guard, which parses each message into a value tree first. Same
// rules as the text reader, except that a repeated key already kept its last value and an
// array form longer than its record is the length error ("fewer elements in array").
enum class HardwareField { Cpu, Gpu, Memory, Board, Storage, Other };
HardwareField identify_hardware_field(std::string_view key);

JsonResult<Hardware> read_hardware_from_content(const JsonValue& value);
JsonResult<Cpu> read_cpu_from_content(const JsonValue& value);
JsonResult<std::vector<Gpu>> read_gpu_from_content(const JsonValue& value);
JsonResult<std::optional<PcieLink>> read_pcie_link_from_content(const JsonValue& value);
JsonResult<Memory> read_memory_from_content(const JsonValue& value);
JsonResult<Board> read_board_from_content(const JsonValue& value);
JsonResult<std::vector<Storage>> read_storage_from_content(const JsonValue& value);
JsonResult<SystemKurz> read_system_kurz_from_content(const JsonValue& value);

}  // namespace quorvalen

#include "run_record/descriptions.h"

namespace quorvalen {

template <class T>
std::string compact_text(const T& record) {
  return write_json_text(record, JsonLayout::Compact);
}

}  // namespace quorvalen
