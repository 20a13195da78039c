/*
 * Feeds hand-written JSON to read_json_as for the run record types and checks what is accepted and
 * which defaults fill the gaps. A record can be read from an object keyed by name, or from an
 * array in field order that may stop before the trailing defaulted fields. Unknown keys are
 * skipped whatever they hold, and null reads as absent for optional fields. Writing a read value
 * compactly reproduces the input text.
 */
#include <gtest/gtest.h>

#include "json/parse.h"
#include "json/record.h"
#include "run_record/descriptions.h"
#include "run_record/run_json.h"

namespace quorvalen {
namespace {

template <class T>
T read_ok(std::string_view text) {
  auto result = read_json_as<T>(text);
  // The ternary keeps error() from being called on a successful result.
  EXPECT_TRUE(result.ok()) << text << ": " << (result.ok() ? "" : result.error().full_text());
  // On failure a default T is returned, so the test goes on after recording the failure.
  return result.ok() ? std::move(result).value() : T{};
}

TEST(ReadRunRecordAccepts, RunWithOnlyTheRequiredKeysTakesDefaults) {
  // Only the seven required keys are given, in a different order from the fields, with duration_s
  // as an integer. An unknown key holds nested values that must be skipped.
  const quorvalen::Run run = read_ok<quorvalen::Run>(
      R"({"duration_s":12,"started_at":"s","delete_token":"t","run_id":"r","client_version":"c",)"
      R"("bench_version":23,"schema_version":13,"unknown":{"deep":[1,{"x":null}]}})");
  quorvalen::Run expected;
  expected.client_version = "c";
  expected.run_id = "r";
  expected.delete_token = "t";
  expected.started_at = "s";
  expected.duration_s = 12.0;
  EXPECT_EQ(run, expected);
  // findings_version defaults to 0 when absent, unlike the 5 that new_run_record sets.
  EXPECT_EQ(run.findings_version, 0u);
}

TEST(ReadRunRecordAccepts, ArrayFormsEndingBeforeDefaultedFields) {
  // Nine elements run from schema_version to duration_s, and the remaining eleven fields take
  // defaults.
  const quorvalen::Run run = read_ok<quorvalen::Run>(R"([13,23,null,"c",5,"r","t","s",1.5])");
  EXPECT_EQ(run.findings_version, 5u);
  EXPECT_EQ(run.system, default_system());

  // Six of System's nine elements; the true sets vm, and the missing tail takes defaults.
  System system = read_ok<System>(R"(["os",true,"ac",null,"desktop","vulkan"])");
  EXPECT_TRUE(system.vm);
  EXPECT_FALSE(system.gpu_compiler || system.background_load);

  // An empty array is accepted for Hardware, so every Hardware field has a default.
  EXPECT_EQ(read_ok<Hardware>("[]"), Hardware{});
  EXPECT_TRUE(read_ok<Cpu>("[null,null,null,null,null,null,null,null,null,null]").isa.empty());
  // vram_mb takes a value above 32 bits, so it must be held as a 64-bit unsigned.
  const Gpu gpu = read_ok<Gpu>("[null,null,null,null,4294967296,null,null,null]");
  EXPECT_EQ(gpu.vram_mb, 4294967296ull);
  EXPECT_FALSE(gpu.measured || gpu.suffix || gpu.pci);
  // Four elements leave read_under_load at its default false.
  EXPECT_EQ(read_ok<PcieLink>("[4,16,4,16]"), (PcieLink{4, 16, 4, 16, false}));
  EXPECT_EQ(read_ok<Board>(R"(["v","m",null,null,null])"), (Board{"v", "m", std::nullopt, std::nullopt, std::nullopt}));
  // Seven elements are enough for Storage; the rest take defaults.
  const Storage drive = read_ok<Storage>(R"([null,null,null,"nvme",null,1000,40])");
  EXPECT_EQ(drive.fill_percent, 40u);
  EXPECT_FALSE(drive.tested || drive.suffix || drive.io_mb);
  // median given as the integer 5 is read as 5.0.
  const CoreResult result = read_ok<CoreResult>(R"(["c","ns",5,0,0,3,[],[],null])");
  EXPECT_EQ(result.median, 5.0);
  EXPECT_EQ(result.params, CoreParams{});
  EXPECT_FALSE(read_ok<CoreParams>(R"([1,null,null,"v"])").segment_s);
  EXPECT_EQ(read_ok<Series>("[null,null,null,null,null,null]"), Series{});
}

TEST(ReadRunRecordAccepts, EmptyObjectsGiveTheDefaultRecords) {
  EXPECT_EQ(read_ok<Hardware>("{}"), Hardware{});
  // An unknown key is skipped even when its value holds a key named like a real field.
  EXPECT_EQ(read_ok<Hardware>(R"({"other":[1,2,{"cpu":null}]})"), Hardware{});
  // profile_active is the only key Memory needs; set to "unknown", the rest match
  // default_memory().
  EXPECT_EQ(read_ok<Memory>(R"({"profile_active":"unknown"})"), default_memory());
  EXPECT_EQ(read_ok<Storage>("{}"), Storage{});
  EXPECT_EQ(read_ok<Board>("{}"), Board{});
  EXPECT_EQ(read_ok<PcieLink>("{}"), PcieLink{});
  EXPECT_EQ(read_ok<Telemetry>("{}"), Telemetry{});
  EXPECT_EQ(read_ok<Diagnostics>("{}"), Diagnostics{});
  // Scenes needs only enabled; the result with it true equals a default Scenes.
  EXPECT_EQ(read_ok<Scenes>(R"({"enabled":true})"), Scenes{});
  // The five required CoreResult keys; range_rel, raw, segments, score and the flags fall back to
  // defaults.
  const CoreResult result = read_ok<CoreResult>(R"({"core":"c","unit":"u","median":1.5,"mad_rel":0.1,"repeats":5})");
  EXPECT_EQ(result.range_rel, 0.0);
  EXPECT_TRUE(result.raw.empty() && result.segments.empty() && !result.score);
  EXPECT_FALSE(result.stable || result.pinned || result.higher_is_better);
}

TEST(ReadRunRecordAccepts, NullMeansAbsentForOptionalFieldsOnly) {
  // For optional members null reads as absent; required ones such as vm refuse null with a Type
  // error.
  const System system =
      read_ok<System>(R"({"os":"","form_factor":"f","gpu_backend":"g","power_plan":null,"background_load":null})");
  EXPECT_FALSE(system.power_plan || system.background_load);
  EXPECT_FALSE(read_ok<Cpu>(R"({"hybrid":null})").hybrid);
  EXPECT_FALSE(read_ok<Gpu>(R"({"pcie_link":null})").pcie_link);
  EXPECT_FALSE(read_ok<SceneGpu>(R"({"gpu":null,"compiler":"fxc","ray_query":false})").gpu);
  // A full 20-element run array whose optional scaling, diagnostics and scenes are null.
  auto run = read_ok<quorvalen::Run>(R"([13,23,null,"c",5,"r","t","s",1.0,)"
                                     R"(["",false,null,null,"u","d"],{},[],null,{},[],[],{},{},null,null])");
  EXPECT_FALSE(run.scaling || run.diagnostics || run.scenes);
}

TEST(ReadRunRecordAccepts, ValuesSurviveWriteAndRead) {
  // Read and written back compactly, each record gives the same text.
  const char* storage =
      R"({"model":null,"model_raw":null,"slug":null,"bus":"sata","link":null,"size_gb":18446744073709551615,"fill_percent":0,"is_system":false,"removable":true,"device_number":3,"temp_c":-5,"temp_load_c":null,"temp_warn_c":null,"temp_crit_c":2147483647,"io_mb":null,"foreign_mb":null,"tested":false,"suffix":"_d1"})";
  EXPECT_EQ(compact_text(read_ok<Storage>(storage)), storage);
  // Finding parameters are taken as any JSON value; objects come out sorted.
  const std::pair<const char*, const char*> params[] = {
      {R"([1,"x",null])", R"([1,"x",null])"}, {"null", "null"}, {R"({"b":1,"a":-2})", R"({"a":-2,"b":1})"}};
  // Arrays, null and objects are all accepted as parameters; object keys come back sorted.
  for (const auto& [in, out] : params) {
    const std::string head = R"({"code":"c","severity":"warn","params":)";
    EXPECT_EQ(compact_text(read_ok<Finding>(head + in + "}")), head + out + "}");
  }
  EXPECT_EQ(compact_text(read_ok<Integrity>(R"({"workload_hash":"h","build_signature":"b"})")),
            R"({"workload_hash":"h","build_signature":"b"})");
  // value holds more than 32 bits and must survive unchanged.
  EXPECT_EQ(compact_text(read_ok<LimitBelow>(R"({"name":"n","value":4294967296,"expected":8})")),
            R"({"name":"n","value":4294967296,"expected":8})");
  // An omitted params object is written in full, with every member null.
  EXPECT_EQ(
      compact_text(read_ok<Scaling>(R"({"core":"c","unit":"u","points":[]})")),
      R"({"core":"c","unit":"u","points":[],"params":{"working_set_kb":null,"simd_bits":null,"threads":null,"variant":null,"written_mb":null,"read_mb":null,"segment_s":null}})");
}

}  // namespace
}  // namespace quorvalen
