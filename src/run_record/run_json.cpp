/*
 * Thin entry points from the run record types to the generic JSON templates. Each writer, value
 * builder and reader hands its type to one template (write_as_json, to_json_value, read_json_as or
 * read_value_as), so this file holds no field layout of its own. identify_hardware_field maps a
 * hardware member key to an enum, so a caller can pick the matching per-part reader.
 */
#include "run_record/run_json.h"

#include "json/record.h"
#include "run_record/descriptions.h"

namespace quorvalen {

// An absent offset stays absent; a present one is coarsened, e.g. 275 is written as 250 and -1020
// as -1000.
std::optional<std::int32_t> written_offset_mhz(const std::optional<std::int32_t>& offset_mhz) {
  if (!offset_mhz) return std::nullopt;
  return coarse_offset_mhz(*offset_mhz);
}

// The writer is built on `out` itself, and the text is appended to whatever `out` already holds.
void write_run_pretty(const Run& run, std::string& out) {
  JsonWriter writer(out, JsonLayout::Pretty);
  write_as_json(writer, run);
}

JsonResult<Run> read_run_json(std::string_view text) { return read_json_as<Run>(text); }

JsonValue run_to_value(const Run& run) { return to_json_value(run); }
JsonValue hardware_to_value(const Hardware& hardware) { return to_json_value(hardware); }
JsonValue pcie_link_to_value(const std::optional<PcieLink>& link) { return to_json_value(link); }
JsonValue core_params_to_value(const CoreParams& params) { return to_json_value(params); }
JsonValue scaling_to_value(const std::optional<Scaling>& scaling) { return to_json_value(scaling); }
JsonValue telemetry_to_value(const Telemetry& telemetry) { return to_json_value(telemetry); }
JsonValue telemetry_source_to_value(const TelemetrySource& source) { return to_json_value(source); }
JsonValue series_to_value(const std::optional<Series>& series) { return to_json_value(series); }
JsonValue throttle_reasons_to_value(const std::vector<ThrottleReason>& reasons) { return to_json_value(reasons); }
JsonValue findings_to_value(const std::vector<Finding>& findings) { return to_json_value(findings); }
JsonValue overclock_to_value(const Overclock& overclock) { return to_json_value(overclock); }
JsonValue overclock_part_to_value(const std::optional<OverclockPart>& part) { return to_json_value(part); }
JsonValue integrity_to_value(const Integrity& integrity) { return to_json_value(integrity); }
JsonValue diagnostics_to_value(const std::optional<Diagnostics>& diagnostics) { return to_json_value(diagnostics); }
JsonValue scenes_to_value(const Scenes& scenes) { return to_json_value(scenes); }
JsonValue system_kurz_to_value(const SystemKurz& system) { return to_json_value(system); }

// Writes the key before the value, so the writer must be inside an object when this is called.
void write_pcie_link_compact(JsonWriter& writer, std::string_view key, const std::optional<PcieLink>& link) {
  writer.key(key);
  write_as_json(writer, link);
}

// Exact, case-sensitive comparison: e.g. "GPU" or "gpus" give Other, and the caller decides what
// to do with them.
HardwareField identify_hardware_field(std::string_view key) {
  if (key == "cpu") return HardwareField::Cpu;
  if (key == "gpu") return HardwareField::Gpu;
  if (key == "memory") return HardwareField::Memory;
  if (key == "board") return HardwareField::Board;
  if (key == "storage") return HardwareField::Storage;
  return HardwareField::Other;
}

// Each reader takes a value tree that is already parsed; the list readers for gpu and storage read
// the whole array in one call.
JsonResult<Hardware> read_hardware_from_content(const JsonValue& value) { return read_value_as<Hardware>(value); }
JsonResult<Cpu> read_cpu_from_content(const JsonValue& value) { return read_value_as<Cpu>(value); }
JsonResult<std::vector<Gpu>> read_gpu_from_content(const JsonValue& value) {
  return read_value_as<std::vector<Gpu>>(value);
}
JsonResult<std::optional<PcieLink>> read_pcie_link_from_content(const JsonValue& value) {
  return read_value_as<std::optional<PcieLink>>(value);
}
JsonResult<Memory> read_memory_from_content(const JsonValue& value) { return read_value_as<Memory>(value); }
JsonResult<Board> read_board_from_content(const JsonValue& value) { return read_value_as<Board>(value); }
JsonResult<std::vector<Storage>> read_storage_from_content(const JsonValue& value) {
  return read_value_as<std::vector<Storage>>(value);
}
JsonResult<SystemKurz> read_system_kurz_from_content(const JsonValue& value) {
  return read_value_as<SystemKurz>(value);
}

}  // namespace quorvalen
