/*
 * Tests the file layer for saved runs. save_run writes a run's JSON into the store and keeps its
 * delete token in a side file that token_path names. read_delete_token reads that file back and
 * falls back to the run file's own field. delete_run_files removes both files, and
 * move_into_folder relocates a run file. Each test gets its own ScratchStore, so every path lands
 * in a private temporary folder.
 */
#include "store/run_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/run_saving.h"
#include "store/scratch_store.h"
#include "store/store_folders.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using test_support::ScratchStore;

// Twenty-six characters, the same length as a run id. A side file or inline value without this
// form, such as "abc", is passed over.
const std::string TOKEN = "0123456789ABCDEFGHJKMNPQRS";

TEST(SaveRun, WritesTheTokenBesideARunFileThatHoldsOnlyThePlaceholder) {
  ScratchStore store;
  const quorvalen::Run run = test_support::sample_run();
  // save_run returns the path it wrote, which must be <store>/<run_id>.json.
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok()) << saved.fehler();
  EXPECT_EQ(*saved, store.store() / (run.run_id + ".json"));
  EXPECT_EQ(test_support::read_text(store.store() / (run.run_id + ".token")), run.delete_token);
  const std::string text = test_support::read_text(*saved);
  // The saved JSON holds a fixed placeholder text in delete_token, and the token's characters
  // appear nowhere in the file.
  EXPECT_NE(text.find("\"delete_token\": \"in the .token file next to this run\""), std::string::npos);
  EXPECT_EQ(text.find(run.delete_token), std::string::npos);
  // The file text equals run_to_json_text(run) exactly, so that function must also write the
  // placeholder rather than the token.
  EXPECT_EQ(text, run_to_json_text(run));
  // Every entry left in the store is checked. None may be a .part leftover from writing, and each
  // must be readable and writable by its owner alone (mode 0600).
  for (const auto& entry : fs::directory_iterator(store.store())) {
    EXPECT_NE(entry.path().extension(), ".part");
    struct stat info {};
    ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << entry.path();
  }
}

TEST(TokenPath, IsTheStemWithTokenInTheSameFolder) {
  EXPECT_EQ(token_path("/s/X.json"), fs::path("/s/X.token"));
  EXPECT_EQ(token_path("/s/X.json.bak"), fs::path("/s/X.json.token"));
  EXPECT_EQ(token_path("/s/.json"), fs::path("/s/.json.token"));
  EXPECT_EQ(token_path("/s/plain"), fs::path("/s/plain.token"));
  EXPECT_EQ(token_path("/s/"), std::nullopt);
}

// A non-blank, well-formed side file wins, with its line end trimmed. A blank or ill-formed side
// file falls back to the run file's field. A placeholder, an ill-formed inline value or a run file
// that is not JSON give no token, yet the call still succeeds.
TEST(ReadDeleteToken, TakesTheSideFileThenAnInlineTokenThenNothing) {
  const std::string placeholder_run = "{\"delete_token\": \"in the .token file next to this run\"}";
  const std::string inline_run = "{\"delete_token\": \"" + TOKEN + "\"}";
  const struct {
    const char* name;
    std::optional<std::string> side;  // nothing: no side file
    std::string run;
    std::optional<std::string> expected;
  } cases[] = {
      {"side file with line end", TOKEN + "\r\n", placeholder_run, TOKEN},
      {"blank side file, inline token", "  \n", inline_run, TOKEN},
      {"blank side file, placeholder", " ", placeholder_run, std::nullopt},
      {"no side file, inline token", std::nullopt, inline_run, TOKEN},
      {"side file that is no id", "abc", inline_run, TOKEN},
      {"inline token that is no id", std::nullopt, "{\"delete_token\": \"x\\\"y\"}", std::nullopt},
      {"run file not JSON", std::nullopt, "{", std::nullopt},
  };
  // A fresh ScratchStore per case keeps one case's side file from affecting the next.
  for (const auto& c : cases) {
    ScratchStore store;
    const fs::path run_file = store.root() / "X.json";
    test_support::write_text(run_file, c.run);
    if (c.side) test_support::write_text(store.root() / "X.token", *c.side);
    auto token = read_delete_token(run_file);
    ASSERT_TRUE(token.ok()) << c.name << ": " << token.fehler();
    EXPECT_EQ(*token, c.expected) << c.name;
  }
}

