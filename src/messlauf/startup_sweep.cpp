/*
 * Gathers each detected drive's candidate test folders into one list and removes stale leftovers
 * from them and the private temporary folder, returning how many items went.
 */
#include "messlauf/startup_sweep.h"

#include "bench/storage/drive_measurement.h"
#include "bench/storage/stale_test_files.h"
#include "plattform/folders.h"

namespace quorvalen {

std::uint64_t sweep_leftover_files(const std::vector<Storage>& drives) {
  auto temp_root = private_temp_root();
  if (!temp_root) return 0;  // no private folder: nothing of ours can lie there
  const std::string temp_folder = temp_root->string();
  std::vector<std::string> folders;
  for (const Storage& drive : drives) {
    for (std::string& folder : candidate_test_folders(drive, temp_folder)) folders.push_back(std::move(folder));
  }
  return remove_stale_test_files(folders, temp_folder);
}

}  // namespace quorvalen
