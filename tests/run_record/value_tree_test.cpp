/*
 * Pins the value trees that run_to_value and the part writers build, read_value_as<Run> and the
 * per-part content readers. The tests fix byte-sorted key order, which absent members are dropped
 * and which become null, and how number kinds and non-finite floats are written. They also check
 * that a tree is independent of the run it came from. The content readers are compared with the
 * text reader, including where their errors differ.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "json/parse.h"
#include "json/record.h"
#include "run_record/descriptions.h"
#include "run_record/run_json.h"
#include "sample_run.h"

namespace quorvalen {
namespace {

// Returns names in the object's own iteration order, so the tests can assert ordering.
std::vector<std::string> keys(const JsonValue& object) {
  std::vector<std::string> names;
  for (const auto& [name, value] : object.as_object()) names.push_back(name);
  return names;
}

// Byte order puts "_" (0x5F) before lowercase letters, so "scene_version" precedes "scenes", and a
// prefix such as "findings" precedes "findings_version".
TEST(RunValueTree, MembersStandInByteOrderOfTheirKeys) {
  const JsonValue tree = run_to_value(testing_sample::full_run());
  EXPECT_EQ(keys(tree), (std::vector<std::string>{
                            "bench_version", "client_version",   "delete_token", "diagnostics", "duration_s",
                            "findings",      "findings_version", "flags",        "hardware",    "integrity",
                            "overclock",     "results",          "run_id",       "scaling",     "scene_version",
                            "scenes",        "schema_version",   "started_at",   "system",      "telemetry"}));
  EXPECT_EQ(keys(*tree.find("hardware")), (std::vector<std::string>{"board", "cpu", "gpu", "memory", "storage"}));
  const JsonValue& card = tree.find("telemetry")->find("gpu")->as_array()[0];
  // "clock_measured_mhz" sorts ahead of "clock_mhz" because 'e' comes before 'm'.
  EXPECT_EQ(keys(card)[0], "clock_measured_mhz");
  EXPECT_EQ(keys(*tree.find("overclock")->find("gpu")),
            (std::vector<std::string>{"observed_mhz", "offset_mhz", "over_spec", "spec_mhz", "tolerance_percent"}));
  // The rated clock is set in full_run but is memory-only, so it has no member in the tree.
  EXPECT_EQ(card.find("rated_clock_mhz"), nullptr);
}

TEST(RunValueTree, LeavesOutAbsentSceneMembers) {
  const JsonValue tree = run_to_value(new_run_record("", "", ""));
  EXPECT_EQ(tree.find("scene_version"), nullptr);
  EXPECT_EQ(tree.find("scenes"), nullptr);
  // The unset integrity member is dropped, while the unset diagnostics and scaling below are
  // written as null.
  EXPECT_EQ(keys(*tree.find("integrity")), (std::vector<std::string>{"build_signature", "workload_hash"}));
  EXPECT_TRUE(tree.find("diagnostics")->is_null());
  EXPECT_TRUE(tree.find("scaling")->is_null());
}

// The offset is coarsened to hundreds, and the result's sign picks the kind: 137 gives unsigned
// 100, -137 gives signed -100, and -49 gives unsigned 0.
TEST(RunValueTree, NumbersKeepTheirKinds) {
  const std::pair<std::int32_t, JsonValue> offsets[] = {{137, JsonValue::unsigned_number(100)},
                                                        {-137, JsonValue::signed_number(-100)},
                                                        {-49, JsonValue::unsigned_number(0)}};
  for (const auto& [offset, expected] : offsets) {
    const JsonValue part = overclock_part_to_value(OverclockPart{1, 2, 0.0, false, offset});
    EXPECT_EQ(*part.find("offset_mhz"), expected) << offset;
    // The kind is checked on its own, in addition to equality.
    EXPECT_EQ(part.find("offset_mhz")->kind(), expected.kind()) << offset;
  }
  CoreResult result;
  // NaN and infinity have no JSON form and are written as null, both as a scalar and as an array
  // element.
  result.median = NAN;
  result.raw = {2.0, INFINITY};
  const std::string compact = write_json(to_json_value(result), JsonLayout::Compact);
  EXPECT_NE(compact.find("\"median\":null"), std::string::npos);
  EXPECT_NE(compact.find("\"raw\":[2.0,null]"), std::string::npos);
}

// Editing the tree's params must not reach the run's params, so the tree holds its own values.
TEST(RunValueTree, ChangingTheTreeLeavesTheRunAlone) {
  const quorvalen::Run run = testing_sample::full_run();
  JsonValue findings = findings_to_value(run.findings);
  EXPECT_TRUE(findings.as_array()[1].find("params")->as_object().empty());
  findings.as_array()[0].as_object().at("params").set("core", JsonValue::null());
  EXPECT_EQ(run.findings[0].params.find("core")->as_string(), "gpu_fp32_fma");
}

// Compares with full_run_as_read, because reading back loses the memory-only members and the fine
// offset.
TEST(RunValueTree, ReadsBackByTheRecordRules) {
  auto reread = read_value_as<quorvalen::Run>(run_to_value(testing_sample::full_run()));
  ASSERT_TRUE(reread.ok()) << reread.error().full_text();
  EXPECT_EQ(reread.value(), testing_sample::full_run_as_read());
}

// The tree form sorts keys. The compact writer keeps declared order: gen, width, max_gen,
// max_width, read_under_load. An absent link is written as null in both forms.
TEST(PcieLinkForms, TreeSortsKeysWhileCompactKeepsDeclaredOrder) {
  const std::optional<PcieLink> link = PcieLink{4, 8, 4, 16, false};
  EXPECT_EQ(write_json(pcie_link_to_value(link), JsonLayout::Compact),
            R"({"gen":4,"max_gen":4,"max_width":16,"read_under_load":false,"width":8})");
  std::string out;
  JsonWriter writer(out, JsonLayout::Compact);
  writer.begin_object();
  write_pcie_link_compact(writer, "model", std::nullopt);
  write_pcie_link_compact(writer, "pcie_link", link);
  writer.end_object();
  EXPECT_EQ(out,
            R"({"model":null,"pcie_link":{"gen":4,"width":8,"max_gen":4,"max_width":16,"read_under_load":false}})");
  EXPECT_TRUE(pcie_link_to_value(std::nullopt).is_null());
}

// A parse failure is recorded as a test failure, and a default JsonValue is returned so the
// calling test can go on.
JsonValue tree(std::string_view text) {
  auto parsed = parse_json(text);
  EXPECT_TRUE(parsed.ok());
  return parsed.ok() ? std::move(parsed).value() : JsonValue();
}

TEST(GuardContentReaders, DifferFromTheTextReaderOnlyWhereTheTreeMust) {
  // A repeated key is accepted, and the last value wins.
  auto gpus = read_gpu_from_content(tree(R"([{"model":"first","model":"second"}])"));
  ASSERT_TRUE(gpus.ok());
  EXPECT_EQ(gpus.value()[0].model, "second");

  // The GPU array has 13 elements; the error is a Length error that names the count.
  auto long_gpu = read_gpu_from_content(tree("[[null,null,null,null,null,null,null,null,false,false,null,null,null]]"));
  ASSERT_FALSE(long_gpu.ok());
  EXPECT_EQ(long_gpu.error().kind, JsonErrorKind::Length);
  EXPECT_NE(long_gpu.error().message.find("13"), std::string::npos);
  EXPECT_NE(long_gpu.error().message.find("fewer elements in array"), std::string::npos);

  const char* six = "[1,2,3,4,false,5]";
  // Six PCIe elements are a Length error from the tree, but the text reader reports the same input
  // as TrailingText.
  auto from_tree = read_pcie_link_from_content(tree(six));
  ASSERT_FALSE(from_tree.ok());
  EXPECT_EQ(from_tree.error().kind, JsonErrorKind::Length);
  EXPECT_NE(from_tree.error().message.find("6"), std::string::npos);
  auto from_text = read_json_as<std::optional<PcieLink>>(six);
  ASSERT_FALSE(from_text.ok());
  EXPECT_EQ(from_text.error().kind, JsonErrorKind::TrailingText);

  auto kurz = read_system_kurz_from_content(tree(R"(["o",false,null,null,"f","g",1])"));
  ASSERT_FALSE(kurz.ok());
  EXPECT_EQ(kurz.error().kind, JsonErrorKind::Length);

  // A null PCIe link is accepted, since the link is optional.
  EXPECT_TRUE(read_pcie_link_from_content(JsonValue::null()).ok());
  EXPECT_EQ(read_hardware_from_content(hardware_to_value(testing_sample::full_run_as_read().hardware)).value(),
            testing_sample::full_run_as_read().hardware);
  auto memory = read_memory_from_content(tree("{}"));
  ASSERT_FALSE(memory.ok());
  EXPECT_EQ(memory.error().kind, JsonErrorKind::MissingField);
  auto board = read_board_from_content(tree("null"));
  ASSERT_FALSE(board.ok());
  // A null where a struct belongs fails with a message naming the struct.
  EXPECT_NE(board.error().message.find("struct Board"), std::string::npos);
}

// Matching is exact and case-sensitive, so "CPU" and the empty key both map to Other.
TEST(GuardContentReaders, IdentifyHardwareFieldsByExactName) {
  const std::pair<const char*, HardwareField> cases[] = {
      {"cpu", HardwareField::Cpu},     {"gpu", HardwareField::Gpu},         {"memory", HardwareField::Memory},
      {"board", HardwareField::Board}, {"storage", HardwareField::Storage}, {"CPU", HardwareField::Other},
      {"", HardwareField::Other}};
  for (const auto& [key, field] : cases) EXPECT_EQ(identify_hardware_field(key), field) << key;
}

}  // namespace
}  // namespace quorvalen
