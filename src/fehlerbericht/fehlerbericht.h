// The fault report: one record per failure, filed by the measuring process or by the crash
// guard, and the small records that the guard pipe and the reports share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record.h"
#include "json/value.h"
#include "run_record/descriptions.h"
#include "run_record/run.h"

namespace quorvalen {

// One measured value as the guard and the reports carry it.
struct Messwert {
  // Same keys (core, median, unit) that send_result_values writes for each CoreResult.
  std::string core;
  std::string unit;
  double median = 0.0;
};

// The newest sensor sample of one device.
struct GeraetTelemetrie {
  // Absent for the CPU sample; the pipe's tele entries carry device null for it.
  std::optional<std::string> device;
  std::optional<std::string> source;
  std::optional<double> clock_mhz;
  std::optional<double> power_w;
  std::optional<double> temp_c;
  // Declared json_defaulted below, unlike the optional readings.
  std::vector<std::string> throttle;
};

// One line of the event trail; t_s -1 marks a line without a time.
struct HergangZeile {
  // Required in JSON, so -1 stands for a missing time instead of leaving the key out.
  double t_s = 0.0;
  std::string text;
};

// Client, format and build versions; scene_version and commit may be absent.
struct Versionen {
  std::string client;
  std::uint32_t bench_version = 0;
  std::uint32_t schema_version = 0;
  std::optional<std::uint32_t> scene_version;
  std::string build;
  std::optional<std::string> commit;
};

// Every field is optional: the panic message supplies message and location, the crash line
// supplies code, module and offset.
struct Fehlerstelle {
  std::optional<std::string> message;
  std::optional<std::string> location;
  // As the crash handler writes it: "0x" and at least eight hexadecimal digits.
  std::optional<std::string> code;
  std::optional<std::string> module;
  // Hexadecimal distance of the faulting address from the module's load base.
  std::optional<std::string> offset;
};

// One step that ran past its limit, both times in seconds.
struct Haenger {
  std::string step;
  double limit_s = 0.0;
  double elapsed_s = 0.0;
};

// A refusal with its code and reason; serialize_fault_report nulls run as its final shortening
// step.
struct Ablehnung {
  std::string code;
  std::string reason;
  JsonValue run;  // the refused run as a value tree; null when absent
};

// Default value of every new report's report_version.
inline constexpr std::uint32_t REPORT_VERSION = 1;
inline constexpr std::string_view REPORT_BUILD = "release";

// One report. The vectors are declared required below, so they are written even when empty;
// serialize_fault_report may trim hergang and measured from the front and clear telemetry_last,
// hardware and rejected->run.
struct Fehlerbericht {
  std::uint32_t report_version = REPORT_VERSION;
  std::string report_id;
  std::string kind;
  std::string created_at;
  Versionen versions;
  std::optional<SystemKurz> system;
  std::optional<Hardware> hardware;
  std::optional<Fehlerstelle> fault;
  std::optional<Haenger> hang;
  std::optional<Ablehnung> rejected;
  std::vector<GeraetTelemetrie> telemetry_last;
  std::vector<Messwert> measured;
  std::optional<std::string> chain;
  std::vector<std::string> stack;
  // Shortening erases from the front of this vector, so the last lines survive.
  std::vector<HergangZeile> hergang;
  // Set only by mark_shortened, in the form "shortened: hergang, measured".
  std::optional<std::string> shortened;
};

// Each specialization pairs a JSON key with a member pointer; required, optional and defaulted set
// how the key is treated, and name is the record's name.
template <>
struct JsonRecord<Messwert> {
  static constexpr std::string_view name = "Messwert";
  static constexpr auto fields =
      std::tuple{json_required("core", &Messwert::core), json_required("unit", &Messwert::unit),
                 json_required("median", &Messwert::median)};
};

template <>
struct JsonRecord<GeraetTelemetrie> {
  static constexpr std::string_view name = "GeraetTelemetrie";
  // throttle is the only defaulted field here; the readings are optional because a sensor may
  // report none.
  static constexpr auto fields = std::tuple{json_optional("device", &GeraetTelemetrie::device),
                                            json_optional("source", &GeraetTelemetrie::source),
                                            json_optional("clock_mhz", &GeraetTelemetrie::clock_mhz),
                                            json_optional("power_w", &GeraetTelemetrie::power_w),
                                            json_optional("temp_c", &GeraetTelemetrie::temp_c),
                                            json_defaulted("throttle", &GeraetTelemetrie::throttle)};
};

template <>
struct JsonRecord<HergangZeile> {
  static constexpr std::string_view name = "HergangZeile";
  static constexpr auto fields =
      std::tuple{json_required("t_s", &HergangZeile::t_s), json_required("text", &HergangZeile::text)};
};

template <>
struct JsonRecord<Versionen> {
  static constexpr std::string_view name = "Versionen";
  static constexpr auto fields = std::tuple{json_required("client", &Versionen::client),
                                            json_required("bench_version", &Versionen::bench_version),
                                            json_required("schema_version", &Versionen::schema_version),
                                            json_optional("scene_version", &Versionen::scene_version),
                                            json_required("build", &Versionen::build),
                                            json_optional("commit", &Versionen::commit)};
};

template <>
struct JsonRecord<Fehlerstelle> {
  static constexpr std::string_view name = "Fehlerstelle";
  static constexpr auto fields =
      std::tuple{json_optional("message", &Fehlerstelle::message), json_optional("location", &Fehlerstelle::location),
                 json_optional("code", &Fehlerstelle::code), json_optional("module", &Fehlerstelle::module),
                 json_optional("offset", &Fehlerstelle::offset)};
};

template <>
struct JsonRecord<Haenger> {
  static constexpr std::string_view name = "Haenger";
  static constexpr auto fields =
      std::tuple{json_required("step", &Haenger::step), json_required("limit_s", &Haenger::limit_s),
                 json_required("elapsed_s", &Haenger::elapsed_s)};
};

template <>
struct JsonRecord<Ablehnung> {
  static constexpr std::string_view name = "Ablehnung";
  // run is required, yet it may hold a null value tree once shortened.
  static constexpr auto fields =
      std::tuple{json_required("code", &Ablehnung::code), json_required("reason", &Ablehnung::reason),
                 json_required("run", &Ablehnung::run)};
};

template <>
struct JsonRecord<Fehlerbericht> {
  static constexpr std::string_view name = "Fehlerbericht";
  // Keys here are the report's JSON keys; renaming one changes every written report.
  static constexpr auto fields = std::tuple{json_required("report_version", &Fehlerbericht::report_version),
                                            json_required("report_id", &Fehlerbericht::report_id),
                                            json_required("kind", &Fehlerbericht::kind),
                                            json_required("created_at", &Fehlerbericht::created_at),
                                            json_required("versions", &Fehlerbericht::versions),
                                            json_optional("system", &Fehlerbericht::system),
                                            json_optional("hardware", &Fehlerbericht::hardware),
                                            json_optional("fault", &Fehlerbericht::fault),
                                            json_optional("hang", &Fehlerbericht::hang),
                                            json_optional("rejected", &Fehlerbericht::rejected),
                                            json_required("telemetry_last", &Fehlerbericht::telemetry_last),
                                            json_required("measured", &Fehlerbericht::measured),
                                            json_optional("chain", &Fehlerbericht::chain),
                                            json_required("stack", &Fehlerbericht::stack),
                                            json_required("hergang", &Fehlerbericht::hergang),
                                            json_optional("shortened", &Fehlerbericht::shortened)};
};

}  // namespace quorvalen
