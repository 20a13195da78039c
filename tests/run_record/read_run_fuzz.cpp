// libFuzzer target: the run-file reader and the value-tree parser must refuse or accept any
// input without crashing, and whatever they accept must be written again unchanged after a
// second read (texts are compared, since the offset is coarsened on writing).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/parse.h"
#include "json/record.h"
#include "run_record/descriptions.h"
#include "run_record/run_json.h"

using namespace quorvalen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto run = read_run_json(text);
  if (run.ok()) {
    std::string written;
    write_run_pretty(run.value(), written);
    auto again = read_run_json(written);
    if (!again.ok()) __builtin_trap();
    std::string rewritten;
    write_run_pretty(again.value(), rewritten);
    if (rewritten != written) __builtin_trap();
  }

  auto tree = parse_json(text);
  if (tree.ok()) {
    const std::string compact = write_json(tree.value(), JsonLayout::Compact);
    auto reparsed = parse_json(compact);
    if (!reparsed.ok() || !(reparsed.value() == tree.value())) __builtin_trap();
    (void)read_value_as<Run>(tree.value());
    (void)read_hardware_from_content(tree.value());
  }
  return 0;
}
