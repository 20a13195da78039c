/*
 * Works through the run store in one pass. A single scan_store result drives the filing of stale
 * runs, the cleaning of the local store, and then sending up to RESEND_BATCH pending runs, with
 * each step reported to the callback as a Resend event. Stale runs are deleted in the local store
 * and moved to the rejected area with an explanatory text otherwise. Each upload's outcome is
 * filed, and event_for maps it to sent, refused, discarded or kept.
 */
#include "messlauf/resend_queue.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include "messlauf/result_page.h"
#include "store/run_files.h"
#include "store/run_scan.h"
#include "store/store_files.h"
#include "store/store_folders.h"
#include "upload/send_filing.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

std::string stale_reason_text(const std::string& reason) {
  return "stale: " + reason +
         "\n\n"
         "Dieser Lauf gehoert zu einem anderen Stand als der Client, der ihn vorgefunden hat.\n"
         "Er wurde NICHT gesendet: der Endpunkt nimmt diese Nummer nicht mehr an (426),\n"
         "und eine Anfrage, deren Antwort feststeht, wird nicht gestellt.\n"
         "Die Datei daneben bleibt liegen, bis sie jemand loescht.\n";
}

void file_stale_runs(const RunScan& scan, bool local, const ResendCallback& callback) {
  ResendStaleFiled filed;
  for (const auto& [path, reason] : scan.stale) {
    if (local) {
      // A run whose deletion or move fails is left out of the event, so the callback lists only
      // runs that were actually removed.
      if (delete_run_files(path).ok()) filed.runs.push_back({path, reason});
    } else if (auto moved = file_into_rejected(path, stale_reason_text(reason))) {
      filed.runs.push_back({*moved, reason});
    }
  }
  // All stale runs go into one event, and there is no event when nothing was filed.
  if (!filed.runs.empty()) callback(filed);
}

void remove_orphaned_tokens(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const fs::path token = folder / entry->d_name;
    // Only .token files whose names look like runs are considered.
    if (token.extension() != ".token" || !named_like_a_run(token)) continue;
    // A token whose run file still exists belongs to a pending run and stays.
    if (fs::exists(fs::path(token).replace_extension(".json"))) continue;
    if (is_abandoned_own_file(token)) ::unlink(token.c_str());
  }
  ::closedir(listing);
}

// A run without measured values is never sent later: kept in the queue it would wait for
// ever, so it leaves the store, said aloud.
void clean_local_store(const RunScan& scan, const ResendCallback& callback) {
  // Unreadable runs are removed without an event; only runs without values are reported.
  for (const fs::path& path : scan.unreadable) (void)delete_run_files(path);
  for (const fs::path& path : scan.without_values) {
    if (delete_run_files(path).ok()) {
      callback(ResendDiscarded{path.stem().string(), "keine Messwerte"});
    }
  }
  remove_orphaned_tokens(local_store_dir());
}

ResendEvent event_for(const fs::path& run_file, const SendOutcome& outcome, const FilingResult& filing,
                      const std::string& token, bool local) {
  const std::string id = run_file.stem().string();
  if (const auto* sent = std::get_if<SendSent>(&outcome.kind)) {
    std::optional<std::string> key_address;
    // Only the local store gets a result page address, built from the run's delete token.
    if (local) key_address = result_page_address(sent->url, token);
    return ResendSent{id, sent->url, key_address, run_file, sent_run_filing_error(filing)};
  }
  if (const auto* refused = std::get_if<SendRefused>(&outcome.kind))
    return ResendRefused{id, refused->error, refused->reason};
  // An outcome that was neither sent nor refused is read as SendNewTask or SendFailed; std::get
  // throws for any other alternative.
  const std::string text = std::holds_alternative<SendNewTask>(outcome.kind)
                               ? std::get<SendNewTask>(outcome.kind).reason
                               : std::get<SendFailed>(outcome.kind).text;
  // The run counts as discarded only when filing removed it without error; otherwise it stays
  // queued and is reported as kept.
  if (const auto* removed = std::get_if<FailedRemoved>(&filing); removed != nullptr && !removed->error) {
    return ResendDiscarded{id, text};
  }
  return ResendKept{id, text};
}

}  // namespace

void resend_pending_runs(bool send, const std::optional<fs::path>& skip, const ResendCallback& callback,
                         std::string_view server_base) {
  const bool local = uses_local_store();
  auto scan = scan_store();
  if (!scan) return;
  file_stale_runs(*scan, local, callback);
  if (local) clean_local_store(*scan, callback);
  // The cleaning removed nothing of the pending list, so one scan serves both.
  const std::vector<fs::path>& pending = scan->pending;
  // Stale filing and cleaning have already happened, even when sending is off.
  if (!send || pending.empty()) return;
  std::vector<fs::path> candidates;
  for (const fs::path& path : pending) {
    // skip excludes one run from sending, but the starting event still counts it in
    // pending.size().
    if (!skip || path != *skip) candidates.push_back(path);
  }
  if (candidates.empty()) return;
  const std::size_t batch = std::min(RESEND_BATCH, candidates.size());
  callback(ResendStarting{pending.size(), batch});
  std::size_t places_taken = 0;
  for (const fs::path& run_file : candidates) {
    // Only runs that take a place count, so more uploads than batch can be tried: with batch 3 and
    // one lasting failure among the first four candidates, four uploads are attempted.
    if (places_taken == batch) break;
    const SendOutcome outcome = upload_run_file(
        run_file, [](UploadPhase) {}, server_base);
    // Read before filing: filing may delete the side file.
    auto token = read_delete_token(run_file);
    // An unreadable token file, or one holding no token, leaves the key empty.
    const std::string key = token && token->has_value() ? **token : std::string();
    const FilingResult filing = file_send_outcome(run_file, outcome);
    callback(event_for(run_file, outcome, filing, key, local));
    const auto* failed = std::get_if<SendFailed>(&outcome.kind);
    // A not-ready failure stops the whole batch after its event is reported; the remaining runs
    // wait for a later call.
    if (failed != nullptr && failed->not_ready) {
      callback(ResendAborted{});
      return;
    }
    // A run that its own files hold back would hold back every newer one at every start.
    if (failed == nullptr || !failed->lasting) ++places_taken;
  }
}

}  // namespace quorvalen
