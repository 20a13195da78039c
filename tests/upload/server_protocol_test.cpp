/*
 * Tests upload_run_file end to end against the fake server. It fetches a task from /api/challenge,
 * solves it, puts the delete token into the stored text and posts the result to /api/submit. Along
 * the way it reports phase numbers through a callback and ends in a SendOutcome. The tables check
 * how each submit answer, each faulty task answer and each shape of run file is classified, and
 * what body and proof reach the server.
 */
#include "upload/server_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/run_files.h"
#include "store/run_saving.h"
#include "store/scratch_store.h"
#include "upload/fake_server.h"

namespace quorvalen {
namespace {

namespace fs = std::filesystem;
using test_support::FakeServer;
using test_support::ScratchStore;

// Pairs the outcome with every phase the callback reported, in order.
struct Upload {
  SendOutcome outcome;
  std::vector<UploadPhase> phases;
};

// The lambda adds phases to result while the call runs; the outcome is stored only once it
// returns.
Upload upload(const fs::path& run_file, const std::string& base) {
  Upload result;
  result.outcome = upload_run_file(
      run_file, [&](UploadPhase phase) { result.phases.push_back(phase); }, base);
  return result;
}

// Requests to /api/submit, in the order the server logged them.
std::vector<JsonValue> submits(const FakeServer& server) {
  std::vector<JsonValue> found;
  for (auto& request : server.requests()) {
    if (request.find("path")->as_string() == "/api/submit") found.push_back(request);
  }
  return found;
}

// Describes an outcome in one line, so tables can state the whole expectation.
std::string describe(const SendOutcome& outcome) {
  if (const auto* sent = std::get_if<SendSent>(&outcome.kind)) {
    return std::string("sent") + (sent->already_on_server ? " again" : "");
  }
  if (const auto* refused = std::get_if<SendRefused>(&outcome.kind))
    return "refused " + refused->error + " / " + refused->reason;
  if (const auto* task = std::get_if<SendNewTask>(&outcome.kind)) return "new task " + task->reason;
  // Any kind not matched above is read as SendFailed; std::get throws bad_variant_access for
  // anything else.
  const auto& failed = std::get<SendFailed>(outcome.kind);
  return std::string("failed") + (failed.not_ready ? " not-ready" : "") + (failed.file_at_fault ? " at-fault" : "") +
         ": " + failed.text;
}

TEST(UploadRunFile, SendsTheStoredTextWithItsTokenAndAProofTheServerAccepts) {
  ScratchStore store;
  FakeServer server(R"({"bits": 10})");
  const quorvalen::Run run = test_support::sample_run();
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok()) << saved.fehler();
  const std::string stored = test_support::read_text(*saved);

  const Upload first = upload(*saved, server.base());
  EXPECT_EQ(describe(first.outcome), "sent");
  EXPECT_EQ(std::get<SendSent>(first.outcome.kind).run_id, run.run_id);
  EXPECT_EQ(std::get<SendSent>(first.outcome.kind).url, server.base() + "/r/" + run.run_id);
  // A plain send reports phases 0 to 3 once each.
  EXPECT_EQ(first.phases, (std::vector<UploadPhase>{0, 1, 2, 3}));
  // Sending the same file again is accepted and marked as already on the server.
  EXPECT_EQ(describe(upload(*saved, server.base()).outcome), "sent again");

