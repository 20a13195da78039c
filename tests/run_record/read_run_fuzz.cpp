// libFuzzer target: the run-file reader and the value-tree parser must refuse or accept any
// input without crashing. Whatever they accept is written again in every form (pretty run
// file, compact text, value trees of the whole run and of each part) and read back: every
// form must give the same values, and the parts' trees must be the members of the run's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/parse.h"
#include "json/record.h"
#include "run_record/descriptions.h"
#include "run_record/run_json.h"

using namespace quorvalen;

namespace {

// Traps instead of asserting, so every check still runs when NDEBUG is set and libFuzzer records
// the input as a crash.
void require(bool holds) {
  if (!holds) __builtin_trap();
}

// A key missing from a written tree counts as a failure just like a mismatched value, because a
// writer left out a member the checks rely on.
const JsonValue& member(const JsonValue& object, std::string_view key) {
  const JsonValue* found = object.find(key);
  require(found != nullptr);
  return *found;
}

// A part's value tree read back by its own reader gives the same tree.
template <class Read, class ToValue>
void require_tree_round_trip(const JsonValue& tree, Read read, ToValue to_value) {
  // The part's reader must accept the tree, and its writer must then rebuild exactly the tree it
  // was given.
  auto back = read(tree);
  require(back.ok());
  require(to_value(back.value()) == tree);
}

// The input text need not be in the pretty form. Only the written text must be a fixed point:
// written, read back and written again, it must come out the same.
void check_run_file(const Run& run) {
  std::string written;
  write_run_pretty(run, written);
  auto again = read_run_json(written);
  require(again.ok());
  std::string rewritten;
  write_run_pretty(again.value(), rewritten);
  // This compares bytes, so any drift between the two passes in float formatting, key order or
  // escaping fails here.
  require(rewritten == written);
  // The file and the value tree are two forms of the same values.
  auto parsed = parse_json(written);
  // Parsing the pretty file must give the same tree that run_to_value builds, so the text writer
  // and the tree builder agree.
  require(parsed.ok() && parsed.value() == run_to_value(run));
}

// Same fixed-point rule as the pretty file, for the compact text form.
void check_compact_text(const Run& run) {
  const std::string compact = compact_text(run);
  auto again = read_run_json(compact);
  require(again.ok() && compact_text(again.value()) == compact);
}

// Checks the whole hardware tree and each of its five members against their own readers and
// writers.
void check_hardware_trees(const Hardware& hardware, const JsonValue& tree) {
  require_tree_round_trip(tree, read_hardware_from_content, hardware_to_value);
  require_tree_round_trip(member(tree, "cpu"), read_cpu_from_content,
                          [](const Cpu& cpu) { return to_json_value(cpu); });
  require_tree_round_trip(member(tree, "gpu"), read_gpu_from_content,
                          [](const std::vector<Gpu>& gpus) { return to_json_value(gpus); });
  require_tree_round_trip(member(tree, "memory"), read_memory_from_content,
                          [](const Memory& memory) { return to_json_value(memory); });
  require_tree_round_trip(member(tree, "board"), read_board_from_content,
                          [](const Board& board) { return to_json_value(board); });
  require_tree_round_trip(member(tree, "storage"), read_storage_from_content,
                          [](const std::vector<Storage>& drives) { return to_json_value(drives); });
  // The tree's "gpu" array is indexed by card position here, so it is expected to list the cards
  // in the same order as hardware.gpu.
  for (std::size_t i = 0; i < hardware.gpu.size(); ++i) {
    const JsonValue& link = member(member(tree, "gpu").as_array()[i], "pcie_link");
    require(pcie_link_to_value(hardware.gpu[i].pcie_link) == link);
    require_tree_round_trip(link, read_pcie_link_from_content, pcie_link_to_value);

    // The compact writer is parsed and compared as a value, not as text, because its key order may
    // differ from the tree's.
    std::string compact;
    {
      // The writer exists only inside this block, so it is gone before the text it wrote into is
      // parsed.
      JsonWriter writer(compact, JsonLayout::Compact);
      writer.begin_object();
      write_pcie_link_compact(writer, "link", hardware.gpu[i].pcie_link);
      writer.end_object();
    }
    auto parsed = parse_json(compact);
    require(parsed.ok() && member(parsed.value(), "link") == link);
  }
}

// Telemetry parts are only compared with their member of the run's tree; they are not read back.
void check_telemetry_trees(const Telemetry& telemetry, const JsonValue& tree) {
  require(telemetry_to_value(telemetry) == tree);
  auto check_source = [](const TelemetrySource& source, const JsonValue& source_tree) {
    require(telemetry_source_to_value(source) == source_tree);
    require(series_to_value(source.clock_mhz) == member(source_tree, "clock_mhz"));
    require(series_to_value(source.temp_c) == member(source_tree, "temp_c"));
    require(throttle_reasons_to_value(source.throttle_reasons) == member(source_tree, "throttle_reasons"));
  };
  // The CPU source is optional and is checked only when present. GPU sources are matched to the
  // tree's "gpu" array by position.
  if (telemetry.cpu) check_source(*telemetry.cpu, member(tree, "cpu"));
  for (std::size_t i = 0; i < telemetry.gpu.size(); ++i) {
    check_source(telemetry.gpu[i], member(tree, "gpu").as_array()[i]);
  }
}

// Every part's writer gives the member of the run's tree, and the run's tree reads back.
void check_value_trees(const Run& run) {
  // The tree is built once and then shared by the round trip and by every member comparison below.
  const JsonValue tree = run_to_value(run);
  require_tree_round_trip(
      tree, [](const JsonValue& value) { return read_value_as<Run>(value); }, run_to_value);

  check_hardware_trees(run.hardware, member(tree, "hardware"));
  check_telemetry_trees(run.telemetry, member(tree, "telemetry"));
  require(scaling_to_value(run.scaling) == member(tree, "scaling"));
  // The params are compared only when scaling is set, because an absent scaling is written as null
  // and has no "params" member.
  if (run.scaling) require(core_params_to_value(run.scaling->params) == member(member(tree, "scaling"), "params"));
  for (std::size_t i = 0; i < run.results.size(); ++i) {
    require(core_params_to_value(run.results[i].params) == member(member(tree, "results").as_array()[i], "params"));
  }
  require(findings_to_value(run.findings) == member(tree, "findings"));
  require(overclock_to_value(run.overclock) == member(tree, "overclock"));
  require(overclock_part_to_value(run.overclock.cpu) == member(member(tree, "overclock"), "cpu"));
  require(integrity_to_value(run.integrity) == member(tree, "integrity"));
  require(diagnostics_to_value(run.diagnostics) == member(tree, "diagnostics"));
  if (run.scenes) require(scenes_to_value(*run.scenes) == member(tree, "scenes"));

  // SystemKurz is derived from the run rather than stored in it, so its tree is built here and
  // must survive its own reader.
  const SystemKurz kurz = system_kurz_from_system(run.system);
  require_tree_round_trip(system_kurz_to_value(kurz), read_system_kurz_from_content, system_kurz_to_value);
}

}  // namespace

// Each input goes down two independent paths, the typed run reader on the raw text and the generic
// parser. Any failed check traps, so the return value is always 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto run = read_run_json(text);
  if (run.ok()) {
    check_run_file(run.value());
    check_compact_text(run.value());
    check_value_trees(run.value());
  }

  auto tree = parse_json(text);
  if (tree.ok()) {
    // A parsed tree must survive a compact write and a re-parse unchanged. The typed readers then
    // run on it only to catch crashes, and their results are discarded.
    const std::string compact = write_json(tree.value(), JsonLayout::Compact);
    auto reparsed = parse_json(compact);
    require(reparsed.ok() && reparsed.value() == tree.value());
    (void)read_value_as<Run>(tree.value());
    (void)read_hardware_from_content(tree.value());
  }
  return 0;
}
