/*
 * Turns the outcome of sending a run, and the events of resending earlier runs, into the English
 * titles and lines the window shows. send_outcome_message picks one case from the outcome's kind:
 * a sent run becomes a Sent message from sent_message, which opens the result page first; a
 * refusal, a refused task or a failure becomes a NotSent message with texts from refused_texts,
 * failed_texts or built inline. A newer-version note is added to each NotSent except a version
 * refusal, which already names the new version. collect_earlier_run_text appends at most one line
 * per resend event to the caller's list.
 */
#include "ui/ablauf/flow_texts.h"

#include "findings/render.h"
#include "messlauf/result_page.h"
#include "plattform/folders.h"
#include "store/store_folders.h"

namespace quorvalen::ui {
namespace {

// Any value that differs from CLIENT_VERSION counts as newer, since only inequality is checked; an
// empty value never does.
bool is_newer(const ClientInfo& client) { return !client.latest.empty() && client.latest != CLIENT_VERSION; }

std::string waits_text(const StorePlace& place) {
  return "The run waits in " + place.local_folder + " and is sent at the next start.";
}

// The first line always names the server's error and reason; a filing line follows only when the
// run was filed as refused, worded by whether the file moved or could not be removed and by the
// store kind.
std::vector<std::string> refused_texts(const SendRefused& refused, const FilingResult& filing, const StorePlace& place,
                                       const ClientInfo& client) {
  std::vector<std::string> texts{"The server did not accept this run: " + refused.error + " - " + refused.reason};
  if (const auto* filed = std::get_if<RefusedFiled>(&filing)) {
    if (const auto* moved = std::get_if<FilingMovedTo>(&filed->detail)) {
      texts.push_back("It will not be sent again. The file is in " + display_path(moved->path) +
                      ", with the reason beside it.");
    } else if (const auto* error = std::get_if<FilingError>(&filed->detail)) {
      texts.push_back(place.local_store
                          ? "It will not be sent again. The file could not be removed (" + error->text + ")."
                          : "It will not be sent again. The file stayed in runs/ (" + error->text + ").");
    }
  }
  // Only the error code "version" adds this line; an empty latest shows "unknown" and the download
  // part is left out when no link was given.
  if (refused.error == "version") {
    texts.push_back("This version is no longer accepted. New version: " +
                    (client.latest.empty() ? std::string("unknown") : client.latest) +
                    (client.download.empty() ? std::string() : " - download: " + client.download));
  }
  return texts;
}

// In the local store a fault in the file drops the run, otherwise it waits; in runs/ the run
// always stays, and a file fault adds advice to delete both files by run id, since the same
// failure would come back at each start.
std::vector<std::string> failed_texts(const SendFailed& failed, const Run& run, const StorePlace& place) {
  std::vector<std::string> texts{"Reason: " + failed.text};
  if (place.local_store) {
    texts.push_back(failed.file_at_fault ? "The run could not be sent and is discarded." : waits_text(place));
  } else {
    texts.push_back("The run stays in runs/ and is sent at the next start.");
    if (failed.file_at_fault) {
      texts.push_back(
          "This is caused by the file itself and will happen again at the next start. If you do not need "
          "the run, delete runs/" +
          run.run_id + ".json and runs/" + run.run_id + ".token - it was not sent.");
    }
  }
  return texts;
}

UiMessage sent_message(const Run& run, const SendSent& sent, const ClientInfo& client, const StorePlace& place,
                       const PageOpener& open_page) {
  SentInfo info;
  info.result_url = sent.url;
  // The opened address carries the run's delete token, while result_url keeps the server's bare
  // url.
  info.address = result_page_address(sent.url, run.delete_token);
  info.browser_opened = open_page(info.address) ? 1 : 0;
  info.run_id = sent.run_id;
  info.findings = findings_texts(run.findings);
  if (is_newer(client)) {
    // Example: latest "2.1" with a download link L gives "2.1 (L)"; without a link only "2.1".
    info.newer_version = client.download.empty() ? client.latest : client.latest + " (" + client.download + ")";
  }
  // The flags are stored as 1 or 0; runs_mode is 1 for runs/ and 0 for the local store.
  info.runs_mode = place.local_store ? 0 : 1;
  info.already_on_server = sent.already_on_server ? 1 : 0;
  return message::Sent{std::move(info)};
}

}  // namespace

LogCallback window_log_writer() {
  return [](const std::string& line) { record_log_line(line); };
}

void post_send_phase(const UiPoster& poster, UploadPhase phase) {
  poster(UiEnvelope{std::nullopt, message::SendPhase{phase}});
}

// The folder is kept as display text, not as a path.
StorePlace current_store_place() { return {uses_local_store(), display_path(local_store_dir())}; }

UiMessage send_outcome_message(const Run& run, const SendOutcome& outcome, const FilingResult& filing,
                               const StorePlace& place, const PageOpener& open_page) {
  if (const auto* sent = std::get_if<SendSent>(&outcome.kind)) {
    return sent_message(run, *sent, outcome.client, place, open_page);
  }
  message::NotSent not_sent;
  bool version_refusal = false;
  if (const auto* refused = std::get_if<SendRefused>(&outcome.kind)) {
    not_sent.title = "Refused by the server";
    not_sent.texts = refused_texts(*refused, filing, place, outcome.client);
    // Remembered so the newer-version note below is not added a second time.
    version_refusal = refused->error == "version";
  } else if (const auto* task = std::get_if<SendNewTask>(&outcome.kind)) {
    not_sent.title = "Not sent";
    not_sent.texts = {"The server refused the task (" + task->reason + ").",
                      place.local_store ? waits_text(place) : std::string("The run stays in runs/.")};
  } else {
    not_sent.title = "Not sent";
    // Any kind other than sent, refused or new task is read as SendFailed; std::get throws
    // bad_variant_access if it holds anything else.
    not_sent.texts = failed_texts(std::get<SendFailed>(outcome.kind), run, place);
  }
  if (!version_refusal && is_newer(outcome.client)) {
    not_sent.texts.push_back("A newer version exists: " + outcome.client.latest +
                             (outcome.client.download.empty() ? std::string() : " (" + outcome.client.download + ")"));
  }
  return not_sent;
}

void collect_earlier_run_text(std::vector<std::string>& lines, const ResendEvent& event, const PageOpener& open_page) {
  if (const auto* stale = std::get_if<ResendStaleFiled>(&event)) {
    lines.push_back(std::to_string(stale->runs.size()) + " earlier run(s) from another version not sent.");
  } else if (const auto* starting = std::get_if<ResendStarting>(&event)) {
    // Example: total 5, count 3 gives "2 more earlier run(s) wait for the next start."; once count
    // reaches total no line is added.
    if (starting->count < starting->total) {
      lines.push_back(std::to_string(starting->total - starting->count) +
                      " more earlier run(s) wait for the next start.");
    }
  } else if (const auto* sent = std::get_if<ResendSent>(&event)) {
    // The page with the key opens before the line is added, and whether it opened is not checked.
    if (sent->key_address) open_page(*sent->key_address);
    lines.push_back("Earlier run sent: " + sent->url);
  } else if (const auto* refused = std::get_if<ResendRefused>(&event)) {
    lines.push_back("Earlier run refused (" + refused->error + ": " + refused->reason + ").");
  } else if (const auto* kept = std::get_if<ResendKept>(&event)) {
    lines.push_back("Earlier run not sent (" + kept->text + ").");
  } else if (const auto* discarded = std::get_if<ResendDiscarded>(&event)) {
    lines.push_back("Earlier run discarded, it cannot be sent (" + discarded->text + ").");
  } else {
    // Every remaining event kind ends here with the network line.
    lines.push_back("Earlier runs not sent: network or server not ready.");
  }
}

std::vector<FindingLine> findings_texts(const std::vector<Finding>& findings) {
  std::vector<FindingLine> lines;
  for (const Finding& finding : findings) {
    FindingLine line;
    if (std::optional<FindingTexts> texts = render_finding(finding)) {
      line.text = texts->measured;
    } else {
      // A finding without a template still gets a line with its code in brackets, so none is
      // dropped.
      line.text = "[" + finding.code + "] (no template)";
    }
    // "warn" maps to 1, "alert" to 2, and any other string, the empty one included, to 0.
    line.severity = finding.severity == "warn" ? 1 : finding.severity == "alert" ? 2 : 0;
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string join_with_dash(const std::string& title, const std::vector<std::string>& texts) {
  std::string joined = title;
  // Example: "A" with {"b", "c"} gives "A - b - c"; no texts leave only the title.
  for (const std::string& text : texts) joined += " - " + text;
  return joined;
}

}  // namespace quorvalen::ui
