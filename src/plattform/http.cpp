/*
 * Sends one HTTP request through libcurl's easy interface and returns either the status with the
 * answer body or a SendError. split_address first checks and splits the address, and its refusals
 * are permanent. A fresh handle and header list are then built, every option is set, and
 * collect_answer gathers the answer, capped at HTTP_MAX_ANSWER_BYTES. Curl failures become
 * transient SendErrors carrying the curl code, and the body passes through valid_utf8 before it is
 * returned.
 */
#include "plattform/http.h"

#include <curl/curl.h>

#include <charconv>
#include <memory>
#include <mutex>

namespace quorvalen {
namespace {

constexpr const char* USER_AGENT = "Quorvalen/1.1.2";
constexpr long CONNECT_TIMEOUT_MS = 20000;  // name resolution and connecting, 10 s each
constexpr long STALL_SECONDS = 60;          // sending or receiving without progress
constexpr std::size_t READ_CHUNK = 8192;

struct Target {
  bool secure = false;
  std::string host;
  std::uint16_t port = 0;
  std::string path;
};

// Address faults are permanent: sending the same address again cannot succeed.
SendError refusal(std::string text) { return SendError{true, std::move(text)}; }

std::variant<Target, SendError> split_address(std::string_view address) {
  const std::string whole(address);
  const auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return refusal("Adresse ohne Schema: " + whole);
  const std::string_view scheme = address.substr(0, scheme_end);
  if (scheme != "http" && scheme != "https") {
    return refusal("unbekanntes Schema '" + std::string(scheme) + "' in " + whole);
  }
  Target target;
  target.secure = scheme == "https";
  const std::string_view rest = address.substr(scheme_end + 3);
  const auto slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  target.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  if (authority.empty()) return refusal("Adresse ohne Rechnernamen: " + whole);
  if (authority.find('@') != std::string_view::npos) return refusal("Anmeldedaten in der Adresse: " + whole);
  // The last colon separates the port, so "host:8080" gives host "host" and port 8080; a bracketed
  // IPv6 literal is refused before its port is parsed.
  const auto colon = authority.rfind(':');
  if (colon == std::string_view::npos) {
    target.host = std::string(authority);
    target.port = target.secure ? 443 : 80;
  } else {
    if (authority.front() == '[') return refusal("IPv6-Adresse wird nicht unterstuetzt: " + whole);
    const std::string_view port_text = authority.substr(colon + 1);
    unsigned port = 0;
    const auto parsed = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // from_chars stops at the first non-digit, so "80x" would parse as 80; the digits-only test
    // refuses it, and the range test refuses a value such as 70000 that fits an unsigned but not a
    // port.
    const bool digits_only = port_text.find_first_not_of("0123456789") == std::string_view::npos;
    if (port_text.empty() || !digits_only || parsed.ec != std::errc() || port > 65535) {
      return refusal("'" + std::string(port_text) + "' ist keine Portnummer in " + whole);
    }
    target.host = std::string(authority.substr(0, colon));
    if (target.host.empty()) return refusal("Adresse ohne Rechnernamen: " + whole);
    target.port = static_cast<std::uint16_t>(port);
  }
  // Unencrypted traffic would expose delete tokens; only the loopback test server gets it.
  if (!target.secure && target.host != "127.0.0.1") {
    return refusal("unverschluesseltes http nur zu 127.0.0.1: " + whole);
  }
  return target;
}

// Replaces every invalid UTF-8 sequence (its longest valid-looking start) by U+FFFD.
std::string valid_utf8(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    // The sequence length comes from the lead byte. Continuation bytes 0x80 to 0xbf, the overlong
    // leads 0xc0 and 0xc1, and leads above 0xf4 get length 0 and are replaced one byte at a time.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xc2 && lead <= 0xdf ? 2
                               : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                              : 0;
    std::size_t good = length > 0 ? 1 : 0;
    while (good > 0 && good < length && i + good < bytes.size()) {
      const auto next = static_cast<unsigned char>(bytes[i + good]);
      // Only the second byte has narrowed bounds, which exclude overlong forms (after 0xe0 and
      // 0xf0), surrogates (after 0xed) and code points above U+10FFFF (after 0xf4).
      unsigned char low = 0x80, high = 0xbf;
      if (good == 1 && lead == 0xe0) low = 0xa0;
      if (good == 1 && lead == 0xed) high = 0x9f;
      if (good == 1 && lead == 0xf0) low = 0x90;
      if (good == 1 && lead == 0xf4) high = 0x8f;
      if (next < low || next > high) break;
      ++good;
    }
    if (length > 0 && good == length) {
      text.append(bytes, i, length);
    } else {
      text += "\xEF\xBF\xBD";
    }
    // Skipping only the accepted prefix re-examines the byte that broke a sequence. E2 82 41
    // becomes one U+FFFD followed by "A", and a lone 0x80 advances by one byte.
    i += good > 0 ? good : 1;
  }
  return text;
}

struct Answer {
  std::string bytes;
  bool too_large = false;
};

std::size_t collect_answer(char* data, std::size_t size, std::size_t count, void* user) {
  auto* answer = static_cast<Answer*>(user);
  const std::size_t n = size * count;
  // The limit is checked before appending, so the collected bytes never grow past
  // HTTP_MAX_ANSWER_BYTES; too_large later tells the caller why curl stopped.
  if (answer->bytes.size() + n > HTTP_MAX_ANSWER_BYTES) {
    answer->too_large = true;
    return 0;  // makes curl abort the transfer
  }
  answer->bytes.append(data, n);
  return n;
}

SendError call_failed(const char* call, int code) {
  return SendError{false, std::string(call) + " fehlgeschlagen (curl-Fehler " + std::to_string(code) + ")"};
}

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpResult http_request(std::string_view method, std::string_view address, const std::vector<HttpHeader>& headers,
                        const std::optional<std::string>& body, std::chrono::milliseconds deadline) {
  auto split = split_address(address);
  if (auto* error = std::get_if<SendError>(&split)) return *error;
  const Target& target = std::get<Target>(split);

  static std::once_flag global_init;
  std::call_once(global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return call_failed("curl_easy_init", CURLE_FAILED_INIT);

  // Our own header block; curl's automatic Accept and Expect lines are switched off.
  std::unique_ptr<curl_slist, HeaderListDeleter> header_list;
  // The old pointer is released before reset because, after the first append, the returned head is
  // the same node and reset would free the list it keeps. On failure, the old list stays owned and
  // is freed.
  auto add_header = [&](const std::string& line) {
    curl_slist* grown = curl_slist_append(header_list.get(), line.c_str());
    if (grown) {
      (void)header_list.release();
      header_list.reset(grown);
    }
    return grown != nullptr;
  };
  bool headers_ok = true;
  if (body) headers_ok = add_header("Content-Type: application/json");
  for (const auto& [name, value] : headers) headers_ok = headers_ok && add_header(name + ": " + value);
  // Empty "Accept:" and "Expect:" lines remove curl's own versions of these headers.
  headers_ok = headers_ok && add_header("Accept:") && add_header("Expect:");
  if (!headers_ok) return call_failed("curl_slist_append", CURLE_OUT_OF_MEMORY);

  // The URL is rebuilt from the checked parts with the port written out, so curl connects to
  // exactly the host and port that split_address accepted.
  const std::string url = std::string(target.secure ? "https://" : "http://") + target.host + ":" +
                          std::to_string(target.port) + target.path;
  const std::string method_text(method);
  Answer answer;
  CURL* h = curl.get();
  // Every option is set before any result is checked, and the first failing code is reported.
  // header_list and answer stay alive past curl_easy_perform because curl keeps pointers to them.
  const CURLcode set[] = {
      curl_easy_setopt(h, CURLOPT_URL, url.c_str()),
      curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https"),
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L),
      curl_easy_setopt(h, CURLOPT_VERBOSE, 0L),
      curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L),
      curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L),
      // The loopback test server is never reached through a proxy from the environment.
      curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1"),
      curl_easy_setopt(h, CURLOPT_USERAGENT, USER_AGENT),
      curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, CONNECT_TIMEOUT_MS),
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L),
      curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, STALL_SECONDS),
      curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(deadline.count())),
      curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(READ_CHUNK)),
      curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get()),
      curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect_answer),
      curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer),
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_text.c_str()),
  };
  for (CURLcode code : set) {
    if (code != CURLE_OK) return call_failed("curl_easy_setopt", code);
  }
  if (body) {
    // The size is given explicitly so that curl does not measure the body with strlen; curl reads
    // the body from the caller's string during the transfer.
    const CURLcode a = curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    const CURLcode b = curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
    if (a != CURLE_OK || b != CURLE_OK) return call_failed("curl_easy_setopt", a != CURLE_OK ? a : b);
  } else if (method == "GET") {
    const CURLcode code = curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (code != CURLE_OK) return call_failed("curl_easy_setopt", code);
  }

  const CURLcode performed = curl_easy_perform(h);
  // This is checked before the curl code because the abort from collect_answer surfaces as a write
  // error, which would hide the size reason.
  if (answer.too_large) {
    return SendError{false, "Antwort groesser als " + std::to_string(HTTP_MAX_ANSWER_BYTES) +
                                " Byte — das ist nicht der erwartete Endpunkt"};
  }
  if (performed != CURLE_OK) return call_failed("curl_easy_perform", performed);
  long status = 0;
  const CURLcode info = curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (info != CURLE_OK) return call_failed("curl_easy_getinfo", info);
  // Any status, 404 or 500 included, is returned here as a response.
  return HttpResponse{static_cast<std::uint16_t>(status), valid_utf8(answer.bytes)};
}

}  // namespace quorvalen
