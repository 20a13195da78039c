/*
 * Implements the --delete and --retry console commands. --delete first turns its argument into a
 * run id plus delete token, either from a saved run file or, in runs/ mode only, from a bare id
 * whose token is looked up in runs/ and runs/uploaded. It then sends an HTTP DELETE with that
 * token as a Bearer credential. On a 204 or 404 answer, delete_queued_run withdraws any copy still
 * waiting in the store: it deletes the files in the local store, and moves the file into the
 * rejected area with a reason text in runs/ mode. --retry lists the waiting runs and any
 * unreadable ones, then hands sending to resend_pending_runs and prints each outcome.
 */
#include "report/side_commands.h"

#include <filesystem>
#include <optional>

#include "json/top_members.h"
#include "plattform/folders.h"
#include "plattform/http.h"
#include "report/console_output.h"
#include "report/resend.h"
#include "store/run_files.h"
#include "store/run_scan.h"
#include "store/store_files.h"
#include "store/store_folders.h"
#include "upload/send_filing.h"
#include "util/ids.h"
#include "util/report_text.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Cap on unreadable paths named one by one. With 13 unreadable files, ten paths are printed,
// followed by "... und 3 weitere".
constexpr std::size_t UNREADABLE_LISTED = 10;

// The id goes into the request path and the token into the Authorization header of the DELETE
// request.
struct DeleteTarget {
  std::string run_id;
  std::string token;
};

// Store name for messages: the display path of the local store when it is in use, otherwise the
// literal "runs/".
std::string place_word(bool local) { return local ? display_path(local_store_dir()) : "runs/"; }

// Shared by both ways of finding a target when a token file exists beside the run file but holds
// no usable key; the message names that token file.
std::string damaged_token_text(const fs::path& run_file) {
  return "Die Datei mit dem Loeschschluessel, " + token_path(run_file)->string() +
         ", ist beschaedigt: sie haelt keinen gueltigen Schluessel.";
}

// Checks in a fixed order: the file can be read, it parses far enough to yield a top-level run_id,
// the id is valid, and the token can be read. Each failure returns its own message naming the
// file.
Ergebnis<DeleteTarget> target_from_file(const fs::path& file) {
  auto text = read_whole_file(file);
  if (!text) return fehler(file.string() + " ist nicht lesbar: " + text.fehler());
  auto id = top_string_member(*text, "run_id");
  if (!id) return fehler(file.string() + " ist keine Laufdatei (kein JSON).");
  // A parsed file without a run_id member becomes an empty string here, so it fails the validity
  // check below with the same message as a malformed id.
  const std::string run_id = id.value().value_or("");
  if (!is_valid_run_id(run_id)) return fehler(file.string() + " traegt keine gueltige run_id.");
  auto token = read_delete_token(file);
  if (!token) return fehler("Loeschschluessel nicht lesbar: " + token.fehler());
  // The damaged-file check runs only when no token was found, so a readable token is always used
  // as is. Without a token, a damaged file gets its own message instead of the generic one below.
  if (!token->has_value() && token_file_damaged(file)) return fehler(damaged_token_text(file));
  if (!token->has_value()) {
    return fehler("In " + file.string() +
                  " steht kein Loeschschluessel. Die Datei von \"Save run\" auf der Ergebnisseite traegt ihn.");
  }
  return DeleteTarget{run_id, **token};
}

// Handles a value that is not an existing file. An invalid id is treated as a mistyped file name.
// In local-store mode an id alone is refused outright, because the token must come from the saved
// file.
Ergebnis<DeleteTarget> target_from_id(const std::string& value) {
  if (!is_valid_run_id(value)) {
    return fehler("'" + value +
                  "' ist keine Datei. --delete braucht die Datei, die \"Save run\" auf der\n"
                  "Ergebnisseite gespeichert hat: quorvalen --delete <datei>.");
  }
  if (uses_local_store()) {
    return fehler("--delete " + value +
                  ": mit der Kennung allein geht es nicht mehr. Es braucht die Datei,\n"
                  "die \"Save run\" auf der Ergebnisseite gespeichert hat: quorvalen --delete <datei>.");
  }
  // Searches runs/ before runs/uploaded, and the first token found wins. A read error or a damaged
  // token file ends the search at once, so the second folder is not tried after either.
  for (const fs::path& folder : {runs_dir(), runs_dir() / "uploaded"}) {
    const fs::path run_file = folder / (value + ".json");
    auto token = read_delete_token(run_file);
    if (!token) return fehler("runs/ nicht lesbar: " + token.fehler());
    if (token->has_value()) return DeleteTarget{value, **token};
    if (token_file_damaged(run_file)) return fehler(damaged_token_text(run_file));
  }
  // Reached only when neither folder had a token for the id and neither token file was damaged.
  return fehler(
      "Kein Loeschschluessel zu " + value +
      " in runs/. Ohne ihn geht es nicht — die Kennung\nallein berechtigt nicht zum Loeschen. Er steht in runs/" +
      value + ".token, bei Laeufen\nbis zum 14.09.2026 im Feld delete_token der Laufdatei.");
}

// Reason text stored with a withdrawn run moved into the rejected area. It separates a user
// withdrawal from a rejection by the endpoint.
std::string withdrawn_reason_text() {
  return "zurueckgezogen: mit --delete geloescht\n\n"
         "Dieser Lauf wurde nicht vom Endpunkt abgelehnt, sondern vom Nutzer zurueckgezogen.\n"
         "Er wird nicht gesendet. Die Datei daneben bleibt liegen, bis sie jemand loescht.\n";
}

