/*
 * Lists inputs that the run record readers must refuse and checks each JsonError's kind and the
 * texts its message names. Each Case binds a description, a reader for one record type, the input
 * and the expected kind. One table-driven test runs every case, and a second checks that the
 * reported line points at the bad value. Kinds covered: missing required keys, duplicate keys,
 * null where a value is required, integers outside their type, floats given for integers, arrays
 * of the wrong length, trailing text, syntax errors and excessive nesting.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/record.h"
#include "run_record/descriptions.h"
#include "run_record/run_json.h"

namespace quorvalen {
namespace {

// Reads text as T and keeps only the error; the signature matches Case::read, so each
// instantiation fits the same function pointer.
template <class T>
JsonError error_reading(std::string_view text) {
  auto result = read_json_as<T>(text);
  // A read that unexpectedly succeeds becomes an error whose message says so, and that message
  // then shows in the failure output.
  if (result.ok()) return JsonError{JsonErrorKind::Syntax, "<read without error>"};
  return result.error();
}

struct Case {
  const char* what;
  // One error_reading instantiation, which lets a single table mix every record type.
  JsonError (*read)(std::string_view);
  std::string text;
  JsonErrorKind kind;
  // Texts the message must name: the key, the index, the record or the expected type.
  std::vector<std::string> names;
};

// The seven required Run keys. substr(20) drops exactly the leading "schema_version":13, member.
const std::string REQUIRED =
    R"("schema_version":13,"bench_version":23,"client_version":"1.1.2","run_id":"r","delete_token":"t","started_at":"s","duration_s":1)";

// Every required key is present, so only the appended members decide the outcome.
std::string run_with(const std::string& members) { return "{" + REQUIRED + "," + members + "}"; }

// nested_arrays(3) gives [[[]]]; 127 levels under an unknown key must still produce a Nesting
// error.
std::string nested_arrays(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

using K = JsonErrorKind;

// When several required keys are missing, the message names the first in field order, such as
// schema_version before run_id or os before gpu_backend. Keys are case-sensitive, so
// SCHEMA_VERSION is skipped as unknown. A key given twice is refused even if its first value is
// null. 13.0 or 5.0 are floats and refused for unsigned fields, while -1 and 2^32 are out of
// range. A too-short array names a number and the expected element count, and one element too many
// is reported as trailing text.
const Case CASES[] = {
    // The run itself.
    // clang-format off
    {"run lacking run_id and schema_version", &error_reading<Run>, R"({"bench_version":23})", K::MissingField, {"`schema_version`"}},
    {"key differing only in case is skipped", &error_reading<Run>, "{\"SCHEMA_VERSION\":13," + REQUIRED.substr(20) + "}", K::MissingField, {"`schema_version`"}},
    // clang-format on
    {"flags twice", &error_reading<Run>, run_with(R"("flags":[],"flags":[])"), K::DuplicateField, {"`flags`"}},
    {"scaling twice, first null",
     &error_reading<Run>,
     run_with(R"("scaling":null,"scaling":null)"),
     K::DuplicateField,
     {"`scaling`"}},
    {"null flags", &error_reading<Run>, run_with(R"("flags":null)"), K::Type, {"null", "a sequence"}},
    {"schema_version 13.0", &error_reading<Run>, R"({"schema_version":13.0})", K::Type, {"a float", "u32"}},
    {"schema_version -1", &error_reading<Run>, R"({"schema_version":-1})", K::Value, {"-1", "u32"}},
    {"schema_version 2^32", &error_reading<Run>, R"({"schema_version":4294967296})", K::Value, {"4294967296", "u32"}},
    {"null system", &error_reading<Run>, run_with(R"("system":null)"), K::Type, {"struct System"}},
    {"null telemetry", &error_reading<Run>, run_with(R"("telemetry":null)"), K::Type, {"struct Telemetry"}},
    {"null integrity", &error_reading<Run>, run_with(R"("integrity":null)"), K::Type, {"struct Integrity"}},
    {"empty array", &error_reading<Run>, "[]", K::Length, {"0", "struct Run with 20 elements"}},
    {"array of 2", &error_reading<Run>, "[13,23]", K::Length, {"3", "struct Run with 20 elements"}},
    {"array of 21",
     &error_reading<Run>,
     R"([13,23,null,"c",5,"r","t","s",1.0,["",false,null,null,"u","d"],{},[],null,{},[],[],{},{},null,null,0])",
     K::TrailingText,
     {}},
    {"null", &error_reading<Run>, "null", K::Type, {"struct Run"}},
    {"number", &error_reading<Run>, "5", K::Type, {"struct Run"}},
    {"empty text", &error_reading<Run>, " \n", K::EndOfText, {}},
    {"text after the run", &error_reading<Run>, run_with(R"("flags":[])") + " \n x", K::TrailingText, {}},
    {"deep value of an extra key",
     &error_reading<Run>,
     run_with("\"extra\":" + nested_arrays(127)),
     K::Nesting,
     {"127"}},
    {"syntax error", &error_reading<Run>, R"({"schema_version" 13})", K::Syntax, {}},
    // System and BenchCore.
    {"System lacking os and gpu_backend", &error_reading<System>, R"({"form_factor":"x"})", K::MissingField, {"`os`"}},
    {"System lacking form_factor and gpu_backend",
     &error_reading<System>,
     R"({"os":"x"})",
     K::MissingField,
     {"`form_factor`"}},
    {"System array of 1", &error_reading<System>, R"(["os"])", K::Length, {"2", "struct System with 9 elements"}},
    // clang-format off
    {"System array of 10", &error_reading<System>, R"(["o",false,null,null,"f","g",null,[],null,1])", K::TrailingText, {}},
    {"null vm", &error_reading<System>, R"({"os":"","form_factor":"","gpu_backend":"","vm":null})", K::Type, {"a boolean"}},
    // clang-format on
    {"null bench_cores", &error_reading<System>, R"({"bench_cores":null})", K::Type, {"a sequence"}},
    {"BenchCore with only group", &error_reading<BenchCore>, R"({"group":"p-kerne"})", K::MissingField, {"`index`"}},
    {"BenchCore [3]", &error_reading<BenchCore>, "[3]", K::Length, {"2", "struct BenchCore with 4 elements"}},
    {"BenchCore index 2^32", &error_reading<BenchCore>, R"({"index":4294967296})", K::Value, {"u32"}},
    {"SystemKurz array of 5",
     &error_reading<SystemKurz>,
     R"(["o",false,null,null,"f"])",
     K::Length,
     {"5", "struct SystemKurz with 6 elements"}},
    // Hardware.
    {"Hardware with two cpu keys", &error_reading<Hardware>, R"({"cpu":{},"cpu":{}})", K::DuplicateField, {"`cpu`"}},
    {"null cpu", &error_reading<Hardware>, R"({"cpu":null})", K::Type, {"struct Cpu"}},
    {"null isa", &error_reading<Cpu>, R"({"isa":null})", K::Type, {"a sequence"}},
    {"isa element not a string", &error_reading<Cpu>, R"({"isa":[1]})", K::Type, {"a string"}},
    {"cores 2^32", &error_reading<Cpu>, R"({"cores":4294967296})", K::Value, {"u32"}},
    // clang-format off
    {"Cpu array of 9", &error_reading<Cpu>, "[null,null,null,null,null,null,null,null,null]", K::Length, {"9", "struct Cpu with 11 elements"}},
    {"Gpu array of 7", &error_reading<Gpu>, "[null,null,null,null,null,null,null]", K::Length, {"7", "struct Gpu with 12 elements"}},
    // clang-format on
    {"null measured", &error_reading<Gpu>, R"({"measured":null})", K::Type, {"a boolean"}},
    {"PcieLink array of 3", &error_reading<PcieLink>, "[1,2,3]", K::Length, {"3", "struct PcieLink with 5 elements"}},
    {"PcieLink as text", &error_reading<std::optional<PcieLink>>, R"("x16")", K::Type, {"struct PcieLink"}},
    {"null read_under_load", &error_reading<PcieLink>, R"({"read_under_load":null})", K::Type, {"a boolean"}},
    {"Memory {}", &error_reading<Memory>, "{}", K::MissingField, {"`profile_active`"}},
    {"Memory array of 6",
     &error_reading<Memory>,
     "[null,null,null,null,null,\"unknown\"]",
     K::Length,
     {"6", "struct Memory with 7 elements"}},
    {"null profile_active", &error_reading<Memory>, R"({"profile_active":null})", K::Type, {"a string"}},
    {"null memory", &error_reading<Hardware>, R"({"memory":null})", K::Type, {"struct Memory"}},
    {"Board array of 2", &error_reading<Board>, R"(["a","b"])", K::Length, {"4", "struct Board with 5 elements"}},
    {"Board array of 1", &error_reading<Board>, R"(["a"])", K::Length, {"1", "struct Board with 5 elements"}},
    // clang-format off
    {"Storage array of 3", &error_reading<Storage>, "[null,null,null]", K::Length, {"4", "struct Storage with 18 elements"}},
    {"Storage array of 6", &error_reading<Storage>, R"([null,null,null,"nvme",null,1])", K::Length, {"6", "struct Storage with 18 elements"}},
    // clang-format on
    {"size_gb -1", &error_reading<Storage>, R"({"size_gb":-1})", K::Value, {"-1", "u64"}},
    {"fill_percent 40.0", &error_reading<Storage>, R"({"fill_percent":40.0})", K::Type, {"a float", "u32"}},
    {"temp_c beyond i32", &error_reading<Storage>, R"({"temp_c":-2147483649})", K::Value, {"i32"}},
    {"null bus", &error_reading<Storage>, R"({"bus":null})", K::Type, {"a string"}},
    {"null storage", &error_reading<Hardware>, R"({"storage":null})", K::Type, {"a sequence"}},
    {"null storage element", &error_reading<Hardware>, R"({"storage":[null]})", K::Type, {"struct Storage"}},
    // Results and telemetry.
    {"CoreResult without repeats",
     &error_reading<CoreResult>,
     R"({"core":"c","unit":"u","median":1,"mad_rel":0})",
     K::MissingField,
     {"`repeats`"}},
    {"CoreResult without unit and repeats", &error_reading<CoreResult>, R"({"core":"c"})", K::MissingField, {"`unit`"}},
    {"repeats 5.0", &error_reading<CoreResult>, R"({"repeats":5.0})", K::Type, {"u32"}},
    {"null median", &error_reading<CoreResult>, R"({"median":null})", K::Type, {"null", "f64"}},
    {"median as text", &error_reading<CoreResult>, R"({"median":"5"})", K::Type, {"a string", "f64"}},
    // clang-format off
    {"CoreResult with core twice", &error_reading<CoreResult>, R"({"core":"a","core":"b"})", K::DuplicateField, {"`core`"}},
    {"CoreResult array of 8", &error_reading<CoreResult>, R"(["c","u",1,0,0,5,[],[]])", K::Length, {"8", "struct CoreResult with 13 elements"}},
    // clang-format on
    {"raw element null", &error_reading<CoreResult>, R"({"raw":[1.0,null]})", K::Type, {"f64"}},
    {"CoreParams array of 3",
     &error_reading<CoreParams>,
     "[null,null,null]",
     K::Length,
     {"3", "struct CoreParams with 7 elements"}},
    {"Scaling without unit", &error_reading<Scaling>, R"({"core":"c"})", K::MissingField, {"`unit`"}},
    // clang-format off
    {"ScalingPoint array of 1", &error_reading<ScalingPoint>, "[1]", K::Length, {"1", "struct ScalingPoint with 2 elements"}},
    {"Series array of 5", &error_reading<Series>, "[null,null,null,null,null]", K::Length, {"5", "struct Series with 6 elements"}},
    {"ThrottleReason with only code", &error_reading<ThrottleReason>, R"({"code":"thermal"})", K::MissingField, {"`samples`"}},
    // clang-format on
    {"null gpu telemetry element", &error_reading<Telemetry>, R"({"gpu":[null]})", K::Type, {"struct TelemetrySource"}},
    {"Telemetry empty array", &error_reading<Telemetry>, "[]", K::Length, {"0", "struct Telemetry with 5 elements"}},
    // Findings, overclock, integrity.
    // clang-format off
    {"Finding array of 2", &error_reading<Finding>, R"(["c","warn"])", K::Length, {"2", "struct Finding with 3 elements"}},
    {"Finding without params", &error_reading<Finding>, R"({"code":"c","severity":"info"})", K::MissingField, {"`params`"}},
    {"OverclockPart without tolerance", &error_reading<OverclockPart>, R"({"spec_mhz":1})", K::MissingField, {"`tolerance_percent`"}},
    // clang-format on
    {"offset_mhz beyond i32", &error_reading<OverclockPart>, R"({"offset_mhz":2147483648})", K::Value, {"i32"}},
    {"Overclock array of 2",
     &error_reading<Overclock>,
     "[null,null]",
     K::Length,
     {"2", "struct Overclock with 3 elements"}},
    {"Integrity array of 1", &error_reading<Integrity>, "[null]", K::Length, {"1", "struct Integrity with 3 elements"}},
    // Diagnostics and scenes.
    {"LimitBelow without expected",
     &error_reading<LimitBelow>,
     R"({"name":"n","value":1})",
     K::MissingField,
     {"`expected`"}},
    {"dispatch_ms 2^32", &error_reading<Calibration>, R"({"dispatch_ms":4294967296})", K::Value, {"u32"}},
    {"GpuDiagnostics without index", &error_reading<GpuDiagnostics>, "{}", K::MissingField, {"`index`"}},
    {"DroppedCore without core", &error_reading<DroppedCore>, R"({"reason":"r"})", K::MissingField, {"`core`"}},
    {"Diagnostics array without shortened",
     &error_reading<Diagnostics>,
     "[null,[],[],[],[]]",
     K::Length,
     {"5", "struct Diagnostics with 6 elements"}},
    {"Scenes without enabled", &error_reading<Scenes>, "{}", K::MissingField, {"`enabled`"}},
    {"SceneGpu without compiler", &error_reading<SceneGpu>, R"({"ray_query":true})", K::MissingField, {"`compiler`"}},
    {"ScenePass without frames",
     &error_reading<ScenePass>,
     R"({"id":"x","status":"ok"})",
     K::MissingField,
     {"`frames`"}},
    {"SceneCpu null physics_fps", &error_reading<SceneCpu>, R"({"physics_fps":null})", K::Type, {"f64"}},
};

// Every case must give its kind, and the message must contain each listed name as a substring, so
// keys must appear with their backquotes.
TEST(ReadRunRecordErrors, RefusedInputsNameKindKeyIndexAndType) {
  for (const Case& c : CASES) {
    const JsonError error = c.read(c.text);
    // The description and full error text are streamed so a failure shows which row broke.
    EXPECT_EQ(error.kind, c.kind) << c.what << ": " << error.full_text();
    for (const auto& name : c.names) {
      EXPECT_NE(error.message.find(name), std::string::npos)
          << c.what << ": \"" << error.message << "\" lacks \"" << name << "\"";
    }
  }
}

// The quoted "23" on the third line is a Type error, and the reported line must be 3, counting
// from 1.
TEST(ReadRunRecordErrors, PositionPointsIntoTheText) {
  auto result = read_run_json("{\n  \"schema_version\": 13,\n  \"bench_version\": \"23\"\n}");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().line, 3u);
}

}  // namespace
}  // namespace quorvalen
