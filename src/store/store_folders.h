// Where runs wait: the local store in the user's data folder, or in runs mode
// (QUORVALEN_RUNS) "runs" beside the executable, which keeps every run measured.
#pragma once

#include <filesystem>
#include <optional>

#include "plattform/ergebnis.h"

namespace quorvalen {

// False when QUORVALEN_RUNS is set to anything but blanks or "0".
bool uses_local_store();

std::filesystem::path local_store_dir();

// "runs" in the executable's folder, "./runs" when that folder is unknown.
std::filesystem::path runs_dir();

// Evaluated afresh on every call: the environment decides.
std::filesystem::path store_dir();

// Creates the store folder, refuses it (and its "reports" folder) unless check_store_folder
// passes, writes and deletes "schreibprobe.tmp", then removes the "*.part" files an
// interrupted write left long ago. Result: the store folder.
Ergebnis<std::filesystem::path> probe_store_writable();

// The executable's folder when it lies below the temporary folder.
std::optional<std::filesystem::path> exe_in_temp_folder();

// Local store only: removes "reports" and then the store folder, each when empty.
Status remove_empty_store_dirs();

}  // namespace quorvalen
