// Case rules of device names: only the ASCII letters change case, whatever the text holds.
#pragma once

#include <string>
#include <string_view>

namespace quorvalen {

std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);

}  // namespace quorvalen
