// The console options: parsed in one pass, the first error ends the parse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plattform/ergebnis.h"

namespace quorvalen {

// Default: the option was not given.
enum class DriveScope { System = 0, All = 1, Default = 2 };

struct CliOptions {
  std::optional<std::string> delete_target;  // --delete: a saved run file or a run id
  std::optional<std::string> only;           // cpu, cpu-1t, gpu, storage
  std::optional<std::uint32_t> repeats;      // 3 to 99
  bool help = false;
  bool retry = false;
  bool pci = false;
  bool telemetrie = false;
  bool info = false;
  bool report = false;
  bool licenses = false;
  DriveScope laufwerke = DriveScope::Default;
};

// Arguments without the program name; an error is the German text the console prints.
Ergebnis<CliOptions> parse_cli_options(const std::vector<std::string>& arguments);

// Whether the storage part measures every drive: --laufwerke decides, and without it only
// a storage-only run measures all drives.
bool measures_all_drives(const CliOptions& options);

}  // namespace quorvalen
