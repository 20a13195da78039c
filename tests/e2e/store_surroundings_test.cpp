// The program against a store it must not trust or cannot write: linked or shared folders,
// another copy's files in progress, a full disk, files too large to be runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

#include "e2e/run_binary.h"

namespace quorvalen::e2e {
namespace {

namespace fs = std::filesystem;

const std::string RUN_ID = "0000000000000000000000000A";
const std::string TOKEN = "0000000000000000000000000B";

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A measured run as the store keeps it, with its token beside it.
void store_run(const fs::path& folder, const std::string& id) {
  write_file(folder / (id + ".json"),
             "{\n  \"schema_version\": 13,\n  \"bench_version\": 23,\n  \"run_id\": \"" + id +
                 "\",\n  \"delete_token\": \"in the .token file next to this run\",\n  \"started_at\": "
                 "\"2026-12-14T06:00:00Z\",\n  \"results\": [{\"core\": \"cpu_int_scalar_1t\", \"unit\": \"ops_s\", "
                 "\"raw\": [1.5]}]\n}\n");
  write_file(folder / (id + ".token"), TOKEN);
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class StoreSurroundings : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = scratch_folder();
    // A run that ends on a full disk must get the write error, not the signal.
    ::signal(SIGXFSZ, SIG_IGN);
    // The run's guard lives on after the run; as subreaper this test can wait for it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    ::signal(SIGXFSZ, SIG_DFL);
    remove_scratch_tree(home_);
  }

  // Runs the program and waits for the guard it leaves behind, which removes the empty store
  // folders: the store is looked at (and removed) only once nobody else changes it.
  Started finished_run(const Launch& l) {
    Started started = run_binary(l);
    EXPECT_TRUE(wait_for_leftovers(std::chrono::seconds(60)).has_value())
        << "the run's guard is still there after a minute";
    return started;
  }

  Launch launch(std::vector<std::string> args) {
    // The result server is never reachable from the tests: every send ends "not sent".
    return {.args = std::move(args),
            .env = {{"LOCALAPPDATA", home_.string()}, {"HOME", home_.string()}},
            .unset = {"QUORVALEN_RUNS", "QUORVALEN_TEST_SOFTWARE_GPU", "QUORVALEN_MODUS_ZEIGEN"}};
  }
  fs::path store() const { return home_ / "Quorvalen"; }
  void make_store() const {
    fs::create_directories(store());
    fs::permissions(store(), fs::perms::owner_all);
  }

  fs::path home_;
};

// The base-directory convention ignores a relative folder: nothing appears in the folder the
// program was started from, and the store stays where runs are found from anywhere.
TEST_F(StoreSurroundings, ARelativeBaseFolderVariableMakesNothingWhereTheProgramStarted) {
  const fs::path started_in = home_ / "started-in";
  fs::create_directories(started_in);
  const fs::path before = fs::current_path();
  fs::current_path(started_in);
  for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
    SCOPED_TRACE(name);
    Launch info = launch({"--info"});
    info.env.erase("LOCALAPPDATA");
    info.unset.push_back("LOCALAPPDATA");
    info.env[name] = "relative";
    Started run = finished_run(info);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(names_in(started_in).empty());
    EXPECT_FALSE(fs::exists(home_ / ".local/share/Quorvalen"));  // the empty store is removed as usual
  }
  fs::current_path(before);
}

TEST_F(StoreSurroundings, AStoreOrReportsFolderThatIsNotTheUsersOwnIsRefusedAndLeftAlone) {
  const fs::path elsewhere = home_ / "elsewhere";
  const struct {
    const char* name;
    std::function<void()> prepare;
    fs::path refused;
    std::string reason;
    fs::path planted;  // where files the program must not touch lie
  } cases[] = {
      {"store is a link", [&] { fs::create_directory_symlink(elsewhere, store()); }, store(),
       "ein symbolischer Link, kein eigener Ordner", elsewhere},
      {"reports is a link",
       [&] {
         make_store();
         fs::create_directory_symlink(elsewhere, store() / "reports");
       },
       store() / "reports", "ein symbolischer Link, kein eigener Ordner", elsewhere},
      {"store writable by others",
       [&] {
         make_store();
         fs::permissions(store(), fs::perms::others_write, fs::perm_options::add);
       },
       store(), "auch fuer andere beschreibbar", store()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    remove_scratch_tree(store());
    fs::remove_all(elsewhere);
    fs::create_directories(elsewhere);
    c.prepare();
    store_run(c.planted, RUN_ID);
    write_file(c.planted / (RUN_ID + ".json.part"), "someone else's file");
    fs::last_write_time(c.planted / (RUN_ID + ".json.part"), fs::file_time_type::clock::now() - std::chrono::hours(1));

    Started run = finished_run(launch({"--only", "gpu"}));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "\nFehler: In ~/Quorvalen laesst sich nicht schreiben: " + c.refused.string() + ": " + c.reason + "\n");
    Started retry = finished_run(launch({"--retry"}));
    if (c.refused == store()) {
      EXPECT_EQ(retry.exit_code, 1);
      EXPECT_EQ(retry.err, "\nFehler: ~/Quorvalen nicht lesbar: " + c.refused.string() + ": " + c.reason + "\n");
    }
    EXPECT_EQ(names_in(c.planted),
              (std::vector<std::string>{RUN_ID + ".json", RUN_ID + ".json.part", RUN_ID + ".token"}));
  }
}

