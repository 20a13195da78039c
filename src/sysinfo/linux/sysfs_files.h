// Small readers for the text files of /sys, /proc and /etc. Every reader takes the file's
// full path (callers join it onto an injectable root folder); a missing or unreadable file
// is a normal "unknown", never an error.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "normalize/ascii_text.h"

namespace quorvalen {

// The whole file, or nothing when it cannot be read.
std::optional<std::string> read_file_bytes(const std::filesystem::path& path);

// The file's text trimmed of white space; nothing when unreadable or empty after trimming.
std::optional<std::string> read_trimmed(const std::filesystem::path& path);

// A decimal (or "0x" hexadecimal) unsigned number that fills the whole trimmed file.
std::optional<std::uint64_t> read_number(const std::filesystem::path& path);

// Parses "0-3,8,10-11" into the listed numbers, ascending; nothing for malformed text.
std::optional<std::vector<std::uint32_t>> parse_cpu_list(const std::string& text);

// The names inside a folder, sorted by bytes; empty when the folder cannot be read.
std::vector<std::string> sorted_entries(const std::filesystem::path& folder);

// Joins a path that is absolute on the live system ("/sys/block") onto a root folder.
std::filesystem::path under_root(const std::filesystem::path& root, const std::string& absolute);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

// ASCII white space at both ends removed.
std::string trim_ascii(std::string_view text);

}  // namespace quorvalen
