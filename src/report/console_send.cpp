/*
 * Sends a saved run from the console and tells the user what became of it and its file.
 * send_run_console uploads, files the run according to the outcome, then prints either the result
 * address or where the file stayed; print_send_refusal explains a refused, failed or task outcome
 * and adds a version notice. The texts differ between the local store and the runs/ folder.
 */
#include "report/console_send.h"

#include "plattform/folders.h"
#include "plattform/std_handles.h"
#include "report/console_output.h"
#include "store/store_folders.h"
#include "upload/send_filing.h"
#include "util/report_text.h"

namespace quorvalen {
namespace {

std::string local_place() { return display_path(local_store_dir()); }

void print_sent(const SendSent& sent, const FilingResult& filing, const std::filesystem::path& run_file,
                const std::string& delete_token, std::string_view server_base) {
  // A filing problem is reported before the address, since the run was sent regardless.
  if (auto error = sent_run_filing_error(filing)) print_text(sent_run_not_filed_text(run_file, *error));
  if (sent.already_on_server) print_text("Dieser Lauf lag schon auf dem Server; die Seite ist dieselbe.\n");
  print_text("\nErgebnis: " + printable_address(sent.url) + "\n");
  const std::string address = result_page_address(sent.url, delete_token);
  // The browser is only tried when standard output is not redirected; when that is skipped or
  // opening fails, the address is printed instead.
  const bool opened = !OUTPUT_REDIRECTED.load() && open_in_browser(address, server_base);
  // The address carries the delete key: it is printed for the user and never logged.
  if (!opened) print_text("Ergebnisseite mit Loeschschluessel: " + printable_address(address) + "\n");
}

void print_not_sent(const FilingResult& filing, const std::filesystem::path& run_file) {
  auto report_detail = [&](const FilingDetail& detail) {
    if (const auto* moved = std::get_if<FilingMovedTo>(&detail)) {
      print_text("Der Lauf liegt mit dem Grund in " + moved->path.string() + ".\n");
    } else if (const auto* error = std::get_if<FilingError>(&detail)) {
      print_text("Hinweis: " + run_file.string() + " blieb liegen (" + error->text + ").\n");
    }
  };
  // Only a refused run that was filed, or a failed one whose removal reported an error, has
  // something to say here; other outcomes print nothing.
  if (const auto* refused = std::get_if<RefusedFiled>(&filing)) report_detail(refused->detail);
  if (const auto* removed = std::get_if<FailedRemoved>(&filing); removed != nullptr && removed->error) {
    print_text("Hinweis: " + run_file.string() + " blieb liegen (" + *removed->error + ").\n");
  }
}

void print_version_notice(const SendOutcome& outcome) {
  const auto* refused = std::get_if<SendRefused>(&outcome.kind);
  const ClientInfo& client = outcome.client;
  // The 'version' refusal gets the update message; otherwise a latest version differing from
  // CLIENT_VERSION gets a softer notice. Text from the server passes clean_report_text or
  // printable_address before printing.
  if (refused != nullptr && refused->error == "version") {
    const std::string latest = client.latest.empty() ? "unbekannt" : clean_report_text(client.latest);
    const std::string download = client.download.empty() ? "" : "\nDownload: " + printable_address(client.download);
    print_text("Diese Fassung wird nicht mehr angenommen. Neue Fassung: " + latest + download + "\n");
  } else if (!client.latest.empty() && client.latest != CLIENT_VERSION) {
    const std::string download = client.download.empty() ? "" : " (" + printable_address(client.download) + ")";
    print_text("Es gibt eine neuere Fassung: " + clean_report_text(client.latest) + download + "\n");
  }
}

}  // namespace

// The upload's phase callback for the console, which shows no phases.
void ignore_send_phase(UploadPhase) {}

std::string sent_run_not_filed_text(const std::filesystem::path& run_file, const std::string& error) {
  if (uses_local_store())
    return "Hinweis: der gesendete Lauf liess sich nicht aus der Warteschlange loeschen (" + error + ").\n";
  return "Hinweis: " + run_file.string() + " liess sich nicht nach runs/uploaded verschieben (" + error + ").\n";
}

SendOutcome send_run_console(const std::filesystem::path& run_file, const std::string& delete_token,
                             std::string_view server_base) {
  print_text("\nLauf wird gesendet ...\n");
  SendOutcome outcome = upload_run_file(run_file, ignore_send_phase, server_base);
  // The outcome is filed before any result text, so the printed notes can report how filing went.
  const FilingResult filing = file_send_outcome(run_file, outcome);
  if (const auto* sent = std::get_if<SendSent>(&outcome.kind)) {
    print_sent(*sent, filing, run_file, delete_token, server_base);
  } else {
    print_not_sent(filing, run_file);
  }
  return outcome;
}

void print_send_refusal(const Run& run, const SendOutcome& outcome) {
  const bool local = uses_local_store();
  if (const auto* refused = std::get_if<SendRefused>(&outcome.kind)) {
    const std::string& error = refused->error;
    const std::string& reason = refused->reason;
    if (local) {
      print_text("\nDer Server hat den Lauf abgelehnt: " + reason + " (" + error + ").\n");
    } else {
      print_text("\nDer Endpunkt hat den Lauf abgelehnt: " + error + " — " + reason +
                 "\nEr wird nicht erneut gesendet.\n");
    }
  } else if (const auto* failed = std::get_if<SendFailed>(&outcome.kind)) {
    const std::string& text = failed->text;
    // kept is false only when the local store is in use and the file itself caused the failure;
    // that run is discarded. Example: local store with a network failure keeps the run waiting.
    const bool kept = !(local && failed->file_at_fault);
    if (kept && run.results.empty()) {
      // The resend only takes runs with measured values: promising a later send would be false.
      // The local store's sweep then removes the run and says so; runs/ keeps everything.
      print_text("\nNicht gesendet: " + text + "\nDer Lauf hat keine Messwerte und wird nicht nachgeladen" +
                 (local ? std::string(".\n") : "; er bleibt in runs/ liegen.\n"));
    } else if (local && failed->file_at_fault) {
      print_text("\nNicht gesendet: " + text + "\nDer Lauf liess sich nicht senden und ist verworfen.\n");
    } else if (local) {
      print_text("\nNicht gesendet: " + text + "\nDer Lauf wartet in " + local_place() +
                 " und geht beim naechsten Start.\n");
    } else {
      print_text("\nNicht gesendet: " + text +
                 "\nDie Datei bleibt in runs/ liegen und wird beim naechsten Start nachgeladen.\n");
      // In runs/ a file at fault fails again at each start, so the user is told which two files to
      // delete.
      if (failed->file_at_fault) {
        print_text(
            "Das liegt an dieser Datei und wiederholt sich beim naechsten Start. Wer\nden Lauf nicht mehr braucht, "
            "loescht runs/" +
            run.run_id + ".json und runs/" + run.run_id + ".token —\ngesendet wurde er nicht.\n");
      }
    }
  } else if (const auto* task = std::get_if<SendNewTask>(&outcome.kind)) {
    // upload_run_file never returns a new task; shown as the task refusal it stands for.
    const std::string& text = task->reason;
    const std::string where = local ? "Der Lauf wartet in " + local_place() + " und geht beim naechsten Start.\n"
                                    : "Die Datei bleibt in runs/ liegen.\n";
    print_text("\nNicht gesendet: die Rechenaufgabe wurde abgelehnt (" + text + ").\n" + where);
  }
  // The version notice follows whichever branch printed, and also when none did.
  print_version_notice(outcome);
}

}  // namespace quorvalen
