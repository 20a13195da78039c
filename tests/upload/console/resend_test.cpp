/*
 * Tests resend_pending_runs and print_resend_outcome. resend_pending_runs goes through the runs
 * left in the store and reports each step to a callback as a ResendEvent; it either sends the runs
 * to a FakeServer or, with send false, only clears out what can never be sent.
 * print_resend_outcome turns each event into console lines. The helpers store_runs, describe and
 * resend reduce one resend to a vector of short strings such as "sent <id> with key", which each
 * test compares against one expected list.
 */
#include "report/resend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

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

// Stores runs started one minute apart, oldest first.
std::vector<fs::path> store_runs(int count, std::vector<quorvalen::Run>* runs = nullptr) {
  std::vector<fs::path> paths;
  for (int i = 0; i < count; ++i) {
    // Minutes start at 10 so the time keeps two digits for the counts used here, at most 7.
    const quorvalen::Run run = test_support::sample_run("2026-12-14T06:" + std::to_string(10 + i) + ":00Z");
    paths.push_back(save_run(run).wert());
    // When given, runs receives the Run values in the same order as the returned paths.
    if (runs) runs->push_back(run);
  }
  return paths;
}

// ResendStarting shows how many runs wait and how many will be tried: 7 stored gives "starting
// 7/5". Any kind not matched above, ResendAborted among them, becomes "aborted".
std::string describe(const ResendEvent& event) {
  if (const auto* s = std::get_if<ResendStarting>(&event)) {
    return "starting " + std::to_string(s->total) + "/" + std::to_string(s->count);
  }
  // The "with key" suffix appears only when the event carries a key address, which runs-mode sends
  // lack.
  if (const auto* s = std::get_if<ResendSent>(&event)) return "sent " + s->id + (s->key_address ? " with key" : "");
  if (const auto* r = std::get_if<ResendRefused>(&event)) return "refused " + r->id;
  if (const auto* k = std::get_if<ResendKept>(&event)) return "kept " + k->id;
  if (const auto* d = std::get_if<ResendDiscarded>(&event)) return "discarded " + d->id;
  if (const auto* f = std::get_if<ResendStaleFiled>(&event)) return "stale " + std::to_string(f->runs.size());
  return "aborted";
}

// Each event is appended as it is reported, so the vector keeps the order of the callback calls.
std::vector<std::string> resend(bool send, const std::optional<fs::path>& skip, const std::string& base) {
  std::vector<std::string> events;
  resend_pending_runs(
      send, skip, [&](const ResendEvent& e) { events.push_back(describe(e)); }, base);
  return events;
}

// Events name a run by its file name without .json.
std::string id_of(const fs::path& path) { return path.stem().string(); }

// Of seven waiting runs, paths[0] to paths[4] are sent oldest first and removed. paths[5] and
// paths[6] stay for a later start.
TEST(ResendPendingRuns, SendsTheFiveOldestAndLeavesTheRest) {
  ScratchStore store;
  FakeServer server;
  const auto paths = store_runs(7);
  std::vector<std::string> expected = {"starting 7/5"};
  for (int i = 0; i < 5; ++i) expected.push_back("sent " + id_of(paths[i]) + " with key");
  EXPECT_EQ(resend(true, std::nullopt, server.base()), expected);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(fs::exists(paths[i]), i >= 5) << i;
}

// skip is the run just sent in this session. It is left out of both counts, so 3 waiting gives
// 3/2, and its file is untouched.
TEST(ResendPendingRuns, LeavesOutTheRunJustSent) {
  ScratchStore store;
  FakeServer server;
  const auto paths = store_runs(3);
  EXPECT_EQ(resend(true, paths[0], server.base()),
            (std::vector<std::string>{"starting 3/2", "sent " + id_of(paths[1]) + " with key",
                                      "sent " + id_of(paths[2]) + " with key"}));
  EXPECT_TRUE(fs::exists(paths[0]));
}

// The null entry leaves the first submit to the server's normal answer, which the expected "sent"
// shows, and the second submit gets 503. That run is kept and the resend stops with "aborted",
// without trying runs 3 to 5.
TEST(ResendPendingRuns, StopsAtTheFirstNotReadyFailure) {
  ScratchStore store;
  FakeServer server(R"({"submit": [null, {"status": 503}]})");
  const auto paths = store_runs(5);
  EXPECT_EQ(resend(true, std::nullopt, server.base()),
            (std::vector<std::string>{"starting 5/5", "sent " + id_of(paths[0]) + " with key",
                                      "kept " + id_of(paths[1]), "aborted"}));
  for (int i = 1; i < 5; ++i) EXPECT_TRUE(fs::exists(paths[i])) << i;
}

TEST(ResendPendingRuns, SaysSoWhenItDiscardsARunItCannotSend) {
  ScratchStore store;
  FakeServer server;
  const auto paths = store_runs(1);
  // Without its .token the run cannot be sent. It is reported as discarded and its .json is
  // deleted.
  fs::remove(fs::path(paths[0]).replace_extension(".token"));
  EXPECT_EQ(resend(true, std::nullopt, server.base()),
            (std::vector<std::string>{"starting 1/1", "discarded " + id_of(paths[0])}));
  EXPECT_FALSE(fs::exists(paths[0]));
}