TEST_F(StoreSurroundings, AStartLeavesThePartFilesOfAnotherRunningCopy) {
  make_store();
  const std::string writing = "0000000000000000000000000C.json.part";
  const std::string abandoned = "0000000000000000000000000D.json.part";
  write_file(store() / writing, "being written right now");
  write_file(store() / abandoned, "left by a run killed an hour ago");
  fs::last_write_time(store() / abandoned, fs::file_time_type::clock::now() - std::chrono::hours(1));

  Started run = finished_run(launch({"--only", "gpu"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(fs::exists(store() / writing));
  EXPECT_FALSE(fs::exists(store() / abandoned));
}

TEST_F(StoreSurroundings, ARunThatDoesNotFitOnTheDiskLeavesNothingAndSaysSo) {
  Launch full = launch({"--only", "gpu"});
  // Files may not grow past 1 KiB: the write probe and the token fit, the run file does not.
  full.wrapper = {"prlimit", "--fsize=1024", "--"};
  full.out = Handle::Pipe;
  full.err = Handle::Pipe;
  Started run = finished_run(full);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("\nFehler: konnte den Lauf nicht schreiben: " + store().string() + "/"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(".json.part: File too large\nDer Lauf ist nicht aufgehoben und nicht gesendet.\n"),
            std::string::npos)
      << run.out;
  for (const std::string& name : fs::exists(store()) ? names_in(store()) : std::vector<std::string>{}) {
    EXPECT_TRUE(name == "reports") << name;
  }
}

TEST_F(StoreSurroundings, AFileTooLargeToBeARunIsNeitherReadNorInTheWay) {
  make_store();
  store_run(store(), RUN_ID);
  const fs::path huge = store() / "0000000000000000000000000Z.json";
  write_file(huge, "");
  fs::resize_file(huge, std::uintmax_t{3} << 30);  // sparse: takes no disk space
  // Reading it whole would need more memory than the program may take here. The sanitizers
  // reserve far more address space than that for themselves, so their builds run uncapped.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::vector<std::string> little_memory;
#else
  const std::vector<std::string> little_memory = {"prlimit", "--as=1073741824", "--"};
#endif

  Launch retry = launch({"--retry"});
  retry.wrapper = little_memory;
  Started retried = finished_run(retry);
  EXPECT_EQ(retried.exit_code, 0) << retried.err;
  EXPECT_EQ(retried.out.rfind("1 Lauf/Laeufe liegen in ~/Quorvalen:\n  " + RUN_ID + ".json\n", 0), 0u) << retried.out;
  EXPECT_NE(retried.out.find("  " + RUN_ID + ": bleibt liegen ("), std::string::npos) << retried.out;

  write_file(huge, "");
  fs::resize_file(huge, std::uintmax_t{3} << 30);
  Launch removal = launch({"--delete", huge.string()});
  removal.wrapper = little_memory;
  Started removed = finished_run(removal);
  EXPECT_EQ(removed.exit_code, 1);
  EXPECT_EQ(removed.err, "\nFehler: " + huge.string() + " ist nicht lesbar: " + huge.string() + ": File too large\n");
}

// --retry with the server out of reach: a copy under a name of the user's own is neither sent
// nor deleted, a run whose key file is a FIFO waits with the reason, and an entry whose read
// would wait (the kernel log, where this user may open it) does not hold the command up.
TEST_F(StoreSurroundings, RetryLeavesWhatTheStoreDidNotWriteOrCannotRead) {
  make_store();
  const std::string fifo_key_id = "0000000000000000000000000C";
  store_run(store(), fifo_key_id);
  fs::copy_file(store() / (fifo_key_id + ".json"), store() / "mine.json");
  const fs::path key = store() / (fifo_key_id + ".token");
  fs::remove(key);
  ASSERT_EQ(::mkfifo(key.c_str(), 0600), 0);
  fs::create_symlink("/proc/kmsg", store() / "0000000000000000000000000D.json");

  Launch retry = launch({"--retry"});
  retry.wrapper = {"timeout", "60"};
  Started retried = finished_run(retry);
  EXPECT_EQ(retried.exit_code, 0) << retried.err;
  EXPECT_EQ(retried.out, "1 Lauf/Laeufe liegen in ~/Quorvalen:\n  " + fifo_key_id +
                             ".json\n\n1 liegengebliebene(r) Lauf/Laeufe werden nachgeladen.\n  " + fifo_key_id +
                             ": bleibt liegen (Loeschschluessel nicht lesbar: " + key.string() +
                             ": keine gewoehnliche Datei)\n");
  EXPECT_EQ(names_in(store()),
            (std::vector<std::string>{"0000000000000000000000000C.json", "0000000000000000000000000C.token",
                                      "0000000000000000000000000D.json", "mine.json"}));
}

TEST_F(StoreSurroundings, ARunWithoutMeasuredValuesDoesNotWaitForEver) {
  Started run = finished_run(launch({"--only", "gpu"}));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  if (run.out.find("keine Grafikkarte") == std::string::npos) GTEST_SKIP() << "this machine has a card to measure";
  EXPECT_NE(run.out.find("\nDer Lauf hat keine Messwerte und wird nicht nachgeladen.\n  "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(": nicht sendbar, verworfen (keine Messwerte)\n"), std::string::npos) << run.out;
  // Only the fault report of the partial run may wait.
  for (const std::string& name : fs::exists(store()) ? names_in(store()) : std::vector<std::string>{}) {
    EXPECT_EQ(name, "reports");
  }
}

}  // namespace
}  // namespace quorvalen::e2e
