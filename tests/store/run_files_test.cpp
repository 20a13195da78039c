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

const std::string TOKEN = "0123456789ABCDEFGHJKMNPQRS";

TEST(SaveRun, WritesTheTokenBesideARunFileThatHoldsOnlyThePlaceholder) {
  ScratchStore store;
  const quorvalen::Run run = test_support::sample_run();
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok()) << saved.fehler();
  EXPECT_EQ(*saved, store.store() / (run.run_id + ".json"));
  EXPECT_EQ(test_support::read_text(store.store() / (run.run_id + ".token")), run.delete_token);
  const std::string text = test_support::read_text(*saved);
  EXPECT_NE(text.find("\"delete_token\": \"in the .token file next to this run\""), std::string::npos);
  EXPECT_EQ(text.find(run.delete_token), std::string::npos);
  EXPECT_EQ(text, run_to_json_text(run));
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
  for (const auto& c : cases) {
    ScratchStore store;
    const fs::path run_file = store.root() / "X.json";
    test_support::write_text(run_file, c.run);
    if (c.side) test_support::write_text(store.root() / "X.token", *c.side);
    auto token = read_delete_token(run_file);
    ASSERT_TRUE(token.ok()) << c.name << ": " << token.fehler();
    EXPECT_EQ(*token, c.expected) << c.name;
  }
  ScratchStore store;
  test_support::write_text(store.root() / "Y.token", "\xff\xfe");
  EXPECT_FALSE(read_delete_token(store.root() / "Y.json").ok());
  fs::create_directory(store.root() / "Z.token");  // not a file: the run file decides
  test_support::write_text(store.root() / "Z.json", "{\"delete_token\": \"" + TOKEN + "\"}");
  EXPECT_EQ(read_delete_token(store.root() / "Z.json").wert(), TOKEN);
}

TEST(DeleteRunFiles, RemovesBothAndToleratesWhatIsAlreadyGone) {
  ScratchStore store;
  test_support::write_text(store.root() / "A.json", "{}");
  test_support::write_text(store.root() / "A.token", TOKEN);
  test_support::write_text(store.root() / "B.json", "{}");
  EXPECT_TRUE(delete_run_files(store.root() / "A.json").ok());
  EXPECT_TRUE(delete_run_files(store.root() / "B.json").ok());
  EXPECT_TRUE(delete_run_files(store.root() / "C.json").ok());
  EXPECT_TRUE(fs::is_empty(store.root()));
}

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
  auto nameless = move_into_folder(store.root() / "", store.root() / "uploaded");
  ASSERT_FALSE(nameless.ok());
  EXPECT_EQ(nameless.fehler(), "Pfad ohne Dateinamen");
}

}  // namespace
}  // namespace quorvalen