// Prints nothing when the scan fails or finds nothing, so a scan error never stops --retry.
void print_unreadable_runs() {
  auto unreadable = unreadable_runs();
  if (!unreadable || unreadable->empty()) return;
  std::string text = "\n" + std::to_string(unreadable->size()) +
                     " weitere Datei(en) in runs/ lassen sich nicht lesen oder haben\n"
                     "         keine Messwerte und werden nicht gesendet:\n";
  for (std::size_t i = 0; i < unreadable->size() && i < UNREADABLE_LISTED; ++i) {
    text += "  " + (*unreadable)[i].string() + "\n";
  }
  if (unreadable->size() > UNREADABLE_LISTED) {
    text += "  ... und " + std::to_string(unreadable->size() - UNREADABLE_LISTED) + " weitere\n";
  }
  text +=
      "Sie bleiben liegen, wo sie sind. Wer sie los sein will, verschiebt sie nach _archiv/;\n"
      "         der Loeschschluessel steht in der Datei .token daneben.\n";
  print_text(text);
}

}  // namespace

// Acts only when the store folder passes check_store_folder and <run_id>.json is a regular file
// there. Failures are printed rather than returned, so the server-side deletion that came before
// still counts as done.
void delete_queued_run(const std::string& run_id) {
  // A store folder that is not the user's own is never deleted in (nothing is sent from it).
  if (!check_store_folder(store_dir())) return;
  const fs::path run_file = store_dir() / (run_id + ".json");
  if (!is_regular_file_at(run_file)) return;
  // The local store removes the run's files outright. runs/ keeps them and moves them aside with a
  // reason.
  if (uses_local_store()) {
    Status deleted = delete_run_files(run_file);
    if (deleted) {
      print_text("Der Lauf wartete noch ungesendet; er ist aus der Warteschlange geloescht.\n");
    } else {
      print_text("Achtung: der Lauf wartet noch in " + display_path(local_store_dir()) +
                 " und wuerde beim naechsten\nStart gesendet (" + deleted.fehler() + ").\n");
    }
    return;
  }
  auto moved = file_into_rejected(run_file, withdrawn_reason_text());
  if (moved) {
    print_text("Der Lauf lag noch ungesendet in runs/. Er liegt jetzt in " + moved->string() +
               " und wird nicht gesendet.\n");
  } else {
    print_text("Achtung: " + run_file.string() + " liegt noch in runs/ und wuerde beim naechsten Start gesendet (" +
               moved.fehler() + ").\nLoeschen Sie die Datei von Hand.\n");
  }
}

// The argument is read as a file when a regular file exists at that path, and as a run id
// otherwise.
Status run_delete_command(const std::string& value, std::string_view server_base) {
  const bool is_file = is_regular_file_at(value);
  QV_WERT(DeleteTarget target, is_file ? target_from_file(value) : target_from_id(value));
  const std::vector<HttpHeader> headers = {{"Authorization", "Bearer " + target.token}};
  // The request carries no body. A transport failure becomes an error, and no local copy is
  // touched.
  auto result = http_request("DELETE", std::string(server_base) + "/api/run/" + target.run_id, headers, std::nullopt);
  if (auto* error = std::get_if<SendError>(&result)) return fehler("Loeschen fehlgeschlagen: " + error->text);
  const HttpResponse& response = std::get<HttpResponse>(result);
  // Both 204 and 404 leave nothing on the server, so both count as success and withdraw the
  // waiting copy. 403 means a wrong token, and any other status is reported with nothing deleted.
  switch (response.status) {
    case 204:
      print_text("Lauf " + target.run_id +
                 " geloescht. Die Verteilungen werden beim naechsten Durchlauf neu gerechnet.\n");
      delete_queued_run(target.run_id);
      return Status();
    case 404:
      print_text("Zu " + target.run_id + " liegt auf dem Server nichts (mehr).\n");
      delete_queued_run(target.run_id);
      return Status();
    case 403:
      return fehler("Der Loeschschluessel passt nicht zu " + target.run_id + " (" +
                    clean_report_text(response_reason(response.body)) + ").");
    default:
      return fehler("Unerwartete Antwort HTTP " + std::to_string(response.status) + " (" +
                    clean_report_text(response_reason(response.body)) + "). Nichts geloescht.");
  }
}

// Returns success whenever the pending list could be read, even if individual sends later fail.
// Those outcomes are only printed through the callback.
Status run_retry_command(std::string_view server_base) {
  const bool local = uses_local_store();
  auto pending = pending_runs();
  if (!pending) return fehler(place_word(local) + " nicht lesbar: " + pending.fehler());
  if (pending->empty()) {
    print_text("Keine liegengebliebenen Laeufe.\n");
    return Status();
  }
  std::string text = std::to_string(pending->size()) + " Lauf/Laeufe liegen in " + place_word(local) + ":\n";
  // Local-store runs are named by file name only, runs/ runs by their full path.
  for (const fs::path& path : *pending) text += "  " + (local ? path.filename().string() : path.string()) + "\n";
  print_text(text);
  // The unreadable-file list is printed only in runs/ mode.
  if (!local) print_unreadable_runs();
  resend_pending_runs(
      true, std::nullopt, [local](const ResendEvent& event) { print_resend_outcome(!local, event); }, server_base);
  return Status();
}

}  // namespace quorvalen