// Neither someone's copy of a run under a name of their own nor a run whose key cannot be read
// is lost: the copy is not the store's to send or delete, the run waits until its key can be read.
TEST(ResendPendingRuns, LeavesWhatTheStoreDidNotWriteAndRunsWhoseKeyCannotBeRead) {
  ScratchStore store;
  FakeServer server;
  const auto paths = store_runs(3);
  // mine.json is not named like a run, so it is not counted, which gives 3/3.
  const fs::path mine = store.store() / "mine.json";
  fs::copy_file(paths[0], mine);
  // A FIFO or a directory in place of the .token cannot be read as a key. Unlike a missing key,
  // this keeps the run instead of discarding it.
  const fs::path fifo_key = fs::path(paths[1]).replace_extension(".token");
  const fs::path folder_key = fs::path(paths[2]).replace_extension(".token");
  fs::remove(fifo_key);
  ASSERT_EQ(::mkfifo(fifo_key.c_str(), 0600), 0);
  fs::remove(folder_key);
  fs::create_directory(folder_key);

  EXPECT_EQ(resend(true, std::nullopt, server.base()),
            (std::vector<std::string>{"starting 3/3", "sent " + id_of(paths[0]) + " with key",
                                      "kept " + id_of(paths[1]), "kept " + id_of(paths[2])}));
  for (const fs::path& stays : {mine, paths[1], fifo_key, paths[2], folder_key}) {
    EXPECT_TRUE(fs::exists(stays)) << stays;
  }
  EXPECT_EQ(server.requests().size(), 2u);  // one run sent: a task and a submit
}

// A run that its own files hold back gets its line at every start, but takes none of the five
// places: the oldest runs that can be sent are sent, and nothing more is deleted than before.
TEST(ResendPendingRuns, RunsHeldBackByTheirOwnFilesTakeNoPlaceOfTheFive) {
  // ASSERT_EQ inside a lambda returning void leaves only the lambda, not the test.
  const auto fifo_key = [](const fs::path& run) {
    const fs::path key = fs::path(run).replace_extension(".token");
    fs::remove(key);
    ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
  };
  const auto no_key = [](const fs::path& run) { fs::remove(fs::path(run).replace_extension(".token")); };
  // substr(1) drops the file's opening brace so the object starts with "note" twice. In runs mode
  // the expected "kept" shows such a file is held back.
  const auto duplicate_keys = [](const fs::path& run) {
    test_support::write_text(run, R"({"note": 1, "note": 2, )" + test_support::read_text(run).substr(1));
  };
  const struct {
    const char* name;
    bool runs_mode;
    std::function<void(const fs::path&)> hold_back;
    const char* event;
    bool stays;
  } cases[] = {
      {"a key entry that is a FIFO", false, fifo_key, "kept ", true},
      {"no key at all", false, no_key, "discarded ", false},
      {"duplicate keys in runs mode", true, duplicate_keys, "kept ", true},
  };
  // The five oldest runs are held back and reported first. The two youngest are still sent, so
  // held-back runs use up none of the five places. In runs mode the sent events carry no key.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchStore store;
    // Runs mode is on before store_runs, so the runs are saved in runs mode.
    if (c.runs_mode) ::setenv("QUORVALEN_RUNS", "1", 1);
    FakeServer server;
    const auto paths = store_runs(7);
    std::vector<std::string> expected = {"starting 7/5"};
    for (int i = 0; i < 5; ++i) {
      c.hold_back(paths[i]);
      expected.push_back(c.event + id_of(paths[i]));
    }
    expected.push_back("sent " + id_of(paths[5]) + (c.runs_mode ? "" : " with key"));
    expected.push_back("sent " + id_of(paths[6]) + (c.runs_mode ? "" : " with key"));
    EXPECT_EQ(resend(true, std::nullopt, server.base()), expected);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fs::exists(paths[i]), c.stays) << i;
    // Removes each run's .json and .token from runs_dir() and from its uploaded folder, then both
    // folders. The error_code overload leaves a folder that is not empty in place without
    // throwing.
    if (c.runs_mode) {
      for (int i = 0; i < 7; ++i) {
        fs::remove(paths[i]);
        fs::remove(fs::path(paths[i]).replace_extension(".token"));
        fs::remove(runs_dir() / "uploaded" / paths[i].filename());
        fs::remove(runs_dir() / "uploaded" / fs::path(paths[i]).replace_extension(".token").filename());
      }
      std::error_code still_used;
      fs::remove(runs_dir() / "uploaded", still_used);
      fs::remove(runs_dir(), still_used);
      ::unsetenv("QUORVALEN_RUNS");
    }
  }
}