  const auto sent = submits(server);
  ASSERT_EQ(sent.size(), 2u);
  // The server hashed its own canonical text of the body; the proof only fits when the
  // client built the same text byte for byte.
  EXPECT_TRUE(sent[0].find("pow_ok")->as_bool());
  EXPECT_EQ(sent[0].find("canonical")->as_string(),
            R"([{"core":"cpu_int_scalar_1t","unit":"ops_s","raw":[1000000000.0,1250000000.0,0.1,3.0]},)"
            R"({"core":"cpu_mem_lat_1t","unit":"ns","raw":[85.5,1e-7,1.2345678901234568e+17]}])");
  std::string expected_body = stored;
  const std::string placeholder = "\"delete_token\": \"" + std::string(TOKEN_PLACEHOLDER) + "\"";
  // The stored file holds a placeholder where the token goes. The sent body is that text with only
  // the placeholder replaced and every other byte unchanged.
  expected_body.replace(expected_body.find(placeholder), placeholder.size(),
                        "\"delete_token\": \"" + run.delete_token + "\"");
  EXPECT_EQ(sent[0].find("body")->as_string(), expected_body);
  EXPECT_EQ(sent[0].find("headers")->find("x-quorvalen-client")->as_string(), "1.1.2");
}

TEST(UploadRunFile, ClassifiesTheSubmitAnswers) {
  const struct {
    const char* submit_answers;
    const char* expected;
    std::vector<UploadPhase> phases;
  } cases[] = {
      {R"([{"status": 409}])", "refused http409 / HTTP 409 ohne Begruendung", {0, 1, 2, 3}},
      {R"([{"status": 426, "body": {"error": "version", "reason": "zu alt"}}])",
       "refused version / zu alt",
       {0, 1, 2, 3}},
      {R"([{"status": 400, "body": {"error": "", "reason": 5}}])",
       "refused http400 / HTTP 400 ohne Begruendung",
       {0, 1, 2, 3}},
      {R"([{"status": 503}])", "failed not-ready: HTTP 503 ohne Begruendung", {0, 1, 2, 3}},
      {R"([{"status": 429, "body": {"reason": "langsam"}}])", "failed not-ready: langsam", {0, 1, 2, 3}},
      {R"([{"status": 500, "body": {"reason": "kaputt"}}])", "failed: kaputt", {0, 1, 2, 3}},
      {R"([{"status": 302, "raw": "<html>"}])", "failed: HTTP 302 ohne Begruendung", {0, 1, 2, 3}},
      {R"([{"status": 200, "body": {"run_id": "X", "url": ""}}])",
       "failed: Antwort ohne run_id oder url",
       {0, 1, 2, 3}},
      {R"([{"status": 428, "body": {"reason": "eins"}}, {"status": 428, "body": {"reason": "zwei"}}])",
       "failed: Rechenaufgabe zweimal abgelehnt (eins; dann zwei)",
       {0, 1, 2, 3, 4, 1, 2, 3}},
      {R"([{"status": 428}, null])", "sent", {0, 1, 2, 3, 4, 1, 2, 3}},
  };
  ScratchStore store;
  auto saved = save_run(test_support::sample_run());
  ASSERT_TRUE(saved.ok());
  // The same saved run goes to a fresh server for each row, so no row sees "sent again".
  for (const auto& c : cases) {
    FakeServer server(std::string(R"({"submit": )") + c.submit_answers + "}");
    const Upload result = upload(*saved, server.base());
    // A missing or empty error and a non-string reason fall back to "http" plus the status and a
    // default text. 503 and 429 are failures marked not-ready; 500, a 302 and a 200 without url
    // are plain failures. A first 428 adds phase 4 and a second round of 1 to 3. Two 428 answers
    // give up and name both reasons, while a null second entry ends in "sent".
    EXPECT_EQ(describe(result.outcome), c.expected) << c.submit_answers;
    EXPECT_EQ(result.phases, c.phases) << c.submit_answers;
  }
}

TEST(UploadRunFile, CarriesTheClientInfoOfTheAnswer) {
  ScratchStore store;
  quorvalen::Run old = test_support::sample_run();
  // With this bench_version the default plan refuses the run, yet the answer's client block still
  // reaches the outcome: latest and download are set and min is empty.
  old.bench_version = 22;
  auto saved = save_run(old);
  ASSERT_TRUE(saved.ok());
  FakeServer server;
  const SendOutcome outcome = upload(*saved, server.base()).outcome;
  EXPECT_EQ(describe(outcome), "refused version / procedure version outdated");
  EXPECT_EQ(outcome.client.latest, "1.2.0");
  EXPECT_EQ(outcome.client.download, server.base() + "/download");
  EXPECT_EQ(outcome.client.min, "");
}

TEST(UploadRunFile, TurnsTaskTroubleIntoANotReadyFailure) {
  const struct {
    const char* challenge_answer;
    const char* expected;
  } cases[] = {
      {R"({"status": 500})", "failed not-ready: /api/challenge antwortet mit HTTP 500 statt 200"},
      {R"({"status": 200, "raw": "nonce"})", "failed not-ready: /api/challenge antwortet kein JSON: "},
      {R"({"status": 200, "body": {"nonce": "abc", "bits": 1}})",
       "failed not-ready: /api/challenge liefert keine 32 Hexzeichen als nonce"},
      {R"({"status": 200, "body": {"nonce": "0123456789abcdef0123456789abcdeg", "bits": 1}})",
       "failed not-ready: /api/challenge liefert keine 32 Hexzeichen als nonce"},
      {R"({"status": 200, "body": {"nonce": "0123456789abcdef0123456789ABCDEF", "bits": 1.5}})",
       "failed not-ready: /api/challenge antwortet ohne ganzzahliges bits"},
      {R"({"status": 200, "body": {"nonce": "0123456789abcdef0123456789ABCDEF", "bits": 33}})",
       "failed not-ready: /api/challenge verlangt 33 Bit — das ist zu viel"},
  };
  ScratchStore store;
  auto saved = save_run(test_support::sample_run());
  ASSERT_TRUE(saved.ok());
  for (const auto& c : cases) {
    FakeServer server(std::string(R"({"challenge": [)") + c.challenge_answer + "]}");
    const std::string text = describe(upload(*saved, server.base()).outcome);
    // Only the start of the text is compared, since it may continue past the expected part.
    // Upper-case hex passes the nonce check, as the last two rows reach the bits check.
    EXPECT_EQ(text.substr(0, std::string(c.expected).size()), c.expected) << c.challenge_answer;
    // Every task fault stops before submit and is not-ready, never at fault.
    EXPECT_TRUE(submits(server).empty());
  }
  const std::string unreachable = describe(upload(*saved, test_support::unused_loopback_base()).outcome);
  EXPECT_EQ(unreachable, "failed not-ready: curl_easy_perform fehlgeschlagen (curl-Fehler 7)");
  // A broken server address is the build's fault, never the run file's.
  EXPECT_EQ(describe(upload(*saved, "ftp://127.0.0.1").outcome),
            "failed not-ready: unbekanntes Schema 'ftp' in ftp://127.0.0.1/api/challenge");
}

TEST(UploadRunFile, SolvesAZeroBitTaskWithCounterZero) {
  ScratchStore store;
  auto saved = save_run(test_support::sample_run());
  ASSERT_TRUE(saved.ok());
  FakeServer server(R"({"bits": 0})");
  EXPECT_EQ(describe(upload(*saved, server.base()).outcome), "sent");
  const std::string pow = submits(server).at(0).find("headers")->find("x-pow")->as_string();
  // The x-pow value is 32 characters followed by ':' and the counter; with zero bits the first
  // counter, 0, is accepted.
  EXPECT_EQ(pow.substr(32), ":0");
}

TEST(UploadRunFile, PutsTheTokenIntoRunFilesOfEveryForm) {
  ScratchStore store;
  FakeServer server;
  const std::string token = "0123456789ABCDEFGHJKMNPQRS";
  const std::string results = R"("results":[{"core":"c","unit":"ns","raw":[1.50]}])";
  const struct {
    const char* name;
    std::string text;
    bool side_file;
    std::string expected_body;  // empty: not sent
  } cases[] = {
      {"compact placeholder, parsed and written back sorted",
       R"({"run_id":"R","delete_token":"in the .token file next to this run","bench_version":23,)" + results + "}",
       true,
       R"({"bench_version":23,"delete_token":")" + token +
           R"(","results":[{"core":"c","raw":[1.5],"unit":"ns"}],"run_id":"R"})"},
      {"token inline, no side file",
       "{\"run_id\": \"R\", \"bench_version\": 23, \"delete_token\": \"" + token + "\", " + results + "}", false,
       "{\"run_id\": \"R\", \"bench_version\": 23, \"delete_token\": \"" + token + "\", " + results + "}"},
      {"placeholder without side file", "{\"delete_token\": \"in the .token file next to this run\"}", false, ""},
      {"inline token that is no id", "{\"delete_token\": \"a\\\"b\"}", false, ""},
  };
  // All rows reuse R.json and R.token with one store and server, so each row deletes a leftover
  // token first and counts submits from "before".
  for (const auto& c : cases) {
    const fs::path run_file = store.root() / "R.json";
    test_support::write_text(run_file, c.text);
    fs::remove(store.root() / "R.token");
    // The trailing CRLF is stripped, as the sent body holds the bare token.
    if (c.side_file) test_support::write_text(store.root() / "R.token", token + "\r\n");
    const std::size_t before = submits(server).size();
    const std::string outcome = describe(upload(run_file, server.base()).outcome);
    const auto sent = submits(server);
    // A missing side file and an inline token that is not a valid id both give the same at-fault
    // text naming the run file.
    if (c.expected_body.empty()) {
      EXPECT_EQ(outcome, "failed at-fault: zu " + run_file.string() +
                             " fehlt die Datei mit dem Loeschschluessel — ohne ihn wird nicht gesendet")
          << c.name;
      EXPECT_EQ(sent.size(), before) << c.name;
    } else {
      EXPECT_TRUE(outcome.starts_with("sent")) << c.name << ": " << outcome;
      ASSERT_EQ(sent.size(), before + 1) << c.name;
      // A compact placeholder is parsed and written back with sorted keys and reformatted numbers,
      // so 1.50 becomes 1.5. An inline token is sent byte for byte.
      EXPECT_EQ(sent.back().find("body")->as_string(), c.expected_body) << c.name;
      EXPECT_TRUE(sent.back().find("pow_ok")->as_bool()) << c.name;
    }
  }
}

