// Removal of test folders and probe files that an aborted earlier run left behind.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace quorvalen {

inline constexpr const char* TEST_FOLDER_PREFIX = "quorvalen_ssd_";
inline constexpr const char* PROBE_FILE_PREFIX = "quorvalen_probe_";
// Leftovers younger than this may belong to a copy of the program that is still running.
inline constexpr std::int64_t STALE_AGE_S = 600;

// Scans the direct entries of each folder and then of `temp_folder` (always last); removes
// other processes' test folders and probe files older than ten minutes, never through a link and
// only when they belong to this user. Returns how many were removed.
std::uint64_t remove_stale_test_files(const std::vector<std::string>& folders, const std::string& temp_folder);

// The same with the process id and the clock given, for tests.
std::uint64_t remove_stale_test_files(const std::vector<std::string>& folders, const std::string& temp_folder, long pid,
                                      std::time_t now);

// Removes a folder with everything in it without following links; false when anything stayed.
bool remove_tree(const std::string& path);

}  // namespace quorvalen
