/*
 * Handles a stored run file and its delete-token side file. It finds the side file, reads a token
 * (the side file wins over an inline one), deletes both files, and moves a run into a folder or
 * into the store's "rejected" folder. A token is accepted only when is_valid_run_id passes it. The
 * side file is deleted along with the run only when it is a regular file.
 */
#include "store/run_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "json/top_members.h"
#include "json/utf8.h"
#include "store/store_files.h"
#include "store/store_folders.h"
#include "util/ids.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Text that is all white space gives an empty view; "  abc\n" gives "abc".
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view WHITE = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(WHITE);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(WHITE) - first + 1);
}

// The token goes into a request header and unescaped into the sent text: only ids pass.
std::optional<std::string> usable_token(std::string_view text) {
  if (!is_valid_run_id(text)) return std::nullopt;
  return std::string(text);
}

// A read failure, a missing "delete_token" and a null value all give no token.
std::optional<std::string> inline_token(const fs::path& run_file) {
  auto bytes = read_whole_file(run_file);
  if (!bytes) return std::nullopt;
  auto token = top_string_member(*bytes, "delete_token");
  if (!token || !token.value()) return std::nullopt;
  return usable_token(*token.value());
}

// The side file's text without white space at its ends; nothing when there is no side file.
// An entry that is there but is no readable file (a FIFO, a folder, a link to nothing) fails:
// its token is not missing, it cannot be read.
Ergebnis<std::optional<std::string>> side_file_text(const fs::path& run_file) {
  auto side = token_path(run_file);
  if (!side) return std::optional<std::string>();
  struct stat entry {};
  // lstat does not follow links. ENOENT means there is no side file, and any other failure is an
  // error.
  if (::lstat(side->c_str(), &entry) != 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return io_error(*side, errno);
  }
  QV_WERT(std::string bytes, read_whole_file(*side));
  // Invalid bytes are reported rather than repaired: any change made by to_valid_utf8 marks the
  // file as not UTF-8.
  if (to_valid_utf8(bytes) != bytes) return fehler(side->string() + ": kein gueltiges UTF-8");
  return std::optional<std::string>(trimmed(bytes));
}

}  // namespace

std::optional<fs::path> token_path(const fs::path& run_file) {
  if (!run_file.has_filename()) return std::nullopt;
  fs::path side = run_file;
  // Keeps the folder and swaps the extension: "runs/abc.json" gives "runs/abc.token", and
  // "runs/abc" also gives "runs/abc.token".
  side.replace_filename(run_file.stem().string() + ".token");
  return side;
}

// The side file's token wins. When it is unusable or unreadable, the inline token is tried next. A
// side file read error is returned only when no inline token exists; a side file holding an
// invalid token, with no inline token, gives no token and no error.
Ergebnis<std::optional<std::string>> read_delete_token(const fs::path& run_file) {
  auto text = side_file_text(run_file);
  if (text && *text) {
    if (auto token = usable_token(**text)) return std::optional<std::string>(std::move(token));
  }
  if (auto token = inline_token(run_file)) return std::optional<std::string>(std::move(token));
  if (!text) return text.fehler_wert();
  return std::optional<std::string>();
}

bool token_file_damaged(const fs::path& run_file) {
  auto text = side_file_text(run_file);
  // A side file that is empty after trimming counts as missing, not damaged.
  return text && *text && !text->value().empty() && !usable_token(text->value());
}

// Only the stem is checked, so the extension of the path plays no part.
bool named_like_a_run(const fs::path& path) { return is_valid_run_id(path.stem().string()); }

Status delete_run_files(const fs::path& run_file) {
  if (!named_like_a_run(run_file)) {
    return fehler(run_file.string() + " ist kein Lauf der Ablage (der Name ist keine Laufkennung) und bleibt liegen");
  }
  // When removing the side file fails, the function returns before the run file is touched.
  if (auto side = token_path(run_file); side && is_regular_file_at(*side)) {
    if (::unlink(side->c_str()) != 0) return io_error(*side, errno);
  }
  if (::unlink(run_file.c_str()) != 0 && errno != ENOENT) return io_error(run_file, errno);
  return Status();
}

Ergebnis<fs::path> move_into_folder(const fs::path& file, const fs::path& folder) {
  // The folder is created before the file name is checked. rename replaces an existing target, and
  // it cannot move across file systems; that failure is also reported as an io_error.
  QV_VERSUCHE(create_private_folders(folder));
  if (!file.has_filename()) return fehler("Pfad ohne Dateinamen");
  const fs::path target = folder / file.filename();
  if (::rename(file.c_str(), target.c_str()) != 0) return io_error(file, errno);
  return target;
}

Ergebnis<fs::path> file_into_rejected(const fs::path& run_file, std::string_view reason_text) {
  const fs::path folder = store_dir() / "rejected";
  QV_VERSUCHE(create_private_folders(folder));
  const std::string stem = run_file.has_filename() ? run_file.stem().string() : "lauf";
  // The reason file is written before the move, so a failed write leaves the run file in place.
  QV_VERSUCHE(write_file_replacing(folder / (stem + ".reason.txt"), reason_text));
  QV_WERT(fs::path moved, move_into_folder(run_file, folder));
  // The unlink result is ignored, because the run has already been moved.
  if (auto side = token_path(run_file); side && is_regular_file_at(*side)) ::unlink(side->c_str());
  return moved;
}

}  // namespace quorvalen
