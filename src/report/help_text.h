// The embedded help text and licence notices of the console.
#pragma once

#include <string>
#include <string_view>

namespace quorvalen {

// "quorvalen {version}", an empty line, then the option lines.
std::string help_text();

// Printed unchanged, with nothing added.
std::string_view license_notices();

}  // namespace quorvalen
