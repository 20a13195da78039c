// One complete HTTP exchange with the result server over libcurl: every call opens and
// closes its own handle, keeps TLS verification on, follows no redirects and logs nothing.
#pragma once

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

// method "GET", "POST" or "DELETE"; headers in sending order. A body adds
// "Content-Type: application/json" as the first header line. Any status is a response.
// Plain http is accepted only towards 127.0.0.1 (the loopback test server).
HttpResult http_request(std::string_view method, std::string_view address,
                        const std::vector<HttpHeader>& headers,
                        const std::optional<std::string>& body);

}  // namespace quorvalen
