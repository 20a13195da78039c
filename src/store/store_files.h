// File operations of the run store: whole files written under "<name>.part" and renamed,
// owner-only modes, and I/O errors that carry the system's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "plattform/ergebnis.h"

namespace quorvalen {

// "{path}: {system error text}" for the errno value.
Fehler io_error(const std::filesystem::path& path, int error_number);

// Creates the folder and its missing parents; folders created here get mode 0700.
Status create_private_folders(const std::filesystem::path& folder);

// A folder the store reads and deletes in: a real folder (no link) of this user that no one
// else may write to. A missing folder passes: there is nothing in it yet.
Status check_store_folder(const std::filesystem::path& folder);

// Writes bytes to "<target>.part" (mode 0600, never through a link), syncs it and renames
// it to target, replacing a file of that name. On a failure the ".part" file is removed.
Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// Run files are tens of kilobytes; a file larger than this is no file of the store.
inline constexpr std::size_t STORE_FILE_LIMIT = std::size_t{16} << 20;

// The whole file, read as read_regular_file reads it: fails on a read error, for what is no
// regular file (a FIFO or a device never blocks or streams) and for more than STORE_FILE_LIMIT.
Ergebnis<std::string> read_whole_file(const std::filesystem::path& path);
// The same, but a link in the last path component is refused, not followed.
Ergebnis<std::string> read_plain_file(const std::filesystem::path& path);

// A regular file after following links, as the run store treats run and side files.
bool is_regular_file_at(const std::filesystem::path& path);

// A regular file (not a link) owned by this user: the only kind of entry a sweep deletes.
bool is_own_plain_file(const std::filesystem::path& path);

// Writing a store file takes far less than this; an older leftover has no live writer.
inline constexpr std::int64_t LEFTOVER_AGE_S = 600;

// An own plain file last written at least LEFTOVER_AGE_S seconds ago (a time in the future
// counts as recent): what another running copy may still be writing is left alone.
bool is_abandoned_own_file(const std::filesystem::path& path);

}  // namespace quorvalen
