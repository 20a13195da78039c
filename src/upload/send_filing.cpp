/*
 * Decides what happens to a stored run's files after a send, by the outcome and by whether the
 * local store is in use. With the local store, a run the server took or refused is deleted;
 * otherwise a taken run moves into "uploaded" and a refused run into "rejected" with a reason
 * text. A failed send keeps the files, except that a local-store run whose file is at fault is
 * deleted. response_reason gets the server's "reason" for display, or a bounded prefix of the raw
 * body.
 */
#include "upload/send_filing.h"

#include <algorithm>

#include "json/parse.h"
#include "json/utf8.h"
#include "store/run_files.h"
#include "store/store_files.h"
#include "store/store_folders.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Limit for the fallback reason, counted in UTF-8 sequences rather than bytes, so a cut never
// splits a multi-byte character.
constexpr std::size_t REASON_CHARACTERS = 120;

FilingDetail removed_or_error(const fs::path& run_file) {
  Status deleted = delete_run_files(run_file);
  if (!deleted) return FilingError{deleted.fehler()};
  return FilingRemoved{};
}

// A side file is moved only after the run file has been moved, so a failure leaves the run file in
// place and no orphaned key in "uploaded".
FilingDetail move_to_uploaded(const fs::path& run_file) {
  const fs::path folder = store_dir() / "uploaded";
  auto moved = move_into_folder(run_file, folder);
  if (!moved) return FilingError{moved.fehler()};
  if (auto side = token_path(run_file); side && is_regular_file_at(*side)) {
    (void)move_into_folder(*side, folder);  // the run is filed; a stray side file does no harm
  }
  return FilingMovedTo{*moved};
}

std::string refusal_reason_text(const SendRefused& refused) {
  // The text is the server's error code and reason followed by a fixed note that the run will not
  // be sent again.
  return refused.error + ": " + refused.reason +
         "\n\n"
         "Dieser Lauf wurde vom Endpunkt abgelehnt und wird nicht erneut gesendet.\n"
         "Die Datei daneben ist das, was gesendet wurde — bis auf den Loeschschluessel,\n"
         "der beim Senden aus der Nebendatei eingesetzt wird.\n";
}

}  // namespace

FilingResult file_send_outcome(const fs::path& run_file, const SendOutcome& outcome) {
  const bool local = uses_local_store();
  if (std::holds_alternative<SendSent>(outcome.kind)) {
    return SentFiled{local ? removed_or_error(run_file) : move_to_uploaded(run_file)};
  }
  if (const auto* refused = std::get_if<SendRefused>(&outcome.kind)) {
    if (local) return RefusedFiled{removed_or_error(run_file)};
    auto moved = file_into_rejected(run_file, refusal_reason_text(*refused));
    if (!moved) return RefusedFiled{FilingError{moved.fehler()}};
    return RefusedFiled{FilingMovedTo{*moved}};
  }
  const auto* failed = std::get_if<SendFailed>(&outcome.kind);
  // Only the local store deletes a run at fault; in runs mode, and for every other failure, the
  // files stay for a later send.
  if (failed != nullptr && failed->file_at_fault && local) {
    Status deleted = delete_run_files(run_file);
    if (!deleted) return FailedRemoved{deleted.fehler()};
    return FailedRemoved{};
  }
  return KeptFiles{};
}

std::string response_reason(const std::string& body) {
  auto parsed = parse_json(body);
  if (parsed) {
    const JsonValue* reason = parsed.value().find("reason");
    if (reason != nullptr && reason->kind() == JsonValue::Kind::String) return reason->as_string();
  }
  std::string_view rest(body);
  std::size_t end = 0;
  // Each step counts one character and advances by its sequence length; a length of 0 is raised to
  // 1, so the loop always moves. For example, "é" advances end by 2 and counts once.
  for (std::size_t count = 0; count < REASON_CHARACTERS && end < rest.size(); ++count) {
    end += std::max<std::size_t>(1, valid_utf8_sequence_length(rest.substr(end)));
  }
  return body.substr(0, end);
}

}  // namespace quorvalen
