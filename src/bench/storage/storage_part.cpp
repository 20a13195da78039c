/*
 * Chooses the drives to measure, clears an aborted run's leftovers from their candidate folders
 * and then measures each drive in turn until a stop is requested. select_test_drives orders and
 * filters drive indices. run_storage_part records the workload hash first, then removes stale
 * files, then calls measure_drive for each entry, summing the megabytes it reports as written.
 */
#include "bench/storage/storage_part.h"

#include <algorithm>
#include <set>

#include "bench/progress.h"
#include "bench/stop_flag.h"
#include "bench/storage/drive_measurement.h"
#include "bench/storage/stale_test_files.h"
#include "bench/workload_hash.h"
#include "plattform/folders.h"

namespace quorvalen {

std::vector<std::size_t> select_test_drives(const Run& run, bool all_drives) {
  const std::vector<Storage>& drives = run.hardware.storage;
  std::vector<std::size_t> order(drives.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Example: a removable data drive, a fixed data drive and the system drive come out as system,
  // fixed, removable; stable_sort keeps hardware order among equals.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (drives[a].is_system != drives[b].is_system) return drives[a].is_system;
    return !drives[a].removable && drives[b].removable;
  });
  std::vector<std::size_t> chosen;
  std::set<std::uint32_t> disks_seen;
  for (std::size_t i : order) {
    const Storage& d = drives[i];
    if (!d.root_path) continue;
    if (!d.is_system) {
      if (d.bus == "virtual") continue;
      if (d.bus == "unknown" && !d.model && !(all_drives && d.device_number)) continue;
      if (!all_drives) continue;
    }
    // Because the sort runs first, the first volume seen on a physical disk, such as the system
    // volume, wins and later volumes of that disk are skipped; volumes without a device number are
    // never merged.
    if (d.device_number && !disks_seen.insert(*d.device_number).second) continue;
    chosen.push_back(i);
  }
  return chosen;
}

void run_storage_part(Run& run, const Geruest& geruest, bool all_drives,
                      const std::function<void(const std::string&)>& line) {
  record_workload_hash(run);
  std::vector<DriveEntry> entries;
  for (std::size_t index : select_test_drives(run, all_drives)) entries.emplace_back(index);
  if (entries.empty()) {
    line("kein Laufwerk erkannt - gemessen wird das Verzeichnis der Testdatei");
    // The empty entry still gets one measurement but adds no candidate folders to the sweep below.
    entries.emplace_back(std::nullopt);
  }
  auto temp_root = private_temp_root();
  const std::string temp_folder = temp_root.ok() ? temp_root->string() : std::string();
  std::vector<std::string> folders;
  for (const DriveEntry& entry : entries) {
    if (!entry) continue;
    for (std::string& folder : candidate_test_folders(run.hardware.storage[*entry], temp_folder)) {
      folders.push_back(std::move(folder));
    }
  }
  if (std::uint64_t removed = remove_stale_test_files(folders, temp_folder); removed > 0) {
    line(std::to_string(removed) + " Testordner/-datei(en) eines abgebrochenen Laufs entfernt");
  }
  const std::size_t results_before = run.results.size();
  std::uint64_t written_mb = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    if (STOP_REQUESTED.load()) return;
    written_mb += measure_drive(run, entries[k], k + 1, entries.size(), geruest, line);
  }
  if (run.results.size() <= results_before && !STOP_REQUESTED.load()) emit_progress(PanelStatus{3, 1});
  if (written_mb > 0) {
    line("auf die Laufwerke geschrieben: " + std::to_string(written_mb) + " MB (gezaehlt, nicht geschaetzt)");
  }
}

}  // namespace quorvalen
