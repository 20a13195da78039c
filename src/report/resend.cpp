/*
 * Turns resend events into console lines and connects the console run's resend of waiting runs to
 * them. print_resend_outcome picks the text by which variant alternative the event holds.
 * runs_mode only changes the wording between runs/ and the queue. resend_after_run reads runs_mode
 * from uses_local_store each time it is called, and passes a callback that prints every event.
 */
#include "report/resend.h"

#include "plattform/std_handles.h"
#include "report/console_output.h"
#include "report/console_send.h"
#include "store/store_folders.h"

namespace quorvalen {

void print_resend_outcome(bool runs_mode, const ResendEvent& event) {
  if (const auto* stale = std::get_if<ResendStaleFiled>(&event)) {
    // The wording follows runs_mode: stale runs are reported as moved to runs/rejected or as
    // deleted.
    std::string text = "\n" + std::to_string(stale->runs.size()) +
                       " liegengebliebene(r) Lauf/Laeufe gehoeren zu einem anderen Stand und werden nicht gesendet:\n";
    for (const StaleRun& run : stale->runs) {
      text += "  " + run.path.stem().string() + ": " + run.reason +
              (runs_mode ? " — nach runs/rejected verschoben\n" : " — geloescht\n");
    }
    print_text(text);
  } else if (const auto* starting = std::get_if<ResendStarting>(&event)) {
    // Fewer than total means only the oldest count runs are sent in this pass.
    if (starting->count < starting->total) {
      print_text("\n" + std::to_string(starting->total) + " Laeufe liegen noch " +
                 (runs_mode ? "in runs/" : "in der Warteschlange") + "; die " + std::to_string(starting->count) +
                 " aeltesten werden nachgeladen.\n");
    } else {
      print_text("\n" + std::to_string(starting->count) + " liegengebliebene(r) Lauf/Laeufe werden nachgeladen.\n");
    }
  } else if (const auto* sent = std::get_if<ResendSent>(&event)) {
    print_text("  " + sent->id + ": angenommen, " + printable_address(sent->url) + "\n");
    if (sent->not_filed) print_text("  " + sent_run_not_filed_text(sent->file, *sent->not_filed));
    // The address with the delete key is printed when output is redirected or the browser could
    // not be opened, so it is never shown only in a browser that did not open.
    if (sent->key_address && (OUTPUT_REDIRECTED.load() || !open_in_browser(*sent->key_address))) {
      print_text("  Ergebnisseite mit Loeschschluessel: " + printable_address(*sent->key_address) + "\n");
    }
  } else if (const auto* refused = std::get_if<ResendRefused>(&event)) {
    print_text("  " + refused->id + ": abgelehnt (" + refused->error + ": " + refused->reason +
               ") — wird nicht erneut gesendet\n");
  } else if (const auto* kept = std::get_if<ResendKept>(&event)) {
    print_text("  " + kept->id + ": bleibt liegen (" + kept->text + ")\n");
  } else if (const auto* discarded = std::get_if<ResendDiscarded>(&event)) {
    print_text("  " + discarded->id + ": nicht sendbar, verworfen (" + discarded->text + ")\n");
  } else {
    print_text("  (abgebrochen — das Netz oder der Server ist nicht bereit)\n");
  }
}

void resend_after_run(bool send_allowed, const std::filesystem::path& just_sent, std::string_view server_base) {
  const bool runs_mode = !uses_local_store();
  resend_pending_runs(
      send_allowed, just_sent, [runs_mode](const ResendEvent& event) { print_resend_outcome(runs_mode, event); },
      server_base);
}

}  // namespace quorvalen
