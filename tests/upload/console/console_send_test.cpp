/*
 * Tests the console side of sending one saved run. send_run_console uploads the run to a
 * FakeServer, or to an unused loopback address, prints progress and the result page, and returns a
 * SendOutcome whose kind is a SendSent, SendFailed or SendRefused. print_send_refusal then turns
 * that outcome into the lines a user reads when no result page came, plus any newer-version
 * notice. Tests that save a run first create a ScratchStore and check which files remain under
 * store.store(), as well as stdout captured by capture_stdout. printable_address,
 * result_page_address and open_in_browser are also checked on their own.
 */
#include "report/console_send.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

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

// gtest builds a new fixture for each test, so each test gets its own copy of the sample run and
// may edit run_id or results without affecting the others.
class ConsoleSend : public ::testing::Test {
 protected:
  // Output of a test is never a terminal: the address is printed, no browser starts.
  void SetUp() override { OUTPUT_REDIRECTED = true; }
  quorvalen::Run run = test_support::sample_run();
};

// The fake server accepts the run. The expected text is the progress line, the address
// server.base() + "/r/" + run_id, and the same address with #key= and the delete token. After the
// send the .json and its .token are gone, and print_send_refusal adds nothing.
TEST_F(ConsoleSend, PrintsTheResultPageWithItsKeyAndEmptiesTheStore) {
  ScratchStore store;
  FakeServer server;
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok());
  SendOutcome outcome;
  const std::string printed =
      capture_stdout([&] { outcome = send_run_console(*saved, run.delete_token, server.base()); });
  const std::string url = server.base() + "/r/" + run.run_id;
  EXPECT_EQ(printed, "\nLauf wird gesendet ...\n\nErgebnis: " + url + "\nErgebnisseite mit Loeschschluessel: " + url +
                         "#key=" + run.delete_token + "\n");
  EXPECT_TRUE(std::holds_alternative<SendSent>(outcome.kind));
  EXPECT_FALSE(fs::exists(*saved));
  EXPECT_FALSE(fs::exists(store.store() / (run.run_id + ".token")));
  EXPECT_EQ(capture_stdout([&] { print_send_refusal(run, outcome); }), "");
}

// Here submit answers 200 with its own run_id X and a url ending in #top, where {base} is the fake
// server's address. The output adds the note that the run was already on the server and prints
// that url as given. In the key line the #top fragment is replaced by #key=.
TEST_F(ConsoleSend, NotesARunThatWasAlreadyOnTheServer) {
  ScratchStore store;
  FakeServer server(R"({"submit": [{"status": 200, "body": {"run_id": "X", "url": "{base}/r/X#top",
                                                           "client": {"latest": "1.1.2"}}}]})");
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok());
  SendOutcome outcome;
  const std::string printed =
      capture_stdout([&] { outcome = send_run_console(*saved, run.delete_token, server.base()); });
  const std::string page = server.base() + "/r/X";
  EXPECT_EQ(printed,
            "\nLauf wird gesendet ...\nDieser Lauf lag schon auf dem Server; die Seite ist dieselbe.\n"
            "\nErgebnis: " +
                page + "#top\nErgebnisseite mit Loeschschluessel: " + page + "#key=" + run.delete_token + "\n");
  EXPECT_EQ(capture_stdout([&] { print_send_refusal(run, outcome); }), "");  // same version: no notice
}

// With nothing listening, curl cannot connect (curl error 7). The outcome is a SendFailed with
// not_ready set, and both files stay. The refusal text names the store folder where the run waits
// for the next start.
TEST_F(ConsoleSend, KeepsTheRunWhenNoServerAnswers) {
  ScratchStore store;
  auto saved = save_run(run);
  ASSERT_TRUE(saved.ok());
  SendOutcome outcome;
  const std::string printed = capture_stdout(
      [&] { outcome = send_run_console(*saved, run.delete_token, test_support::unused_loopback_base()); });
  EXPECT_EQ(printed, "\nLauf wird gesendet ...\n");
  ASSERT_TRUE(std::holds_alternative<SendFailed>(outcome.kind));
  EXPECT_TRUE(std::get<SendFailed>(outcome.kind).not_ready);
  EXPECT_TRUE(fs::exists(*saved));
  EXPECT_TRUE(fs::exists(store.store() / (run.run_id + ".token")));
  EXPECT_EQ(capture_stdout([&] { print_send_refusal(run, outcome); }),
            "\nNicht gesendet: curl_easy_perform fehlgeschlagen (curl-Fehler 7)\nDer Lauf wartet in " +
                store.store().string() + " und geht beim naechsten Start.\n");
}

