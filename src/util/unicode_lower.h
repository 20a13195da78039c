// Lower-casing of UTF-8 text beyond ASCII, for matching device names that a vendor library and
// the hardware detection spell in different case.
#pragma once

#include <string>
#include <string_view>

namespace quorvalen {

// Full lower-casing of Latin, Greek and Cyrillic letters (İ becomes "i̇", two code points);
// other characters and bytes that are not valid UTF-8 are copied unchanged.
std::string unicode_lower(std::string_view text);

}  // namespace quorvalen
