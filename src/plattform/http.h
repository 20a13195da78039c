// One complete HTTP exchange with the result server over libcurl: every call opens and
// closes its own handle, keeps TLS verification on, follows no redirects and logs nothing.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvalen {

struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;  // UTF-8, invalid sequences replaced by U+FFFD
};

// permanent: the request itself is at fault and would fail the same way again.
struct SendError {
  bool permanent = false;
  std::string text;
};

using HttpHeader = std::pair<std::string, std::string>;
using HttpResult = std::variant<HttpResponse, SendError>;

inline constexpr std::size_t HTTP_MAX_ANSWER_BYTES = 65536;

// The stall limit alone lets a server that trickles its answer hold a send for hours.
inline constexpr std::chrono::milliseconds HTTP_TOTAL_DEADLINE{120000};

// method "GET", "POST" or "DELETE"; headers in sending order. A body adds
// "Content-Type: application/json" as the first header line. Any status is a response.
// Plain http is accepted only towards 127.0.0.1 (the loopback test server). The whole
// exchange, connecting included, ends after deadline at the latest (curl error 28).
HttpResult http_request(std::string_view method, std::string_view address, const std::vector<HttpHeader>& headers,
                        const std::optional<std::string>& body,
                        std::chrono::milliseconds deadline = HTTP_TOTAL_DEADLINE);

}  // namespace quorvalen