TEST(UploadRunFile, KeepsRunsWhoseFilesCannotBeReadAndBlamesBrokenContent) {
  ScratchStore store;
  const std::string token = "0123456789ABCDEFGHJKMNPQRS";
  const fs::path missing = store.root() / "M.json";
  const std::string unread = describe(upload(missing, test_support::unused_loopback_base()).outcome);
  // Reading fails before any traffic, so an unused address suffices; the failure is plain, not at
  // fault.
  EXPECT_TRUE(unread.starts_with("failed: " + missing.string() + " nicht lesbar: ")) << unread;

  // The record reader keeps the last of two equal keys; the sent text must not be ambiguous.
  const fs::path broken = store.root() / "B.json";
  const std::string text = "{\"delete_token\": \"" + std::string(TOKEN_PLACEHOLDER) + "\", \"a\": 1, \"a\": 2}";
  test_support::write_text(broken, text);
  test_support::write_text(store.root() / "B.token", token);
  // The offset is counted in the text after the token replaced the placeholder. It is the index
  // just past the second "a", where the ':' stands, shifted by the length difference between token
  // and placeholder.
  const std::size_t after_second_key = text.rfind("\"a\"") + 3 + (token.size() - TOKEN_PLACEHOLDER.size());
  EXPECT_EQ(describe(upload(broken, test_support::unused_loopback_base()).outcome),
            "failed at-fault: " + broken.string() + ": kein gueltiges JSON (duplicate key \"a\" at " +
                std::to_string(after_second_key) + ")");
}

}  // namespace
}  // namespace quorvalen
