/*
 * Tests file_send_outcome, which decides what becomes of a saved run file and its .token side file
 * after a send. In the local store, runs go only when sent, refused or at fault, and only if their
 * file is named like a run. In runs mode, set through QUORVALEN_RUNS, sent runs move to "uploaded"
 * with their token, and refused runs move to "rejected" with a reason file and no token.
 * response_reason is tested last.
 */
#include "upload/send_filing.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "store/run_saving.h"
#include "store/scratch_store.h"
#include "store/store_folders.h"
#include "upload/fake_server.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;

// Default client info plus the given kind, so cases differ only in the kind.
SendOutcome outcome_of(decltype(SendOutcome::kind) kind) { return SendOutcome{{}, std::move(kind)}; }

// A move is named by its destination folder's name, and anything not matched counts as "kept".
std::string describe(const FilingResult& result) {
  auto detail = [](const FilingDetail& d) -> std::string {
    if (std::holds_alternative<FilingRemoved>(d)) return "removed";
    if (const auto* moved = std::get_if<FilingMovedTo>(&d))
      return "moved to " + moved->path.parent_path().filename().string();
    return "error";
  };
  if (const auto* sent = std::get_if<SentFiled>(&result)) return "sent " + detail(sent->detail);
  if (const auto* refused = std::get_if<RefusedFiled>(&result)) return "refused " + detail(refused->detail);
  if (const auto* removed = std::get_if<FailedRemoved>(&result))
    return removed->error ? "failed error" : "failed removed";
  return "kept";
}

TEST(FileSendOutcome, LocalStoreLetsRunsGoOnlyWhenTakenRefusedOrBroken) {
  const struct {
    const char* name;
    decltype(SendOutcome::kind) kind;
    const char* expected;
    bool files_stay;
  } cases[] = {
      {"sent", SendSent{"R", "u", false}, "sent removed", false},
      {"refused", SendRefused{"e", "r"}, "refused removed", false},
      {"file at fault", SendFailed{"t", false, true}, "failed removed", false},
      {"not ready", SendFailed{"t", true, false}, "kept", true},
      {"other failure", SendFailed{"t", false, false}, "kept", true},
      {"new task", SendNewTask{"r"}, "kept", true},
  };
  // Each case saves a fresh run in its own scratch store, so one case's deletions cannot affect
  // the next.
  for (const auto& c : cases) {
    test_support::ScratchStore store;
    auto saved = save_run(test_support::sample_run());
    ASSERT_TRUE(saved.ok());
    // The side file shares the run file's name with the extension .token and must go or stay
    // together with the run.
    const fs::path token = fs::path(*saved).replace_extension(".token");
    EXPECT_EQ(describe(file_send_outcome(*saved, outcome_of(c.kind))), c.expected) << c.name;
    EXPECT_EQ(fs::exists(*saved), c.files_stay) << c.name;
    EXPECT_EQ(fs::exists(token), c.files_stay) << c.name;
  }
  test_support::ScratchStore store;
  // A run-named file that does not exist is still reported as sent and removed, so an already
  // missing file is not an error.
  EXPECT_EQ(describe(file_send_outcome(store.store() / "0123456789ABCDEFGHJKMNPQRS.json",
                                       outcome_of(SendSent{"R", "u", false}))),
            "sent removed");
}

// The local store deletes only the runs it wrote: a run someone put there under a name of their
// own stays, whatever the send's outcome.
TEST(FileSendOutcome, LocalStoreLeavesAFileNotNamedLikeARun) {
  const struct {
    decltype(SendOutcome::kind) kind;
    const char* expected;
  } cases[] = {
      {SendSent{"R", "u", false}, "sent error"},
      {SendRefused{"e", "r"}, "refused error"},
      {SendFailed{"t", false, true}, "failed error"},
  };
  for (const auto& c : cases) {
    test_support::ScratchStore store;
    auto saved = save_run(test_support::sample_run());
    ASSERT_TRUE(saved.ok());
    // Renaming drops the run-style name. For every outcome that would otherwise delete the file,
    // the detail becomes an error and the file stays.
    const fs::path mine = store.store() / "mine.json";
    fs::rename(*saved, mine);
    EXPECT_EQ(describe(file_send_outcome(mine, outcome_of(c.kind))), c.expected);
    EXPECT_TRUE(fs::exists(mine)) << c.expected;
  }
}

