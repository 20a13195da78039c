// File operations of the run store: whole files written under "<name>.part" and renamed,
// owner-only modes, and I/O errors that carry the system's text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "plattform/ergebnis.h"

namespace quorvalen {

// "{path}: {system error text}" for the errno value.
Fehler io_error(const std::filesystem::path& path, int error_number);

// Creates the folder and its missing parents; folders created here get mode 0700.
Status create_private_folders(const std::filesystem::path& folder);

// Writes bytes to "<target>.part" (mode 0600, never through a link), syncs it and renames
// it to target, replacing a file of that name.
Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// The whole file; fails on a read error.
Ergebnis<std::string> read_whole_file(const std::filesystem::path& path);

// A regular file after following links, as the run store treats run and side files.
bool is_regular_file_at(const std::filesystem::path& path);

// A regular file (not a link) owned by this user: the only kind of entry a sweep deletes.
bool is_own_plain_file(const std::filesystem::path& path);

}  // namespace quorvalen
