// What waits in a store folder: runs that can be sent (oldest first), files that are no
// readable run, and runs of another procedure or schema version, which the server refuses.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "plattform/ergebnis.h"

namespace quorvalen {

struct RunScan {
  std::vector<std::filesystem::path> pending;     // by started_at, then path
  std::vector<std::filesystem::path> unreadable;  // no JSON object at all; by path
  // JSON objects that are no sendable run of this build: no measured values, or no usable
  // schema_version. Never sent, and never deleted: they may be a run or someone's file. By path.
  std::vector<std::filesystem::path> without_values;
  std::vector<std::pair<std::filesystem::path, std::string>> stale;  // by path, then reason
};

// Sorts every "*.json" file of the folder. A missing folder gives an empty scan; a folder that
// check_store_folder refuses and a listing that cannot be read fail the whole scan. A file
// larger than STORE_FILE_LIMIT is unreadable; one that cannot be read right now (an I/O
// error, not its content) is left out of every list, so nothing treats it as broken.
Ergebnis<RunScan> scan_run_folder(const std::filesystem::path& folder);

// The pending list of the scan of store_dir().
Ergebnis<std::vector<std::filesystem::path>> pending_runs();
// Everything of that scan that is not sent: unreadable files and those without values, by path.
Ergebnis<std::vector<std::filesystem::path>> unreadable_runs();

}  // namespace quorvalen