// A side entry that is there but gives no text is a key that cannot be read, not a missing one:
// the run file's own token still serves, and without one the read fails.
TEST(ReadDeleteToken, ASideEntryThatCannotBeReadFailsUnlessTheRunCarriesTheToken) {
  // Each entry makes the side path exist as something that yields no text. Each is paired with the
  // reason read_delete_token must report after the side path and a colon.
  const struct {
    const char* name;
    void (*make)(const fs::path& side);
    const char* reason;
  } entries[] = {
      {"not UTF-8", [](const fs::path& side) { test_support::write_text(side, "\xff\xfe"); }, "kein gueltiges UTF-8"},
      {"FIFO", [](const fs::path& side) { ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0); }, "keine gewoehnliche Datei"},
      {"folder", [](const fs::path& side) { fs::create_directory(side); }, "keine gewoehnliche Datei"},
      {"link to a device", [](const fs::path& side) { fs::create_symlink("/dev/zero", side); },
       "keine gewoehnliche Datei"},
      {"link to nothing", [](const fs::path& side) { fs::create_symlink(side.parent_path() / "weg", side); },
       "No such file or directory"},
  };
  for (const auto& entry : entries) {
    ScratchStore store;
    const fs::path run_file = store.root() / "Y.json", side = store.root() / "Y.token";
    entry.make(side);
    test_support::write_text(run_file, "{\"delete_token\": \"in the .token file next to this run\"}");
    auto token = read_delete_token(run_file);
    // While the run file holds only the placeholder, an unreadable side entry is an error, not an
    // absent token.
    ASSERT_FALSE(token.ok()) << entry.name;
    EXPECT_EQ(token.fehler(), side.string() + ": " + entry.reason) << entry.name;
    // An unreadable side entry does not count as a damaged token file for token_file_damaged.
    EXPECT_FALSE(token_file_damaged(run_file)) << entry.name;
    test_support::write_text(run_file, "{\"delete_token\": \"" + TOKEN + "\"}");
    EXPECT_EQ(read_delete_token(run_file).wert(), TOKEN) << entry.name;
  }
}

// Run a has both files, run b only its JSON and run c neither. All three deletions succeed, so a
// file that is already gone is not an error, and the folder ends empty.
TEST(DeleteRunFiles, RemovesBothAndToleratesWhatIsAlreadyGone) {
  ScratchStore store;
  const std::string a = "A000000000000000000000000A", b = "B000000000000000000000000B";
  test_support::write_text(store.root() / (a + ".json"), "{}");
  test_support::write_text(store.root() / (a + ".token"), TOKEN);
  test_support::write_text(store.root() / (b + ".json"), "{}");
  EXPECT_TRUE(delete_run_files(store.root() / (a + ".json")).ok());
  EXPECT_TRUE(delete_run_files(store.root() / (b + ".json")).ok());
  EXPECT_TRUE(delete_run_files(store.root() / "C000000000000000000000000C.json").ok());
  EXPECT_TRUE(fs::is_empty(store.root()));
}

// Each name fails the run-id check: a plain word, a name one character shorter than a run id, and
// a run id in lower case. The error names the path, and both the .json and its .token stay on
// disk.
TEST(DeleteRunFiles, LeavesAFileNotNamedLikeARun) {
  ScratchStore store;
  for (const char* name : {"mine", "0123456789ABCDEFGHJKMNPQR", "0123456789abcdefghjkmnpqrs"}) {
    const fs::path run_file = store.root() / (std::string(name) + ".json");
    test_support::write_text(run_file, "{}");
    test_support::write_text(fs::path(run_file).replace_extension(".token"), TOKEN);
    Status deleted = delete_run_files(run_file);
    ASSERT_FALSE(deleted.ok()) << name;
    EXPECT_EQ(deleted.fehler(),
              run_file.string() + " ist kein Lauf der Ablage (der Name ist keine Laufkennung) und bleibt liegen");
    EXPECT_TRUE(fs::exists(run_file)) << name;
    EXPECT_TRUE(fs::exists(fs::path(run_file).replace_extension(".token"))) << name;
  }
}

// The first move creates the missing destination folder and returns the new path. The second move
// overwrites the file of the same name there, as the text newer shows.
TEST(MoveIntoFolder, CreatesTheFolderAndReplacesAFileOfTheSameName) {
  ScratchStore store;
  test_support::write_text(store.root() / "X.json", "new");
  fs::create_directories(store.root() / "second");
  auto moved = move_into_folder(store.root() / "X.json", store.root() / "uploaded");
  ASSERT_TRUE(moved.ok()) << moved.fehler();
  EXPECT_EQ(*moved, store.root() / "uploaded" / "X.json");
  test_support::write_text(store.root() / "X.json", "newer");
  ASSERT_TRUE(move_into_folder(store.root() / "X.json", store.root() / "uploaded").ok());
  EXPECT_EQ(test_support::read_text(store.root() / "uploaded" / "X.json"), "newer");
  // store.root() / "" ends in a separator, so there is no file name and the move is refused.
  auto nameless = move_into_folder(store.root() / "", store.root() / "uploaded");
  ASSERT_FALSE(nameless.ok());
  EXPECT_EQ(nameless.fehler(), "Pfad ohne Dateinamen");
}

}  // namespace
}  // namespace quorvalen
