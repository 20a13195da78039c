// The English texts the window run flow makes of a send outcome and of the resend of
// earlier runs, and the findings as the window lists them.
#include <gtest/gtest.h>

#include "ui/ablauf/flow_texts.h"

namespace quorvalen::ui {
namespace {

// A run whose two findings use codes without a template. Each finding line therefore shows the
// bracketed code and a no-template note.
Run a_run() {
  Run run = new_run_record("RUNID", "TOKEN", "2026-01-01T00:00:00Z");
  run.findings.push_back(Finding{"no_such_code_here", "alert", {}});
  run.findings.push_back(Finding{"another_missing_code", "info", {}});
  return run;
}

// The flag separates the waiting store (true) from runs mode (false). Texts name the path for
// LOCAL and 'runs/' for RUNS.
const StorePlace LOCAL{true, "~/.local/share/Quorvalen"};
const StorePlace RUNS{false, "~/.local/share/Quorvalen"};

SendOutcome outcome_of(std::variant<SendSent, SendRefused, SendNewTask, SendFailed> kind, ClientInfo client = {}) {
  return SendOutcome{std::move(client), std::move(kind)};
}

// Records each address it is asked to open and returns succeeds. A test thus sees both what was
// opened and how a failed open is reported.
PageOpener opener(std::vector<std::string>& opened, bool succeeds = true) {
  return [&opened, succeeds](const std::string& address) {
    opened.push_back(address);
    return succeeds;
  };
}

TEST(SendOutcomeMessage, ASentRunOpensItsPageWithTheKey) {
  std::vector<std::string> opened;
  const UiMessage m =
      send_outcome_message(a_run(), outcome_of(SendSent{"RUNID", "https://q.example/r/RUNID", true}, {"1.2.0", "", ""}),
                           FilingResult{}, RUNS, opener(opened));
  const SentInfo& info = std::get<message::Sent>(m).info;
  EXPECT_EQ(opened, std::vector<std::string>{"https://q.example/r/RUNID#key=TOKEN"});
  EXPECT_EQ(info.address, "https://q.example/r/RUNID#key=TOKEN");
  EXPECT_EQ(info.result_url, "https://q.example/r/RUNID");
  EXPECT_EQ(info.run_id, "RUNID");
  // browser_opened, runs_mode and already_on_server are given as 0 or 1.
  EXPECT_EQ(info.browser_opened, 1);
  EXPECT_EQ(info.runs_mode, 1);
  EXPECT_EQ(info.already_on_server, 1);
  EXPECT_EQ(info.newer_version, "1.2.0");
  ASSERT_EQ(info.findings.size(), 2u);
  // alert findings get severity 2, and info findings get 0.
  EXPECT_EQ(info.findings[0], (FindingLine{"[no_such_code_here] (no template)", 2}));
  EXPECT_EQ(info.findings[1].severity, 0);

  const UiMessage same = send_outcome_message(a_run(), outcome_of(SendSent{"RUNID", "u", false}, {"1.1.2", "d", ""}),
                                              FilingResult{}, LOCAL, opener(opened, false));
  EXPECT_EQ(std::get<message::Sent>(same).info.newer_version, std::nullopt);
  // With client version 1.1.2 no newer version is named. A failed browser open still gives a Sent
  // message, with browser_opened 0.
  EXPECT_EQ(std::get<message::Sent>(same).info.browser_opened, 0);
}

struct NotSentCase {
  std::string name;
  SendOutcome outcome;
  FilingResult filing;
  StorePlace place;
  std::string title;
  std::vector<std::string> texts;
};

TEST(SendOutcomeMessage, EveryOtherOutcomeSaysWhereTheRunIs) {
  // A refusal's second text follows the filing result and the place. Removal from the waiting
  // store adds nothing, a move names the new path, and an error gives its reason. A version
  // refusal adds a version line, which names the download address when one is given. Other
  // outcomes say where the run waits or that it is discarded.
  const std::vector<NotSentCase> cases = {
      {"version refused, latest unknown",
       outcome_of(SendRefused{"version", "too old"}),
       RefusedFiled{FilingRemoved{}},
       LOCAL,
       "Refused by the server",
       {"The server did not accept this run: version - too old",
        "This version is no longer accepted. New version: unknown"}},
      {"version refused with a download",
       outcome_of(SendRefused{"version", "too old"}, {"1.3.0", "", "https://q.example/dl"}),
       RefusedFiled{FilingMovedTo{"/tmp/runs/rejected/R.json"}},
       RUNS,
       "Refused by the server",
       {"The server did not accept this run: version - too old",
        "It will not be sent again. The file is in /tmp/runs/rejected/R.json, with the reason beside it.",
        "This version is no longer accepted. New version: 1.3.0 - download: https://q.example/dl"}},
      {"refused, not removed, newer version",
       outcome_of(SendRefused{"schema", "bad"}, {"1.3.0", "", ""}),
       RefusedFiled{FilingError{"Permission denied"}},
       LOCAL,
       "Refused by the server",
       {"The server did not accept this run: schema - bad",
        "It will not be sent again. The file could not be removed (Permission denied).",
        "A newer version exists: 1.3.0"}},
      {"refused, not moved",
       outcome_of(SendRefused{"schema", "bad"}),
       RefusedFiled{FilingError{"No space"}},
       RUNS,
       "Refused by the server",
       {"The server did not accept this run: schema - bad",
        "It will not be sent again. The file stayed in runs/ (No space)."}},
      {"task refused",
       outcome_of(SendNewTask{"stale"}),
       KeptFiles{},
       LOCAL,
       "Not sent",
       {"The server refused the task (stale).",
        "The run waits in ~/.local/share/Quorvalen and is sent at the next start."}},
      {"task refused in runs mode",
       outcome_of(SendNewTask{"stale"}),
       KeptFiles{},
       RUNS,
       "Not sent",
       {"The server refused the task (stale).", "The run stays in runs/."}},
      {"failed, waits",
       outcome_of(SendFailed{"offline", true, false}, {"1.3.0", "", "https://d"}),
       KeptFiles{},
       LOCAL,
       "Not sent",
       {"Reason: offline", "The run waits in ~/.local/share/Quorvalen and is sent at the next start.",
        "A newer version exists: 1.3.0 (https://d)"}},
      {"failed, the file at fault",
       outcome_of(SendFailed{"broken", false, true}),
       FailedRemoved{},
       LOCAL,
       "Not sent",
       {"Reason: broken", "The run could not be sent and is discarded."}},
      {"failed in runs mode, the file at fault",
       outcome_of(SendFailed{"broken", false, true}),
       KeptFiles{},
       RUNS,
       "Not sent",
       {"Reason: broken", "The run stays in runs/ and is sent at the next start.",
        "This is caused by the file itself and will happen again at the next start. If you do not need the run, delete "
        "runs/RUNID.json and runs/RUNID.token - it was not sent."}},
  };
  // None of these outcomes opens a page, and each gives code 0.
  for (const NotSentCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> opened;
    const UiMessage m = send_outcome_message(a_run(), c.outcome, c.filing, c.place, opener(opened));
    const auto& not_sent = std::get<message::NotSent>(m);
    EXPECT_EQ(not_sent.title, c.title);
    EXPECT_EQ(not_sent.texts, c.texts);
    EXPECT_EQ(not_sent.code, 0);
    EXPECT_TRUE(opened.empty());
  }
}

TEST(EarlierRunText, OneLinePerEventAndTheKeyAddressOpened) {
  std::vector<std::string> lines;
  std::vector<std::string> opened;
  // Each event adds at most one line. ResendStarting{7, 5} reports the 2 runs that still wait, and
  // {5, 5} adds nothing. Only the Sent event with a key address opens that address, and B's line
  // shows its result address.
  const std::vector<ResendEvent> events = {
      ResendStaleFiled{{StaleRun{"a.json", "old"}, StaleRun{"b.json", "old"}}},
      ResendStarting{7, 5},
      ResendStarting{5, 5},
      ResendSent{"A", "https://q.example/r/A", "https://q.example/r/A#key=K", "a.json", std::nullopt},
      ResendSent{"B", "https://q.example/r/B", std::nullopt, "b.json", std::nullopt},
      ResendRefused{"C", "schema", "bad"},
      ResendKept{"D", "offline"},
      ResendDiscarded{"E", "keine Messwerte"},
      ResendAborted{},
  };
  for (const ResendEvent& e : events) collect_earlier_run_text(lines, e, opener(opened));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "2 earlier run(s) from another version not sent.",
                       "2 more earlier run(s) wait for the next start.",
                       "Earlier run sent: https://q.example/r/A",
                       "Earlier run sent: https://q.example/r/B",
                       "Earlier run refused (schema: bad).",
                       "Earlier run not sent (offline).",
                       "Earlier run discarded, it cannot be sent (keine Messwerte).",
                       "Earlier runs not sent: network or server not ready.",
                   }));
  EXPECT_EQ(opened, std::vector<std::string>{"https://q.example/r/A#key=K"});
}

TEST(JoinWithDash, TitleAndTexts) {
  // Without texts only the title is returned. Otherwise each text follows ' - '.
  EXPECT_EQ(join_with_dash("Cannot write the run", {}), "Cannot write the run");
  EXPECT_EQ(join_with_dash("T", {"a", "b"}), "T - a - b");
}

}  // namespace
}  // namespace quorvalen::ui