// Runs mode keeps its folder beside the test program; each case cleans up its own run.
class RunsMode : public ::testing::Test {
 protected:
  // Every test of this fixture runs with QUORVALEN_RUNS=1, and TearDown unsets it so later tests
  // use the local store again.
  void SetUp() override { ::setenv("QUORVALEN_RUNS", "1", 1); }
  void TearDown() override {
    for (const char* sub : {"", "uploaded", "rejected"}) {
      // Removes each name this run could leave in the folder and both subfolders; fs::remove
      // returns false for a missing file instead of throwing.
      for (const char* ext : {".json", ".token", ".reason.txt"}) fs::remove(runs_dir() / sub / (run.run_id + ext));
    }
    std::error_code still_used;  // other tests may be using the folders right now
    // The error_code form keeps a folder that is not empty from throwing; such a folder is simply
    // left.
    for (const char* sub : {"uploaded", "rejected"}) fs::remove(runs_dir() / sub, still_used);
    fs::remove(runs_dir(), still_used);
    ::unsetenv("QUORVALEN_RUNS");
  }
  // The run's run_id names every file the tests and TearDown look for.
  quorvalen::Run run = test_support::sample_run();
};

TEST_F(RunsMode, SentRunsMoveToUploadedWithTheirToken) {
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(describe(file_send_outcome(*saved, outcome_of(SendSent{"R", "u", false}))), "sent moved to uploaded");
  EXPECT_TRUE(fs::exists(runs_dir() / "uploaded" / (run.run_id + ".json")));
  // The token file in "uploaded" holds exactly the delete token, with nothing after it.
  EXPECT_EQ(test_support::read_text(runs_dir() / "uploaded" / (run.run_id + ".token")), run.delete_token);
  EXPECT_FALSE(fs::exists(*saved));
}

TEST_F(RunsMode, RefusedRunsMoveToRejectedWithTheReasonAndWithoutToken) {
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok());
  EXPECT_EQ(describe(file_send_outcome(*saved, outcome_of(SendRefused{"version", "zu alt"}))),
            "refused moved to rejected");
  EXPECT_TRUE(fs::exists(runs_dir() / "rejected" / (run.run_id + ".json")));
  // The reason file starts with the error and reason from SendRefused joined by ": ", followed by
  // fixed text.
  EXPECT_EQ(test_support::read_text(runs_dir() / "rejected" / (run.run_id + ".reason.txt")),
            "version: zu alt\n\n"
            "Dieser Lauf wurde vom Endpunkt abgelehnt und wird nicht erneut gesendet.\n"
            "Die Datei daneben ist das, was gesendet wurde — bis auf den Loeschschluessel,\n"
            "der beim Senden aus der Nebendatei eingesetzt wird.\n");
  // The token is removed from the runs folder and is not copied into "rejected".
  EXPECT_FALSE(fs::exists(runs_dir() / (run.run_id + ".token")));
  EXPECT_FALSE(fs::exists(runs_dir() / "rejected" / (run.run_id + ".token")));
}

TEST_F(RunsMode, KeepsRunsWhoseFileIsAtFault) {
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok());
  // Unlike the local store, runs mode keeps a run whose file is at fault in place and reports
  // "kept".
  EXPECT_EQ(describe(file_send_outcome(*saved, outcome_of(SendFailed{"t", false, true}))), "kept");
  EXPECT_TRUE(fs::exists(*saved));
}

TEST(ResponseReason, TakesTheReasonStringElseTheStartOfTheBody) {
  const std::string page = "<html>" + std::string(200, 'x') + "</html>";
  const std::string umlauts(130, 'x');
  const struct {
    std::string body;
    std::string expected;
  } cases[] = {
      {R"({"reason": "passt nicht"})", "passt nicht"},
      {R"({"reason": ""})", ""},
      {R"({"reason": 5, "x": 1})", R"({"reason": 5, "x": 1})"},
      {page, page.substr(0, 120)},
      {"\xC3\xA4" + umlauts, "\xC3\xA4" + umlauts.substr(0, 119)},  // characters, not bytes
  };
  // A string reason is taken as it is, even when empty. Otherwise the body is used, cut to 120
  // characters: the 213-character page is cut, and the umlaut row shows that a two-byte character
  // counts once.
  for (const auto& c : cases) EXPECT_EQ(response_reason(c.body), c.expected) << c.body;
}

}  // namespace
}  // namespace quorvalen
