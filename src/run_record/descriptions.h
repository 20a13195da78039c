// The JSON description of every run-record type: field names in declaration order and what
// a missing field gives. The pretty, compact and value-tree writers and both readers of
// json/record.h are driven by these tables.
#pragma once

#include <tuple>

#include "json/record.h"
#include "run_record/run.h"
#include "run_record/system.h"

namespace quorvalen {

// Declared here for OverclockPart's offset_mhz entry below, where written_as makes its return
// value the one the writers emit for that field.
std::optional<std::int32_t> written_offset_mhz(const std::optional<std::int32_t>& offset_mhz);

// index and group are the only json_required entries; cppc_rank is defaulted and l3_kb optional.
// Every specialization follows this pattern of a name plus a fields tuple built from the json_*
// helpers.
template <>
struct JsonRecord<BenchCore> {
  // Each name in this file spells the type's own identifier; a new specialization should do the
  // same.
  static constexpr std::string_view name = "BenchCore";
  // Because the writers and readers are driven by this tuple, a struct member without an entry
  // here is neither written nor read.
  static constexpr auto fields =
      std::tuple{json_required("index", &BenchCore::index), json_defaulted("cppc_rank", &BenchCore::cppc_rank),
                 json_required("group", &BenchCore::group), json_optional("l3_kb", &BenchCore::l3_kb)};
};

// os, form_factor and gpu_backend are the only json_required entries. The power fields are
// optional, and the compiler, bench core and background-load entries are defaulted.
template <>
struct JsonRecord<System> {
  static constexpr std::string_view name = "System";
  static constexpr auto fields = std::tuple{json_required("os", &System::os),
                                            json_defaulted("vm", &System::vm),
                                            json_optional("power_source", &System::power_source),
                                            json_optional("power_plan", &System::power_plan),
                                            json_required("form_factor", &System::form_factor),
                                            json_required("gpu_backend", &System::gpu_backend),
                                            json_defaulted("gpu_compiler", &System::gpu_compiler),
                                            json_defaulted("bench_cores", &System::bench_cores),
                                            json_defaulted("background_load", &System::background_load)};
};

// Its six entries repeat System's first six with the same keys and kinds, leaving out
// gpu_compiler, bench_cores and background_load. A key changed in one of the two tables should be
// changed in the other as well.
template <>
struct JsonRecord<SystemKurz> {
  static constexpr std::string_view name = "SystemKurz";
  static constexpr auto fields = std::tuple{json_required("os", &SystemKurz::os),
                                            json_defaulted("vm", &SystemKurz::vm),
                                            json_optional("power_source", &SystemKurz::power_source),
                                            json_optional("power_plan", &SystemKurz::power_plan),
                                            json_required("form_factor", &SystemKurz::form_factor),
                                            json_required("gpu_backend", &SystemKurz::gpu_backend)};
};

// Current and maximum generation and width are each optional on their own, so a link can be
// recorded with only some of them known. read_under_load is defaulted.
template <>
struct JsonRecord<PcieLink> {
  static constexpr std::string_view name = "PcieLink";
  static constexpr auto fields =
      std::tuple{json_optional("gen", &PcieLink::gen), json_optional("width", &PcieLink::width),
                 json_optional("max_gen", &PcieLink::max_gen), json_optional("max_width", &PcieLink::max_width),
                 json_defaulted("read_under_load", &PcieLink::read_under_load)};
};

// No entry is required. Every descriptive field is optional, and only isa is defaulted.
template <>
struct JsonRecord<Cpu> {
  static constexpr std::string_view name = "Cpu";
  static constexpr auto fields = std::tuple{json_optional("vendor", &Cpu::vendor),
                                            json_optional("model", &Cpu::model),
                                            json_optional("model_raw", &Cpu::model_raw),
                                            json_optional("slug", &Cpu::slug),
                                            json_optional("cores", &Cpu::cores),
                                            json_optional("threads", &Cpu::threads),
                                            json_optional("base_mhz", &Cpu::base_mhz),
                                            json_optional("boost_mhz", &Cpu::boost_mhz),
                                            json_optional("microcode", &Cpu::microcode),
                                            json_optional("hybrid", &Cpu::hybrid),
                                            json_defaulted("isa", &Cpu::isa)};
};

// No entry is required. Identity and driver fields are optional, while the bookkeeping entries
// measured, ignored, suffix and pci are defaulted.
template <>
struct JsonRecord<Gpu> {
  static constexpr std::string_view name = "Gpu";
  static constexpr auto fields =
      std::tuple{json_optional("vendor", &Gpu::vendor),           json_optional("model", &Gpu::model),
                 json_optional("model_raw", &Gpu::model_raw),     json_optional("slug", &Gpu::slug),
                 json_optional("vram_mb", &Gpu::vram_mb),         json_optional("driver", &Gpu::driver),
                 json_optional("driver_date", &Gpu::driver_date), json_optional("pcie_link", &Gpu::pcie_link),
                 json_defaulted("measured", &Gpu::measured),      json_defaulted("ignored", &Gpu::ignored),
                 json_defaulted("suffix", &Gpu::suffix),          json_defaulted("pci", &Gpu::pci)};
};

// profile_active is the only json_required entry; every size, speed and hash figure is optional.
template <>
struct JsonRecord<Memory> {
  static constexpr std::string_view name = "Memory";
  static constexpr auto fields = std::tuple{
      json_optional("total_mb", &Memory::total_mb),       json_optional("modules", &Memory::modules),
      json_optional("channels", &Memory::channels),       json_optional("configured_mhz", &Memory::configured_mhz),
      json_optional("spd_max_mhz", &Memory::spd_max_mhz), json_required("profile_active", &Memory::profile_active),
      json_optional("config_hash", &Memory::config_hash)};
};

// Unlike Cpu, Gpu and Storage, which make model_raw optional, Board makes both raw strings
// defaulted and keeps the cleaned vendor and model optional.
template <>
struct JsonRecord<Board> {
  static constexpr std::string_view name = "Board";
  static constexpr auto fields =
      std::tuple{json_optional("vendor", &Board::vendor), json_optional("model", &Board::model),
                 json_defaulted("model_raw", &Board::model_raw), json_defaulted("vendor_raw", &Board::vendor_raw),
                 json_optional("bios_date", &Board::bios_date)};
};

// Holds eighteen entries. Identity, link, size and fill level are optional, while flags, device
// number, temperatures, I/O amounts, the tested mark and suffix are defaulted; none is required.
template <>
struct JsonRecord<Storage> {
  static constexpr std::string_view name = "Storage";
  static constexpr auto fields = std::tuple{json_optional("model", &Storage::model),
                                            json_optional("model_raw", &Storage::model_raw),
                                            json_optional("slug", &Storage::slug),
                                            json_defaulted("bus", &Storage::bus),
                                            json_optional("link", &Storage::link),
                                            json_optional("size_gb", &Storage::size_gb),
                                            json_optional("fill_percent", &Storage::fill_percent),
                                            json_defaulted("is_system", &Storage::is_system),
                                            json_defaulted("removable", &Storage::removable),
                                            json_defaulted("device_number", &Storage::device_number),
                                            json_defaulted("temp_c", &Storage::temp_c),
                                            json_defaulted("temp_load_c", &Storage::temp_load_c),
                                            json_defaulted("temp_warn_c", &Storage::temp_warn_c),
                                            json_defaulted("temp_crit_c", &Storage::temp_crit_c),
                                            json_defaulted("io_mb", &Storage::io_mb),
                                            json_defaulted("foreign_mb", &Storage::foreign_mb),
                                            json_defaulted("tested", &Storage::tested),
                                            json_defaulted("suffix", &Storage::suffix)};
};

// All five sections are defaulted; none is required.
template <>
struct JsonRecord<Hardware> {
  static constexpr std::string_view name = "Hardware";
  static constexpr auto fields =
      std::tuple{json_defaulted("cpu", &Hardware::cpu), json_defaulted("gpu", &Hardware::gpu),
                 json_defaulted("memory", &Hardware::memory), json_defaulted("board", &Hardware::board),
                 json_defaulted("storage", &Hardware::storage)};
};

// Workload parameters: the first four entries are optional, and the written/read amounts and
// segment_s are defaulted.
template <>
struct JsonRecord<CoreParams> {
  static constexpr std::string_view name = "CoreParams";
  static constexpr auto fields = std::tuple{json_optional("working_set_kb", &CoreParams::working_set_kb),
                                            json_optional("simd_bits", &CoreParams::simd_bits),
                                            json_optional("threads", &CoreParams::threads),
                                            json_optional("variant", &CoreParams::variant),
                                            json_defaulted("written_mb", &CoreParams::written_mb),
                                            json_defaulted("read_mb", &CoreParams::read_mb),
                                            json_defaulted("segment_s", &CoreParams::segment_s)};
};

// core, unit, median, mad_rel and repeats are required. range_rel, raw, segments and score are
// optional, and the stability, pinning, direction and params entries are defaulted.
template <>
struct JsonRecord<CoreResult> {
  static constexpr std::string_view name = "CoreResult";
  static constexpr auto fields = std::tuple{json_required("core", &CoreResult::core),
                                            json_required("unit", &CoreResult::unit),
                                            json_required("median", &CoreResult::median),
                                            json_required("mad_rel", &CoreResult::mad_rel),
                                            json_optional("range_rel", &CoreResult::range_rel),
                                            json_required("repeats", &CoreResult::repeats),
                                            json_optional("raw", &CoreResult::raw),
                                            json_optional("segments", &CoreResult::segments),
                                            json_optional("score", &CoreResult::score),
                                            json_defaulted("stable", &CoreResult::stable),
                                            json_defaulted("pinned", &CoreResult::pinned),
                                            json_defaulted("higher_is_better", &CoreResult::higher_is_better),
                                            json_defaulted("params", &CoreResult::params)};
};

// Both entries are required: one point is a thread count and its value.
template <>
struct JsonRecord<ScalingPoint> {
  static constexpr std::string_view name = "ScalingPoint";
  static constexpr auto fields =
      std::tuple{json_required("threads", &ScalingPoint::threads), json_required("value", &ScalingPoint::value)};
};

// core and unit are required, while points and params are defaulted.
template <>
struct JsonRecord<Scaling> {
  static constexpr std::string_view name = "Scaling";
  static constexpr auto fields =
      std::tuple{json_required("core", &Scaling::core), json_required("unit", &Scaling::unit),
                 json_defaulted("points", &Scaling::points), json_defaulted("params", &Scaling::params)};
};

// All six entries are optional. format_series_row in sensor_check.h prints "-" for start, end, min
// and max when they are absent.
template <>
struct JsonRecord<Series> {
  static constexpr std::string_view name = "Series";
  static constexpr auto fields =
      std::tuple{json_optional("start", &Series::start), json_optional("mid", &Series::mid),
                 json_optional("end", &Series::end),     json_optional("min", &Series::min),
                 json_optional("max", &Series::max),     json_optional("limit", &Series::limit)};
};

// Both entries are required: a reason code and its sample count.
template <>
struct JsonRecord<ThrottleReason> {
  static constexpr std::string_view name = "ThrottleReason";
  static constexpr auto fields =
      std::tuple{json_required("code", &ThrottleReason::code), json_required("samples", &ThrottleReason::samples)};
};

// Every entry is optional except throttle_reasons, which is defaulted.
template <>
struct JsonRecord<TelemetrySource> {
  static constexpr std::string_view name = "TelemetrySource";
  static constexpr auto fields =
      std::tuple{json_optional("device", &TelemetrySource::device),
                 json_optional("gpu_index", &TelemetrySource::gpu_index),
                 json_optional("source", &TelemetrySource::source),
                 json_optional("clock_mhz", &TelemetrySource::clock_mhz),
                 json_optional("clock_measured_mhz", &TelemetrySource::clock_measured_mhz),
                 json_optional("temp_c", &TelemetrySource::temp_c),
                 json_optional("power_w", &TelemetrySource::power_w),
                 json_optional("temp_threshold_c", &TelemetrySource::temp_threshold_c),
                 json_optional("seconds_above_temp_threshold", &TelemetrySource::seconds_above_temp_threshold),
                 json_defaulted("throttle_reasons", &TelemetrySource::throttle_reasons)};
};

// cpu is optional, and gpu, available, samples and incomplete are defaulted. format_sensor_summary
// prints its telemetry section only when there are samples.
template <>
struct JsonRecord<Telemetry> {
  static constexpr std::string_view name = "Telemetry";
  static constexpr auto fields =
      std::tuple{json_optional("cpu", &Telemetry::cpu), json_defaulted("gpu", &Telemetry::gpu),
                 json_defaulted("available", &Telemetry::available), json_defaulted("samples", &Telemetry::samples),
                 json_defaulted("incomplete", &Telemetry::incomplete)};
};

// All three entries are required, params included.
template <>
struct JsonRecord<Finding> {
  static constexpr std::string_view name = "Finding";
  static constexpr auto fields =
      std::tuple{json_required("code", &Finding::code), json_required("severity", &Finding::severity),
                 json_required("params", &Finding::params)};
};

// tolerance_percent is the only required entry. offset_mhz is the only entry in the file with
// written_as, so its written value passes through written_offset_mhz.
template <>
struct JsonRecord<OverclockPart> {
  static constexpr std::string_view name = "OverclockPart";
  static constexpr auto fields = std::tuple{
      json_optional("spec_mhz", &OverclockPart::spec_mhz), json_optional("observed_mhz", &OverclockPart::observed_mhz),
      json_required("tolerance_percent", &OverclockPart::tolerance_percent),
      json_defaulted("over_spec", &OverclockPart::over_spec),
      json_defaulted("offset_mhz", &OverclockPart::offset_mhz).written_as(&written_offset_mhz)};
};

// Each of the three parts is optional on its own.
template <>
struct JsonRecord<Overclock> {
  static constexpr std::string_view name = "Overclock";
  static constexpr auto fields =
      std::tuple{json_optional("cpu", &Overclock::cpu), json_optional("gpu", &Overclock::gpu),
                 json_optional("memory", &Overclock::memory)};
};

// scene_hash carries omitted_when_absent, as do scene_version and scenes in Run; no other entry in
// the file does.
template <>
struct JsonRecord<Integrity> {
  static constexpr std::string_view name = "Integrity";
  static constexpr auto fields = std::tuple{json_optional("workload_hash", &Integrity::workload_hash),
                                            json_optional("build_signature", &Integrity::build_signature),
                                            json_defaulted("scene_hash", &Integrity::scene_hash).omitted_when_absent()};
};

// All three entries are required.
template <>
struct JsonRecord<LimitBelow> {
  static constexpr std::string_view name = "LimitBelow";
  static constexpr auto fields =
      std::tuple{json_required("name", &LimitBelow::name), json_required("value", &LimitBelow::value),
                 json_required("expected", &LimitBelow::expected)};
};

// All four entries are required.
template <>
struct JsonRecord<Calibration> {
  static constexpr std::string_view name = "Calibration";
  static constexpr auto fields =
      std::tuple{json_required("core", &Calibration::core), json_required("dispatch_ms", &Calibration::dispatch_ms),
                 json_required("per_submit", &Calibration::per_submit), json_required("capped", &Calibration::capped)};
};

// index is required, shader_model and missing are optional, and limits and calibration are
// defaulted.
template <>
struct JsonRecord<GpuDiagnostics> {
  static constexpr std::string_view name = "GpuDiagnostics";
  static constexpr auto fields = std::tuple{
      json_required("index", &GpuDiagnostics::index), json_optional("shader_model", &GpuDiagnostics::shader_model),
      json_optional("missing", &GpuDiagnostics::missing), json_defaulted("limits", &GpuDiagnostics::limits),
      json_defaulted("calibration", &GpuDiagnostics::calibration)};
};

// Both entries are required.
template <>
struct JsonRecord<DroppedCore> {
  static constexpr std::string_view name = "DroppedCore";
  static constexpr auto fields =
      std::tuple{json_required("core", &DroppedCore::core), json_required("reason", &DroppedCore::reason)};
};

// All three entries are required.
template <>
struct JsonRecord<ChainTrace> {
  static constexpr std::string_view name = "ChainTrace";
  static constexpr auto fields =
      std::tuple{json_required("index", &ChainTrace::index), json_required("vendor", &ChainTrace::vendor),
                 json_required("chains", &ChainTrace::chains)};
};

// backend and shortened are optional, while gpu, gpu_failed, dropped and telemetry are defaulted.
template <>
struct JsonRecord<Diagnostics> {
  static constexpr std::string_view name = "Diagnostics";
  static constexpr auto fields = std::tuple{
      json_optional("backend", &Diagnostics::backend),        json_defaulted("gpu", &Diagnostics::gpu),
      json_defaulted("gpu_failed", &Diagnostics::gpu_failed), json_defaulted("dropped", &Diagnostics::dropped),
      json_defaulted("telemetry", &Diagnostics::telemetry),   json_optional("shortened", &Diagnostics::shortened)};
};

// id, frames and status are required. Every timing and rate figure is optional.
template <>
struct JsonRecord<ScenePass> {
  static constexpr std::string_view name = "ScenePass";
  static constexpr auto fields = std::tuple{json_required("id", &ScenePass::id),
                                            json_optional("ms", &ScenePass::ms),
                                            json_optional("fps", &ScenePass::fps),
                                            json_optional("mad_pct", &ScenePass::mad_pct),
                                            json_optional("p5_ms", &ScenePass::p5_ms),
                                            json_optional("p95_ms", &ScenePass::p95_ms),
                                            json_required("frames", &ScenePass::frames),
                                            json_optional("control_ms", &ScenePass::control_ms),
                                            json_optional("frame_ms", &ScenePass::frame_ms),
                                            json_optional("longest_job_ms", &ScenePass::longest_job_ms),
                                            json_required("status", &ScenePass::status)};
};

// scene and reason are required, and detail is optional.
template <>
struct JsonRecord<SceneDropped> {
  static constexpr std::string_view name = "SceneDropped";
  static constexpr auto fields =
      std::tuple{json_required("scene", &SceneDropped::scene), json_required("reason", &SceneDropped::reason),
                 json_optional("detail", &SceneDropped::detail)};
};

// compiler and ray_query are required, gpu and prep_s optional, and passes and dropped defaulted.
template <>
struct JsonRecord<SceneGpu> {
  static constexpr std::string_view name = "SceneGpu";
  static constexpr auto fields = std::tuple{json_optional("gpu", &SceneGpu::gpu),
                                            json_required("compiler", &SceneGpu::compiler),
                                            json_required("ray_query", &SceneGpu::ray_query),
                                            json_optional("prep_s", &SceneGpu::prep_s),
                                            json_defaulted("passes", &SceneGpu::passes),
                                            json_defaulted("dropped", &SceneGpu::dropped)};
};

// All eight entries are required, unlike the other scene types.
template <>
struct JsonRecord<SceneCpu> {
  static constexpr std::string_view name = "SceneCpu";
  static constexpr auto fields = std::tuple{json_required("id", &SceneCpu::id),
                                            json_required("physics_fps", &SceneCpu::physics_fps),
                                            json_required("frames", &SceneCpu::frames),
                                            json_required("threads", &SceneCpu::threads),
                                            json_required("bound", &SceneCpu::bound),
                                            json_required("priority", &SceneCpu::priority),
                                            json_required("checksum", &SceneCpu::checksum),
                                            json_required("sleeps_per_frame", &SceneCpu::sleeps_per_frame)};
};

// enabled is the only required entry; gpu and cpu are defaulted.
template <>
struct JsonRecord<Scenes> {
  static constexpr std::string_view name = "Scenes";
  static constexpr auto fields = std::tuple{json_required("enabled", &Scenes::enabled),
                                            json_defaulted("gpu", &Scenes::gpu), json_defaulted("cpu", &Scenes::cpu)};
};

// Schema, bench and client versions, run_id, delete_token, started_at and duration_s are required.
// Every section after them is defaulted, and scene_version and scenes also carry
// omitted_when_absent.
template <>
struct JsonRecord<Run> {
  static constexpr std::string_view name = "Run";
  // side_commands.cpp reads the top-level "run_id" key of a saved run file by name, and one of its
  // messages names the delete_token field. Renaming either key here also breaks those paths.
  static constexpr auto fields = std::tuple{json_required("schema_version", &Run::schema_version),
                                            json_required("bench_version", &Run::bench_version),
                                            json_defaulted("scene_version", &Run::scene_version).omitted_when_absent(),
                                            json_required("client_version", &Run::client_version),
                                            json_defaulted("findings_version", &Run::findings_version),
                                            json_required("run_id", &Run::run_id),
                                            json_required("delete_token", &Run::delete_token),
                                            json_required("started_at", &Run::started_at),
                                            json_required("duration_s", &Run::duration_s),
                                            json_defaulted("system", &Run::system),
                                            json_defaulted("hardware", &Run::hardware),
                                            json_defaulted("results", &Run::results),
                                            json_defaulted("scaling", &Run::scaling),
                                            json_defaulted("telemetry", &Run::telemetry),
                                            json_defaulted("findings", &Run::findings),
                                            json_defaulted("flags", &Run::flags),
                                            json_defaulted("overclock", &Run::overclock),
                                            json_defaulted("integrity", &Run::integrity),
                                            json_defaulted("diagnostics", &Run::diagnostics),
                                            json_defaulted("scenes", &Run::scenes).omitted_when_absent()};
};

}  // namespace quorvalen
