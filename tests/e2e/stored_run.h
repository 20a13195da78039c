// The run that a finished run of the built program left waiting in its store folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "run_record/run_json.h"

namespace quorvalen::e2e {

// The first run file in the folder that reads as a run record; nothing when there is none.
inline std::optional<Run> stored_run(const std::filesystem::path& store) {
  std::error_code missing;
  for (const auto& entry : std::filesystem::directory_iterator(store, missing)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    auto run = read_run_json(text.str());
    if (run.ok()) return std::move(run).value();
  }
  return std::nullopt;
}

}  // namespace quorvalen::e2e
