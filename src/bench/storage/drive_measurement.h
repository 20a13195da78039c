// Measuring one drive entry of the storage part: a writable test folder, a timed write probe,
// the test file sized from it and the free space, the warm-in, then the kernel pass.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bench/geruest.h"
#include "run_record/hardware.h"
#include "run_record/run.h"

namespace quorvalen {

using DriveLine = std::function<void(const std::string&)>;

// An index into hardware.storage, or nothing: measure the folder of the test file.
using DriveEntry = std::optional<std::size_t>;

struct DriveTexts {
  std::string label;
  std::string title;
  std::string event_label;
};

DriveTexts drive_texts(const Storage* drive, std::uint64_t number, std::uint64_t count);

// The folders a drive's test folder may go into, in the order they are tried: its mount point,
// and for the system drive also the private temporary folder when that lies on the same file system.
std::vector<std::string> candidate_test_folders(const Storage& drive, const std::string& temp_folder);

// The size chosen from the free space and the probe speed, or the refusal text.
std::variant<std::uint64_t, std::string> choose_test_file_size(std::optional<std::uint64_t> free_bytes,
                                                               double probe_bytes_per_s);

// Measures the entry; returns the megabytes written for it.
std::uint64_t measure_drive(Run& run, DriveEntry entry, std::uint64_t number, std::uint64_t count,
                            const Geruest& geruest, const DriveLine& line);

}  // namespace quorvalen
