/*
 * Tests the two side commands. run_delete_command deletes a run on the server with the delete
 * token from a saved run file, or in runs mode by run id, and then withdraws any copy still
 * waiting to be sent. run_retry_command lists the waiting runs and sends them. The run_delete
 * helper returns both what the command printed and the error text of a failed Status. Plans from
 * server_with_run tell the FakeServer which run ids exist with which token, and server.requests()
 * shows what reached it.
 */
#include "report/side_commands.h"

#include <gtest/gtest.h>

#include "plattform/std_handles.h"
#include "report/capture_stdout.h"
#include "store/run_saving.h"
#include "store/store_folders.h"
#include "upload/fake_server.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using test_support::FakeServer;
using test_support::ScratchStore;

struct Outcome {
  std::string printed;
  std::string error;  // empty on success
};

Outcome run_delete(const std::string& value, const std::string& base) {
  Outcome outcome;
  outcome.printed = capture_stdout([&] {
    Status status = run_delete_command(value, base);
    if (!status) outcome.error = status.fehler();
  });
  return outcome;
}

// Gives {"runs": {"<id>": "<token>"}}. extra goes after the map inside the outer object, so it
// must begin with a comma.
std::string server_with_run(const quorvalen::Run& run, const std::string& extra = "") {
  return R"({"runs": {")" + run.run_id + R"(": ")" + run.delete_token + R"("})" + extra + "}";
}

// The run saved to the store plays the run still waiting to be sent. kept.json and kept.token,
// copies in the store's root, are the file the user passes to --delete. Deleting through the copy
// must also remove the waiting original.
class DeleteCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = save_run(run).wert();
    // The file the user kept from the result page, outside the store.
    kept = store.root() / "kept.json";
    fs::copy_file(saved, kept);
    fs::copy_file(fs::path(saved).replace_extension(".token"), store.root() / "kept.token");
  }
  ScratchStore store;
  quorvalen::Run run = test_support::sample_run();
  fs::path saved, kept;
};

// One DELETE to /api/run/<id> with the token as a Bearer header. The waiting copy is gone, and the
// user's kept.json stays.
TEST_F(DeleteCommand, DeletesOnTheServerAndWithdrawsTheWaitingCopy) {
  FakeServer server(server_with_run(run));
  const Outcome outcome = run_delete(kept.string(), server.base());
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.printed, "Lauf " + run.run_id +
                                 " geloescht. Die Verteilungen werden beim naechsten Durchlauf neu gerechnet.\n"
                                 "Der Lauf wartete noch ungesendet; er ist aus der Warteschlange geloescht.\n");
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_TRUE(fs::exists(kept));
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].find("method")->as_string(), "DELETE");
  EXPECT_EQ(requests[0].find("path")->as_string(), "/api/run/" + run.run_id);
  EXPECT_EQ(requests[0].find("headers")->find("authorization")->as_string(), "Bearer " + run.delete_token);
}

// A default FakeServer knows no runs. Nothing on the server counts as success, and the waiting
// copy is still removed.
TEST_F(DeleteCommand, TreatsARunTheServerNoLongerHasAsDeleted) {
  FakeServer server;
  const Outcome outcome = run_delete(kept.string(), server.base());
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.printed, "Zu " + run.run_id +
                                 " liegt auf dem Server nichts (mehr).\n"
                                 "Der Lauf wartete noch ungesendet; er ist aus der Warteschlange geloescht.\n");
  EXPECT_FALSE(fs::exists(saved));
}

// A token that does not match, or a 500 answer, gives an error, prints nothing and leaves the
// waiting copy. The tab in the 500 body shows as a space in the message. An unreachable server
// gives the curl connection error.
TEST_F(DeleteCommand, ChangesNothingWhenTheServerSaysNo) {
  const struct {
    std::string plan;
    std::string expected_error;
  } cases[] = {
      {R"({"runs": {")" + run.run_id + R"(": "0000000000000000000000000Z"}})",
       "Der Loeschschluessel passt nicht zu " + run.run_id + " (token does not fit)."},
      {server_with_run(run, R"(, "delete": [{"status": 500, "raw": "Wartung\theute"}])"),
       "Unerwartete Antwort HTTP 500 (Wartung heute). Nichts geloescht."},
  };
  for (const auto& c : cases) {
    FakeServer server(c.plan);
    const Outcome outcome = run_delete(kept.string(), server.base());
    EXPECT_EQ(outcome.error, c.expected_error);
    EXPECT_EQ(outcome.printed, "");
    EXPECT_TRUE(fs::exists(saved));
  }
  EXPECT_EQ(run_delete(kept.string(), test_support::unused_loopback_base()).error,
            "Loeschen fehlgeschlagen: curl_easy_perform fehlgeschlagen (curl-Fehler 7)");
}

