// A stored run is "<run_id>.json" with its delete token in the side file "<run_id>.token";
// the run file itself only holds TOKEN_PLACEHOLDER in place of the token.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "plattform/ergebnis.h"

namespace quorvalen {

inline constexpr std::string_view TOKEN_PLACEHOLDER = "in the .token file next to this run";

// "<stem>.token" beside the run file; nothing for a path without a file name.
std::optional<std::filesystem::path> token_path(const std::filesystem::path& run_file);

// The token from the side file (trimmed), else a token the run file still carries inline.
// Only 26 characters of the id alphabet count as a token; anything else is no token.
// Fails only when the side file is there but cannot be read (no regular file among them) and
// the run file carries no token either: a key that cannot be read is not a missing key.
Ergebnis<std::optional<std::string>> read_delete_token(const std::filesystem::path& run_file);

// A side file that is there and readable but holds neither blanks only nor a token: the
// token is not missing, its file is damaged.
bool token_file_damaged(const std::filesystem::path& run_file);

// The store writes each run as "<run_id>.json"; only a file named so is ever deleted as a run.
bool named_like_a_run(const std::filesystem::path& path);

// Deletes the side file and then the run file; a run file already gone is no failure. A file
// not named like a run is someone's own: it is refused and stays.
Status delete_run_files(const std::filesystem::path& run_file);

// Renames the file into folder (created when missing) under its own name, replacing a
// file of that name. Result: the new path.
Ergebnis<std::filesystem::path> move_into_folder(const std::filesystem::path& file,
                                                 const std::filesystem::path& folder);

// Runs mode: writes "<stem>.reason.txt" ("lauf" for a path without a name) with
// reason_text into the "rejected" folder of the store, moves the run file beside it and
// deletes its side file (a failure there is ignored: the run is filed). Result: the run
// file's new path; on a failure the run file stays where it was.
Ergebnis<std::filesystem::path> file_into_rejected(const std::filesystem::path& run_file, std::string_view reason_text);

}  // namespace quorvalen