// With send false nothing is sent, and only two events appear. The bench_version 22 run is filed
// as stale and removed with its token, and the run without results is discarded. The "{" run file
// and the hour-old orphan token go silently. notes.json, the young orphan, the nameless .token and
// the valid run all stay.
TEST(ResendPendingRuns, CleansTheLocalStoreWithoutSending) {
  ScratchStore store;
  const fs::path s = store.store();
  const auto paths = store_runs(1);
  quorvalen::Run no_values = test_support::sample_run();
  no_values.results.clear();
  ASSERT_TRUE(save_run(no_values).ok());  // never sent later: it must not wait for ever
  // These ids have the length of a run id, so their files count as the store's own.
  const std::string old_id = "0123456789ABCDEFGHJKMNPQRS", broken_id = "1123456789ABCDEFGHJKMNPQRS";
  test_support::write_text(s / (old_id + ".json"), R"({"bench_version": 22, "results": [1]})");
  test_support::write_text(s / (old_id + ".token"), "T");
  test_support::write_text(s / (broken_id + ".json"), "{");
  test_support::write_text(s / "notes.json", "{");  // not named like a run: somebody's own file
  const std::string orphan_old = "2123456789ABCDEFGHJKMNPQRS.token", orphan_young = "3123456789ABCDEFGHJKMNPQRS.token";
  for (const auto& name : {orphan_old, orphan_young, std::string(".token")}) test_support::write_text(s / name, "T");
  // Only orphan_old and ".token" are aged an hour. Between the two orphan tokens, age alone
  // therefore decides which one is removed.
  const timespec an_hour_ago[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ::utimensat(AT_FDCWD, (s / orphan_old).c_str(), an_hour_ago, 0);
  ::utimensat(AT_FDCWD, (s / ".token").c_str(), an_hour_ago, 0);

  EXPECT_EQ(resend(false, std::nullopt, test_support::unused_loopback_base()),
            (std::vector<std::string>{"stale 1", "discarded " + no_values.run_id}));
  for (const auto& gone : {old_id + ".json", old_id + ".token", broken_id + ".json", orphan_old,
                           no_values.run_id + ".json", no_values.run_id + ".token"}) {
    EXPECT_FALSE(fs::exists(s / gone)) << gone;
  }
  for (const auto& stays : {std::string("notes.json"), orphan_young, std::string(".token")}) {
    EXPECT_TRUE(fs::exists(s / stays)) << stays;
  }
  EXPECT_TRUE(fs::exists(paths[0]));
  EXPECT_TRUE(fs::exists(fs::path(paths[0]).replace_extension(".token")));
}

// Stale runs are deleted normally but moved to runs/rejected in runs mode. The starting line names
// the queue or runs/ and becomes one shorter sentence when every waiting run is tried (2/2). A
// sent run gets the key line only when a key address is given.
TEST(PrintResendOutcome, WritesTheConsoleLinesOfEachEvent) {
  OUTPUT_REDIRECTED = true;
  const struct {
    bool runs_mode;
    ResendEvent event;
    const char* expected;
  } cases[] = {
      {false, ResendStaleFiled{{{"/s/A.json", "bench_version 22, dieser Bau ist 23"}}},
       "\n1 liegengebliebene(r) Lauf/Laeufe gehoeren zu einem anderen Stand und werden nicht gesendet:\n"
       "  A: bench_version 22, dieser Bau ist 23 — geloescht\n"},
      {true, ResendStaleFiled{{{"/r/rejected/A.json", "x"}}},
       "\n1 liegengebliebene(r) Lauf/Laeufe gehoeren zu einem anderen Stand und werden nicht gesendet:\n"
       "  A: x — nach runs/rejected verschoben\n"},
      {false, ResendStarting{7, 5},
       "\n7 Laeufe liegen noch in der Warteschlange; die 5 aeltesten werden nachgeladen.\n"},
      {true, ResendStarting{3, 2}, "\n3 Laeufe liegen noch in runs/; die 2 aeltesten werden nachgeladen.\n"},
      {false, ResendStarting{2, 2}, "\n2 liegengebliebene(r) Lauf/Laeufe werden nachgeladen.\n"},
      {false, ResendSent{"A", "https://s/r/A", "https://s/r/A#key=T"},
       "  A: angenommen, https://s/r/A\n  Ergebnisseite mit Loeschschluessel: https://s/r/A#key=T\n"},
      {true, ResendSent{"A", "https://s/r/A", std::nullopt}, "  A: angenommen, https://s/r/A\n"},
      {false, ResendRefused{"A", "dup", "schon da"}, "  A: abgelehnt (dup: schon da) — wird nicht erneut gesendet\n"},
      {false, ResendKept{"A", "HTTP 500 ohne Begruendung"}, "  A: bleibt liegen (HTTP 500 ohne Begruendung)\n"},
      {false, ResendDiscarded{"A", "kaputt"}, "  A: nicht sendbar, verworfen (kaputt)\n"},
      {false, ResendAborted{}, "  (abgebrochen — das Netz oder der Server ist nicht bereit)\n"},
  };
  for (const auto& c : cases) {
    // The cases have no name, so a failure is labelled with its expected text.
    EXPECT_EQ(capture_stdout([&] { print_resend_outcome(c.runs_mode, c.event); }), c.expected) << c.expected;
  }
}

}  // namespace
}  // namespace quorvalen
