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
  // Entries that could not be read as a file at all: no regular file (a folder, a FIFO, a device,
  // a link to nothing, a kernel file whose read would wait) or a read error. Never sent and never
  // deleted: the error may pass, and such an entry is nothing the store wrote. By path.
  std::vector<std::filesystem::path> not_read;
};

// Sorts every "*.json" entry of the folder. A missing folder gives an empty scan; a folder that
// check_store_folder refuses and a listing that cannot be read fail the whole scan. A file
// larger than STORE_FILE_LIMIT is unreadable.
Ergebnis<RunScan> scan_run_folder(const std::filesystem::path& folder);

// The scan of store_dir(). The local store holds only the runs it wrote, each named by its run
// id: any other "*.json" there is someone's own file and stays out of every list, so it is
// neither sent nor deleted. In the runs folder every "*.json" counts.
Ergebnis<RunScan> scan_store();

// The pending list of scan_store().
Ergebnis<std::vector<std::filesystem::path>> pending_runs();
// Everything of that scan that is not sent, by path: unreadable files, those without values and
// entries that could not be read.
Ergebnis<std::vector<std::filesystem::path>> unreadable_runs();

}  // namespace quorvalen
