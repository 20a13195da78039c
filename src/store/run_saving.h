// Writing finished runs into the store: the token into its side file first, then the run
// file with the placeholder in place of the token.
#pragma once

#include <filesystem>
#include <string>

#include "plattform/ergebnis.h"
#include "run_record/run.h"

namespace quorvalen {

// Stores a finished run in store_dir(). Result: the run file's path.
Ergebnis<std::filesystem::path> save_run(const Run& run);

// "<run_id>.json" in folder (which must exist); the caller's run keeps its token.
Ergebnis<std::filesystem::path> write_run_file(const std::filesystem::path& folder, const Run& run);

// An --info run in the "info" folder of the store (runs mode).
Ergebnis<std::filesystem::path> save_info_run(const Run& run);

// Exactly the bytes write_run_file writes.
std::string run_to_json_text(const Run& run);

}  // namespace quorvalen
