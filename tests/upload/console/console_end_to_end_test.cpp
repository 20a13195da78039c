/*
 * Runs the upload console driver as a child process against a scratch run store and a fake server.
 * Each test checks the exit code, the German messages on standard output or error, and which run
 * files stay in the store. The cases are a run saved while offline and sent with the next run,
 * runs the server refuses, a retry whose sent run cannot be removed from a read-only store, and
 * deleting a run with its token.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "store/run_saving.h"
#include "store/run_scan.h"
#include "upload/fake_server.h"

// The child is started with this process's environment.
extern char** environ;

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using test_support::FakeServer;
using test_support::ScratchStore;

// exit_code stays -1 when the spawn fails or the child does not exit normally.
struct Finished {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the driver with standard output and error in files, as a user redirecting them;
// wrapper: a program (looked up in PATH) that starts it.
Finished drive(const ScratchStore& store, const std::vector<std::string>& args,
               const std::vector<std::string>& wrapper = {}) {
  // The wrapper's words come first, so with a wrapper argv[0] names it, posix_spawnp looks it up
  // in PATH, and the driver path follows as its argument.
  std::vector<std::string> all = wrapper;
  all.push_back(UPLOAD_CONSOLE_DRIVER);
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so those strings must outlive the spawn.
  for (auto& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const fs::path out = store.root() / "out.txt", err = store.root() / "err.txt";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // Descriptors 1 and 2 are reopened onto truncated files, so each run starts from empty output.
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  Finished finished;
  if (::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&files);
  finished.out = test_support::read_text(out);
  finished.err = test_support::read_text(err);
  return finished;
}

// Counts the runs that a scan of the store lists as pending.
std::size_t waiting(const ScratchStore& store) { return scan_run_folder(store.store()).wert().pending.size(); }

TEST(ConsoleEndToEnd, AnUnsentRunWaitsAndGoesWithTheNextRun) {
  ScratchStore store;
  // An unused loopback address makes the send fail after the run is saved, yet the driver exits
  // with 0.
  const Finished offline = drive(store, {test_support::unused_loopback_base(), "run", "2026-12-14T06:00:00Z"});
  EXPECT_EQ(offline.exit_code, 0);
  EXPECT_EQ(offline.out,
            "\nLauf wird gesendet ...\n\nNicht gesendet: curl_easy_perform fehlgeschlagen (curl-Fehler 7)\n"
            "Der Lauf wartet in " +
                store.store().string() + " und geht beim naechsten Start.\n");
  ASSERT_EQ(waiting(store), 1u);
  const fs::path first = scan_run_folder(store.store()).wert().pending[0];
  // The waiting run keeps a .token file beside it under the same stem.
  EXPECT_TRUE(fs::exists(fs::path(first).replace_extension(".token")));

  FakeServer server;
  const Finished online = drive(store, {server.base(), "run", "2026-12-14T07:00:00Z"});
  EXPECT_EQ(online.exit_code, 0);
  EXPECT_NE(online.out.find("\nErgebnis: " + server.base() + "/r/"), std::string::npos) << online.out;
  EXPECT_NE(online.out.find("Ergebnisseite mit Loeschschluessel: " + server.base() + "/r/"), std::string::npos);
  // The second run also uploads the waiting one and reports it by its file stem, which is also the
  // run id in its result page.
  EXPECT_NE(online.out.find("\n1 liegengebliebene(r) Lauf/Laeufe werden nachgeladen.\n  " + first.stem().string() +
                            ": angenommen, " + server.base() + "/r/" + first.stem().string() + "\n"),
            std::string::npos)
      << online.out;
  EXPECT_EQ(waiting(store), 0u);
  // Both runs are sent and their token files are gone too, so the store folder is empty.
  EXPECT_TRUE(fs::is_empty(store.store()));
}

TEST(ConsoleEndToEnd, ARefusedRunLeavesTheLocalStoreWithItsReason) {
  ScratchStore store;
  // The fake server answers the submit with 422, a reason and a newer client version; the driver
  // prints both and keeps nothing.
  FakeServer server(R"({"submit": [{"status": 422, "body": {"error": "values", "reason": "Werte unplausibel",
                                                            "client": {"latest": "1.3.0"}}}]})");
  const Finished refused = drive(store, {server.base(), "run", "2026-12-14T06:00:00Z"});
  EXPECT_EQ(refused.exit_code, 0);
  EXPECT_EQ(refused.out,
            "\nLauf wird gesendet ...\n\nDer Server hat den Lauf abgelehnt: Werte unplausibel (values).\n"
            "Es gibt eine neuere Fassung: 1.3.0\n");
  EXPECT_TRUE(fs::is_empty(store.store()));
}

TEST(ConsoleEndToEnd, RetrySendsWhatWaitsAndARefusedRunLeavesTheStore) {
  ScratchStore store;
  ASSERT_TRUE(save_run(test_support::sample_run("2026-12-14T05:00:00Z")).ok());
  // A 409 duplicate on retry also removes the waiting run from the store.
  FakeServer server(R"({"submit": [{"status": 409, "body": {"error": "duplicate", "reason": "schon gesendet"}}]})");
  const Finished retry = drive(store, {server.base(), "retry"});
  EXPECT_EQ(retry.exit_code, 0);
  EXPECT_NE(retry.out.find(": abgelehnt (duplicate: schon gesendet) — wird nicht erneut gesendet\n"), std::string::npos)
      << retry.out;
  EXPECT_TRUE(fs::is_empty(store.store()));
}

// The store folder as the driver sees it: read-only. Root writes anywhere, so for root it is a
// read-only bind mount in a mount namespace of the driver's own; for others the write bit goes.
// Nothing when neither can be had here.
std::optional<std::vector<std::string>> read_only_store(const ScratchStore& store) {
  if (::geteuid() != 0) {
    fs::permissions(store.store(), fs::perms::owner_write, fs::perm_options::remove);
    return std::vector<std::string>{};
  }
  // Probes whether a mount namespace can be created at all; if not, the caller skips the test.
  if (std::system("unshare -m true 2>/dev/null") != 0) return std::nullopt;
  // sh gets the store path as $0 and the driver's command line as $@; it bind-mounts the folder
  // onto itself, remounts it read-only and then execs the driver inside the private namespace.
  return std::vector<std::string>{"unshare",
                                  "-m",
                                  "--propagation",
                                  "private",
                                  "sh",
                                  "-c",
                                  "mount --bind \"$0\" \"$0\" && mount -o remount,bind,ro \"$0\" && exec \"$@\"",
                                  store.store().string()};
}

TEST(ConsoleEndToEnd, ARetryThatCannotRemoveTheSentRunSaysItGoesAgain) {
  ScratchStore store;
  const quorvalen::Run run = test_support::sample_run();
  const fs::path saved = save_run(run).wert();
  FakeServer server;
  const auto wrapper = read_only_store(store);
  if (!wrapper) GTEST_SKIP() << "no way to make a folder read-only for root here";
  const Finished retry = drive(store, {server.base(), "retry"}, *wrapper);
  // Write permission is given back right after the run, before any expectation can end the test.
  fs::permissions(store.store(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(retry.exit_code, 0) << retry.err;
  const std::string page = server.base() + "/r/" + run.run_id;
  const std::string token_file = (store.store() / (run.run_id + ".token")).string();
  // The run is accepted, but the report names the token file that could not be removed, and the
  // saved run stays in place.
  EXPECT_NE(retry.out.find("  " + run.run_id + ": angenommen, " + page +
                           "\n  Hinweis: der gesendete Lauf liess sich nicht aus der Warteschlange loeschen (" +
                           token_file + ": "),
            std::string::npos)
      << retry.out;
  EXPECT_TRUE(fs::exists(saved));
}

TEST(ConsoleEndToEnd, DeleteUsesTheTokenAndExitsWithOneOnRefusal) {
  ScratchStore store;
  const quorvalen::Run run = test_support::sample_run();
  const fs::path saved = save_run(run).wert();
  // This server holds a key for the run id under which the delete is refused: exit code 1, the
  // message on standard error, and the file kept.
  FakeServer wrong_key(R"({"runs": {")" + run.run_id + R"(": "0000000000000000000000000Z"}})");
  const Finished refused = drive(store, {wrong_key.base(), "delete", saved.string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "\nFehler: Der Loeschschluessel passt nicht zu " + run.run_id + " (token does not fit).\n");
  EXPECT_TRUE(fs::exists(saved));

  // With the run's own delete token the delete succeeds, and the waiting local file is removed
  // too.
  FakeServer right_key(R"({"runs": {")" + run.run_id + R"(": ")" + run.delete_token + R"("}})");
  const Finished deleted = drive(store, {right_key.base(), "delete", saved.string()});
  EXPECT_EQ(deleted.exit_code, 0);
  EXPECT_EQ(deleted.out, "Lauf " + run.run_id +
                             " geloescht. Die Verteilungen werden beim naechsten Durchlauf neu gerechnet.\n"
                             "Der Lauf wartete noch ungesendet; er ist aus der Warteschlange geloescht.\n");
  EXPECT_FALSE(fs::exists(saved));
}

}  // namespace
}  // namespace quorvalen