TEST_F(DeleteCommand, RefusesWhatItCannotDeleteBeforeAnyRequest) {
  FakeServer server(server_with_run(run));
  const fs::path not_json = store.root() / "a.json", no_id = store.root() / "b.json",
                 no_token = store.root() / "c.json";
  test_support::write_text(not_json, "{");
  test_support::write_text(no_id, R"({"run_id": "kurz"})");
  test_support::write_text(
      no_token, R"({"run_id": ")" + run.run_id + R"(", "delete_token": "in the .token file next to this run"})");
  const fs::path damaged = store.root() / "d.json";
  fs::copy_file(no_token, damaged);
  test_support::write_text(store.root() / "d.token", "Schluessel verloren");
  const struct {
    std::string value;
    std::string expected_error;
  } cases[] = {
      {not_json.string(), not_json.string() + " ist keine Laufdatei (kein JSON)."},
      {no_id.string(), no_id.string() + " traegt keine gueltige run_id."},
      {no_token.string(),
       "In " + no_token.string() +
           " steht kein Loeschschluessel. Die Datei von \"Save run\" auf der Ergebnisseite traegt ihn."},
      {damaged.string(), "Die Datei mit dem Loeschschluessel, " + (store.root() / "d.token").string() +
                             ", ist beschaedigt: sie haelt keinen gueltigen Schluessel."},
      {"kein-lauf",
       "'kein-lauf' ist keine Datei. --delete braucht die Datei, die \"Save run\" auf der\n"
       "Ergebnisseite gespeichert hat: quorvalen --delete <datei>."},
      {run.run_id, "--delete " + run.run_id +
                       ": mit der Kennung allein geht es nicht mehr. Es braucht die Datei,\n"
                       "die \"Save run\" auf der Ergebnisseite gespeichert hat: quorvalen --delete <datei>."},
  };
  for (const auto& c : cases) EXPECT_EQ(run_delete(c.value, server.base()).error, c.expected_error) << c.value;
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(fs::exists(saved));
}

TEST(DeleteCommandInRunsMode, FindsTheTokenByIdAndFilesTheWaitingRunAsWithdrawn) {
  ::setenv("QUORVALEN_RUNS", "1", 1);
  const quorvalen::Run run = test_support::sample_run();
  const fs::path saved = save_run(run).wert();
  const fs::path withdrawn = runs_dir() / "rejected" / (run.run_id + ".json");
  const fs::path reason = runs_dir() / "rejected" / (run.run_id + ".reason.txt");
  FakeServer server(server_with_run(run));
  const Outcome outcome = run_delete(run.run_id, server.base());
  EXPECT_EQ(outcome.error, "");
  EXPECT_EQ(outcome.printed, "Lauf " + run.run_id +
                                 " geloescht. Die Verteilungen werden beim naechsten Durchlauf neu gerechnet.\n"
                                 "Der Lauf lag noch ungesendet in runs/. Er liegt jetzt in " +
                                 withdrawn.string() + " und wird nicht gesendet.\n");
  EXPECT_EQ(test_support::read_text(reason),
            "zurueckgezogen: mit --delete geloescht\n\n"
            "Dieser Lauf wurde nicht vom Endpunkt abgelehnt, sondern vom Nutzer zurueckgezogen.\n"
            "Er wird nicht gesendet. Die Datei daneben bleibt liegen, bis sie jemand loescht.\n");
  EXPECT_FALSE(fs::exists(saved));
  EXPECT_FALSE(fs::exists(fs::path(saved).replace_extension(".token")));
  EXPECT_EQ(run_delete("0123456789ABCDEFGHJKMNPQRS", server.base()).error,
            "Kein Loeschschluessel zu 0123456789ABCDEFGHJKMNPQRS in runs/. Ohne ihn geht es nicht — die Kennung\n"
            "allein berechtigt nicht zum Loeschen. Er steht in runs/0123456789ABCDEFGHJKMNPQRS.token, bei Laeufen\n"
            "bis zum 14.09.2026 im Feld delete_token der Laufdatei.");
  // These files lie under runs_dir(), so they are removed by hand.
  fs::remove(withdrawn);
  fs::remove(reason);
  ::unsetenv("QUORVALEN_RUNS");
}

// An empty store only prints that nothing waits. Two runs saved second-first are then listed and
// sent with first before second, each with its result and key lines, and the store ends empty.
TEST(RetryCommand, ListsAndSendsTheWaitingRuns) {
  OUTPUT_REDIRECTED = true;
  ScratchStore store;
  FakeServer server;
  std::string printed = capture_stdout([&] { EXPECT_TRUE(run_retry_command(server.base()).ok()); });
  EXPECT_EQ(printed, "Keine liegengebliebenen Laeufe.\n");

  const quorvalen::Run first = test_support::sample_run("2026-12-14T06:00:00Z");
  const quorvalen::Run second = test_support::sample_run("2026-12-14T07:00:00Z");
  ASSERT_TRUE(save_run(second).ok() && save_run(first).ok());
  printed = capture_stdout([&] { EXPECT_TRUE(run_retry_command(server.base()).ok()); });
  auto sent_lines = [&](const quorvalen::Run& run) {
    const std::string url = server.base() + "/r/" + run.run_id;
    return "  " + run.run_id + ": angenommen, " + url + "\n  Ergebnisseite mit Loeschschluessel: " + url +
           "#key=" + run.delete_token + "\n";
  };
  EXPECT_EQ(printed, "2 Lauf/Laeufe liegen in " + store.store().string() + ":\n  " + first.run_id + ".json\n  " +
                         second.run_id + ".json\n\n2 liegengebliebene(r) Lauf/Laeufe werden nachgeladen.\n" +
                         sent_lines(first) + sent_lines(second));
  EXPECT_TRUE(fs::is_empty(store.store()));
}

}  // namespace
}  // namespace quorvalen