// Each case answers with something that must not become a result page: another scheme, a host that
// only begins with the server's address, an ESC or a C1 control in the url, or a challenge body
// the JSON parser rejects. In every case stdout shows only the progress line and the refusal.
TEST_F(ConsoleSend, AnAnswerFromOutsideTheServerNeverGetsTheKeyNorReachesTheTerminalRaw) {
  const struct {
    const char* name;
    std::string plan;
    std::string not_sent;  // what the refusal says after "Nicht gesendet: "
  } cases[] = {
      {"script address", R"p({"submit": [{"status": 201, "body": {"run_id": "X", "url": "javascript:alert(1)"}}]})p",
       "Antwort ohne brauchbare url (keine Seite von {base})"},
      {"lookalike host", R"p({"submit": [{"status": 201, "body": {"run_id": "X", "url": "{base}.evil/r/X"}}]})p",
       "Antwort ohne brauchbare url (keine Seite von {base})"},
      {"escape in the page", R"p({"submit": [{"status": 201, "body": {"run_id": "X", "url": "{base}/r/\u001b[2J"}}]})p",
       "Antwort ohne brauchbare url (keine Seite von {base})"},
      {"C1 control in the page",
       R"p({"submit": [{"status": 201, "body": {"run_id": "X", "url": "{base}/r/\u009b2J"}}]})p",
       "Antwort ohne brauchbare url (keine Seite von {base})"},
      {"escape instead of a task", R"p({"challenge": [{"status": 200, "raw_hex": "1b5b324a"}]})p",
       "/api/challenge antwortet kein JSON: unerwartetes Zeichen 0x1B (Zeile 1, Spalte 1)"},
  };
  for (const auto& c : cases) {
    // SCOPED_TRACE puts the case name into any failure. A fresh ScratchStore and FakeServer per
    // pass keeps cases from seeing each other's files or plans.
    SCOPED_TRACE(c.name);
    ScratchStore store;
    FakeServer server(c.plan);
    auto saved = save_run(run);
    ASSERT_TRUE(saved.ok());
    SendOutcome outcome;
    std::string printed = capture_stdout([&] { outcome = send_run_console(*saved, run.delete_token, server.base()); });
    // The refusal is appended to the same string, so one check covers all the user sees, in order.
    printed += capture_stdout([&] { print_send_refusal(run, outcome); });
    std::string not_sent = c.not_sent;
    // 6 is the length of "{base}". Each expected text holds it at most once, so one replace is
    // enough.
    if (auto at = not_sent.find("{base}"); at != std::string::npos) not_sent.replace(at, 6, server.base());
    EXPECT_EQ(printed, "\nLauf wird gesendet ...\n\nNicht gesendet: " + not_sent + "\nDer Lauf wartet in " +
                           store.store().string() + " und geht beim naechsten Start.\n");
    EXPECT_TRUE(fs::exists(*saved));  // the key stays with the user
  }
}

// Control characters are removed and the text around them is kept: ESC, BEL, DEL and the two-byte
// C1 sequence C2 9B. The no-break space C2 A0 stays because it is not a control, and the invalid
// byte FF becomes U+FFFD.
TEST(PrintableAddress, LeavesOutEveryControlCharacter) {
  // The literal is split after \x9b because a hex escape takes every following hex digit, and the
  // 3 of 31m would otherwise become part of it.
  EXPECT_EQ(printable_address("https://s/r/\x1b[2J\a\x7f\xc2\x9b"
                              "31m\xc2\xa0x\xff"),
            "https://s/r/[2J31m\xc2\xa0x\uFFFD");
}

// Outcomes are built by hand, without a send. The first member of SendOutcome carries the newer
// version in its first field and the download address in its third; kind picks the main message.
// run_id is fixed so that the runs-mode text naming runs/<id>.json and .token can be written out
// in full.
TEST_F(ConsoleSend, ExplainsEveryOutcomeThatEndsWithoutAResultPage) {
  ScratchStore store;
  run.run_id = "0123456789ABCDEFGHJKMNPQRS";
  const std::string waits = "Der Lauf wartet in " + store.store().string() + " und geht beim naechsten Start.\n";
  const std::string runs_waits = "Die Datei bleibt in runs/ liegen und wird beim naechsten Start nachgeladen.\n";
  const struct {
    const char* name;
    bool runs_mode;
    SendOutcome outcome;
    std::string expected;
  } cases[] = {
      {"refused for version, no newer named",
       false,
       {{}, SendRefused{"version", "zu alt"}},
       "\nDer Server hat den Lauf abgelehnt: zu alt (version).\nDiese Fassung wird nicht mehr angenommen. Neue "
       "Fassung: unbekannt\n"},
      {"refused for version",
       false,
       {{"1.2.0", "", "https://d/x"}, SendRefused{"version", "zu alt"}},
       "\nDer Server hat den Lauf abgelehnt: zu alt (version).\n"
       "Diese Fassung wird nicht mehr angenommen. Neue Fassung: 1.2.0\nDownload: https://d/x\n"},
      {"file at fault",
       false,
       {{}, SendFailed{"T", false, true}},
       "\nNicht gesendet: T\nDer Lauf liess sich nicht senden und ist verworfen.\n"},
      {"failed, newer version",
       false,
       {{"1.3.0", "", "https://d/x"}, SendFailed{"T", false, false}},
       "\nNicht gesendet: T\n" + waits + "Es gibt eine neuere Fassung: 1.3.0 (https://d/x)\n"},
      {"sent, newer version without download",
       false,
       {{"1.3.0", "", ""}, SendSent{"R", "u", false}},
       "Es gibt eine neuere Fassung: 1.3.0\n"},
      {"runs mode, refused",
       true,
       {{}, SendRefused{"dup", "schon da"}},
       "\nDer Endpunkt hat den Lauf abgelehnt: dup — schon da\nEr wird nicht erneut gesendet.\n"},
      {"runs mode, failed", true, {{}, SendFailed{"T", true, false}}, "\nNicht gesendet: T\n" + runs_waits},
      {"runs mode, file at fault",
       true,
       {{}, SendFailed{"T", false, true}},
       "\nNicht gesendet: T\n" + runs_waits +
           "Das liegt an dieser Datei und wiederholt sich beim naechsten Start. Wer\nden Lauf nicht mehr braucht, "
           "loescht runs/0123456789ABCDEFGHJKMNPQRS.json und runs/0123456789ABCDEFGHJKMNPQRS.token —\ngesendet wurde "
           "er nicht.\n"},
  };
  for (const auto& c : cases) {
    // QUORVALEN_RUNS switches the wording to runs/ and the endpoint. It is unset after every case,
    // even a failed one, because EXPECT_EQ does not leave the loop.
    if (c.runs_mode) ::setenv("QUORVALEN_RUNS", "1", 1);
    EXPECT_EQ(capture_stdout([&] { print_send_refusal(run, c.outcome); }), c.expected) << c.name;
    ::unsetenv("QUORVALEN_RUNS");
  }
}

// A run without results is never sent later, so even with not_ready set the text promises no later
// send. In runs mode it adds that the file stays in runs/.
TEST_F(ConsoleSend, PromisesNoLaterSendForARunWithoutMeasuredValues) {
  ScratchStore store;
  run.results.clear();
  EXPECT_EQ(capture_stdout([&] {
              print_send_refusal(run, SendOutcome{{}, SendFailed{"T", true, false}});
            }),
            "\nNicht gesendet: T\nDer Lauf hat keine Messwerte und wird nicht nachgeladen.\n");
  ::setenv("QUORVALEN_RUNS", "1", 1);
  EXPECT_EQ(
      capture_stdout([&] {
        print_send_refusal(run, SendOutcome{{}, SendFailed{"T", true, false}});
      }),
      "\nNicht gesendet: T\nDer Lauf hat keine Messwerte und wird nicht nachgeladen; er bleibt in runs/ liegen.\n");
  ::unsetenv("QUORVALEN_RUNS");
}

// Everything from the first # is dropped before #key= and the token are appended, so "#a#b" goes
// entirely. An empty token gives the address back unchanged here, and an empty address stays empty
// rather than becoming a bare fragment.
TEST(ResultPageAddress, ReplacesAnyFragmentByTheKey) {
  EXPECT_EQ(result_page_address("https://s/r/X", "T"), "https://s/r/X#key=T");
  EXPECT_EQ(result_page_address("https://s/r/X#a#b", "T"), "https://s/r/X#key=T");
  EXPECT_EQ(result_page_address("https://s/r/X", ""), "https://s/r/X");
  EXPECT_EQ(result_page_address("", "T"), "");
}

// A stand-in xdg-open on PATH records its arguments and exits with the status it is told.
class OpenInBrowser : public ::testing::Test {
 protected:
  // PATH is set to the scratch folder alone, so the script written there is the only xdg-open that
  // can be found. DISPLAY is set so that a graphical session appears to exist. The old PATH and
  // DISPLAY are kept for TearDown.
  void SetUp() override {
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + (folder.root() / "called").string() +
                               "'\nread status < '" + (folder.root() / "status").string() + "'\nexit \"$status\"\n";
    test_support::write_text(folder.root() / "xdg-open", script);
    ::chmod((folder.root() / "xdg-open").c_str(), 0700);
    saved_path = std::getenv("PATH");
    ::setenv("PATH", folder.root().c_str(), 1);
    const char* display = std::getenv("DISPLAY");
    saved_display = display ? std::optional<std::string>(display) : std::nullopt;
    ::setenv("DISPLAY", ":99", 1);
  }
  // DISPLAY is unset again if it was absent before, so later tests find the environment as it was.
  void TearDown() override {
    ::setenv("PATH", saved_path.c_str(), 1);
    if (saved_display) {
      ::setenv("DISPLAY", saved_display->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }
  bool open(const std::string& address, const char* status) {
    test_support::write_text(folder.root() / "status", status);
    fs::remove(folder.root() / "called");
    return open_in_browser(address, "https://server.example");
  }
  ScratchStore folder;
  std::string saved_path;
  std::optional<std::string> saved_display;
};

// The page contains a semicolon and a shell command. The recorded "1" and the whole address show
// it arrived as a single argument. A nonzero exit makes the call return false. A lookalike host,
// file:, another host, or plain http are refused without starting anything.
TEST_F(OpenInBrowser, StartsTheOpenerOnlyForPagesOfTheServer) {
  const std::string page = "https://server.example/r/X#key=T; rm -rf ~";
  EXPECT_TRUE(open(page, "0"));
  EXPECT_EQ(test_support::read_text(folder.root() / "called"), "1\n" + page + "\n");  // one argument, no shell
  EXPECT_FALSE(open(page, "3"));
  for (const char* foreign :
       {"https://server.example.evil/r/X", "file:///etc/passwd", "https://other/r", "http://server.example/r"}) {
    EXPECT_FALSE(open(foreign, "0")) << foreign;
    EXPECT_FALSE(fs::exists(folder.root() / "called")) << foreign;
  }
}

TEST_F(OpenInBrowser, WithoutAGraphicalSessionNothingIsStarted) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  // With neither DISPLAY nor WAYLAND_DISPLAY set, even a page of the server is not opened.
  EXPECT_FALSE(open("https://server.example/r/X#key=T", "0"));
  EXPECT_FALSE(fs::exists(folder.root() / "called"));
}

}  // namespace
}  // namespace quorvalen
