// Full Unicode upper-casing for captions, badges and sentences (one character may become
// several, as "ß" becomes "SS").
#pragma once

#include <string>
#include <string_view>

namespace quorvalen::ui {

std::string upper_case(std::string_view text);

// The first character upper-cased and a full stop at the end unless there is one; "." for
// an empty text.
std::string as_sentence(std::string_view text);

}  // namespace quorvalen::ui
