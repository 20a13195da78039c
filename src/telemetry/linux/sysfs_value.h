// Reading single-value sysfs files: a missing file is a normal "unknown", a failing read
// keeps its errno so a readout trace can name it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvalen {

struct SysfsNumber {
  std::optional<int64_t> value;
  int error = 0;  // errno of the failed open or read; 0 when read, or when the text was no number
};

struct SysfsText {
  std::optional<std::string> text;  // the whole file
  int error = 0;                    // errno when it could not be read
};

SysfsText read_sysfs_file(const std::string& path);

// First line of the file without its line end, or nothing when it cannot be read.
std::optional<std::string> read_sysfs_text(const std::string& path);

// The leading decimal integer of the file.
SysfsNumber read_sysfs_number(const std::string& path);

bool sysfs_exists(const std::string& path);

}  // namespace quorvalen
