/*
 * Builds new run records and reads the version of the findings table embedded in the program.
 * embedded_findings_version parses data/findings.json only on its first call, under
 * std::call_once, and keeps the number. A missing file, a parse error, or a version that is
 * absent, not an unsigned integer or above UINT32_MAX ends the program through fatal_error.
 * new_run_record stamps that version into a default Run, then moves the three texts into it.
 */
#include "run_record/run.h"

#include <mutex>

#include "json/parse.h"
#include "plattform/embedded.h"
#include "plattform/fatal.h"

namespace quorvalen {

namespace {

constexpr std::string_view FINDINGS_FILE = "data/findings.json";

std::uint32_t read_findings_version() {
  const auto bytes = embedded_file(FINDINGS_FILE);
  if (!bytes) fatal_error(std::string(FINDINGS_FILE) + ": Datei fehlt im Programm");
  auto table = parse_json(*bytes);
  if (!table) fatal_error(std::string(FINDINGS_FILE) + ": " + table.error().full_text());
  const JsonValue* version = table.value().find("version");
  if (version == nullptr || version->kind() != JsonValue::Kind::Unsigned || version->as_unsigned() > UINT32_MAX) {
    fatal_error(std::string(FINDINGS_FILE) + ": Feld `version` fehlt oder ist keine Zahl");
  }
  return static_cast<std::uint32_t>(version->as_unsigned());
}

}  // namespace

std::uint32_t embedded_findings_version() {
  static std::once_flag once;
  static std::uint32_t version = 0;
  std::call_once(once, [] { version = read_findings_version(); });
  return version;
}

Run new_run_record(std::string run_id, std::string delete_token, std::string started_at) {
  Run run;
  run.findings_version = embedded_findings_version();
  run.run_id = std::move(run_id);
  run.delete_token = std::move(delete_token);
  run.started_at = std::move(started_at);
  return run;
}

Run clone_run(const Run& run) { return run; }

}  // namespace quorvalen
