/*
 * Tests http_request, which returns either an HttpResponse or a SendError marked permanent or
 * passing. Malformed or unsupported addresses get permanent errors before any traffic. Against the
 * fake server it checks that path, query, method and headers arrive as given. It also checks that
 * the answer body is capped and repaired, that a slow answer meets the deadline and that a closed
 * port gives a passing error.
 */
#include "plattform/http.h"

#include <gtest/gtest.h>

#include "upload/fake_server.h"

namespace quorvalen {
namespace {

using test_support::FakeServer;

// Flattens one outcome into a comparable string: "answered" for any response, otherwise the
// error's kind followed by its text.
std::string refusal_text(const std::string& address) {
  auto result = http_request("GET", address, {}, std::nullopt);
  const auto* error = std::get_if<SendError>(&result);
  if (error == nullptr) return "answered";
  return (error->permanent ? "permanent: " : "passing: ") + error->text;
}

TEST(HttpRequest, RefusesAddressesItDoesNotHandleBeforeAnyTraffic) {
  const struct {
    const char* address;
    const char* expected;
  } cases[] = {
      {"example.org/api", "permanent: Adresse ohne Schema: example.org/api"},
      {"HTTPS://example.org", "permanent: unbekanntes Schema 'HTTPS' in HTTPS://example.org"},
      {"ftp://example.org", "permanent: unbekanntes Schema 'ftp' in ftp://example.org"},
      {"https:///api", "permanent: Adresse ohne Rechnernamen: https:///api"},
      {"https://:443/api", "permanent: Adresse ohne Rechnernamen: https://:443/api"},
      {"https://user:pw@example.org/", "permanent: Anmeldedaten in der Adresse: https://user:pw@example.org/"},
      {"https://[::1]:443/", "permanent: IPv6-Adresse wird nicht unterstuetzt: https://[::1]:443/"},
      {"https://example.org:/x", "permanent: '' ist keine Portnummer in https://example.org:/x"},
      {"https://example.org:65536", "permanent: '65536' ist keine Portnummer in https://example.org:65536"},
      {"https://example.org:+1", "permanent: '+1' ist keine Portnummer in https://example.org:+1"},
      {"http://example.org/", "permanent: unverschluesseltes http nur zu 127.0.0.1: http://example.org/"},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal_text(c.address), c.expected) << c.address;
}

TEST(HttpRequest, SendsPathHeadersAndBodyAsGiven) {
  FakeServer server;
  const std::string host_only = server.base();  // no path: "/" is asked for
  auto plain = http_request("GET", host_only, {}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(plain));
  EXPECT_EQ(std::get<HttpResponse>(plain).status, 404);  // a status is a response, not an error

  // An '@' in the path is not taken as login data, and the query goes out unchanged.
  auto with_query = http_request("GET", server.base() + "/a@b/c?x=1&y=2", {}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(with_query));
  auto posted = http_request("POST", server.base() + "/api/other", {{"X-One", "1"}, {"X-Two", "zwei"}}, "");
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(posted));
  auto deleted = http_request("DELETE", server.base() + "/api/run/X", {{"Authorization", "Bearer T"}}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(deleted));

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].find("path")->as_string(), "/");
  EXPECT_EQ(requests[1].find("path")->as_string(), "/a@b/c?x=1&y=2");
  // A GET without a body gets neither content-type nor accept, but does carry a user-agent with
  // the client version.
  const JsonValue& get_headers = *requests[0].find("headers");
  EXPECT_EQ(get_headers.find("content-type"), nullptr);
  EXPECT_EQ(get_headers.find("accept"), nullptr);
  EXPECT_EQ(get_headers.find("user-agent")->as_string(), "Quorvalen/1.1.2");
  const JsonValue& post_headers = *requests[2].find("headers");
  EXPECT_EQ(requests[2].find("method")->as_string(), "POST");
  EXPECT_EQ(post_headers.find("content-type")->as_string(), "application/json");  // also for an empty body
  EXPECT_EQ(post_headers.find("x-one")->as_string(), "1");
  EXPECT_EQ(post_headers.find("x-two")->as_string(), "zwei");
  EXPECT_EQ(requests[3].find("method")->as_string(), "DELETE");
  // DELETE is given std::nullopt and gets no content-type, unlike the POST with an empty string,
  // so a present body, not its length, adds the header.
  EXPECT_EQ(requests[3].find("headers")->find("content-type"), nullptr);
  EXPECT_EQ(requests[3].find("headers")->find("authorization")->as_string(), "Bearer T");
}

TEST(HttpRequest, LimitsAndRepairsTheAnswerBody) {
  // The challenge answers are used in order, one per request: a body of exactly 65536 bytes, then
  // one byte more, then a 500 with a raw body.
  FakeServer server(R"({"challenge": [{"status": 200, "fill": 65536}, {"status": 200, "fill": 65537},
                                      {"status": 500, "raw_hex": "61ff62"}]})");
  auto largest = http_request("GET", server.base() + "/api/challenge", {}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(largest));
  // The cap is inclusive: 65536 bytes is a response, while 65537 becomes a passing error rather
  // than a cut body.
  EXPECT_EQ(std::get<HttpResponse>(largest).body.size(), 65536u);

  auto too_large = http_request("GET", server.base() + "/api/challenge", {}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<SendError>(too_large));
  EXPECT_FALSE(std::get<SendError>(too_large).permanent);
  EXPECT_EQ(std::get<SendError>(too_large).text,
            "Antwort groesser als 65536 Byte — das ist nicht der erwartete Endpunkt");

  auto broken = http_request("GET", server.base() + "/api/challenge", {}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(broken));
  EXPECT_EQ(std::get<HttpResponse>(broken).status, 500);
  // An undecodable byte comes back as U+FFFD (EF BF BD), and this happens for an error status too.
  EXPECT_EQ(std::get<HttpResponse>(broken).body,
            "a\xEF\xBF\xBD"
            "b");
}

TEST(HttpRequest, AServerThatTricklesItsAnswerIsLeftAtTheDeadline) {
  FakeServer server(R"({"challenge": [{"status": 200, "fill": 1000, "trickle": 2}]})");
  // The plan makes the server send its 1000 bytes slowly. The two-second deadline given as last
  // argument ends the transfer with a passing curl error.
  auto result = http_request("GET", server.base() + "/api/challenge", {}, std::nullopt, std::chrono::seconds(2));
  ASSERT_TRUE(std::holds_alternative<SendError>(result));
  EXPECT_FALSE(std::get<SendError>(result).permanent);
  EXPECT_EQ(std::get<SendError>(result).text, "curl_easy_perform fehlgeschlagen (curl-Fehler 28)");
}

TEST(HttpRequest, ReportsAnUnreachableServerAsPassing) {
  // Nothing listens on that port, so connecting fails; the error is passing, not permanent.
  auto result = http_request("GET", test_support::unused_loopback_base() + "/api/challenge", {}, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<SendError>(result));
  EXPECT_FALSE(std::get<SendError>(result).permanent);
  EXPECT_EQ(std::get<SendError>(result).text, "curl_easy_perform fehlgeschlagen (curl-Fehler 7)");
}

}  // namespace
}  // namespace quorvalen
