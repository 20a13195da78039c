// What the window run flow hands to the services it calls, and the English texts it makes of
// their outcomes: the log callback, the send phases, the Sent or NotSent message, the lines
// about earlier runs, the findings as the window lists them and a problem in one line.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "messlauf/resend_queue.h"
#include "run_record/run.h"
#include "ui/zustand/ui_message.h"
#include "upload/send_filing.h"
#include "upload/server_protocol.h"
#include "util/log_line.h"

namespace quorvalen::ui {

// Opens a page in the browser; true when it opened.
using PageOpener = std::function<bool(const std::string& address)>;

// The run's log lines go to the event trail only: nothing is printed, nothing is shown.
LogCallback window_log_writer();

// Hands the phase to the window without waiting.
void post_send_phase(const UiPoster& poster, UploadPhase phase);

// Where the run's files are, as the window names them.
struct StorePlace {
  bool local_store = true;
  std::string local_folder;  // the local store folder, "~" for the home folder
};
StorePlace current_store_place();

// Sent (after opening the result page) or NotSent with code 0.
UiMessage send_outcome_message(const Run& run, const SendOutcome& outcome, const FilingResult& filing,
                               const StorePlace& place, const PageOpener& open_page);

// At most one line per event of the resend of earlier runs; a sent run's page with its key is
// opened (the local store gives that address).
void collect_earlier_run_text(std::vector<std::string>& lines, const ResendEvent& event, const PageOpener& open_page);

std::vector<FindingLine> findings_texts(const std::vector<Finding>& findings);

// The title and the texts joined with " - ".
std::string join_with_dash(const std::string& title, const std::vector<std::string>& texts);

}  // namespace quorvalen::ui
