// The colours of the window's views, 0x00RRGGBB; the views use these and no others.
#pragma once

#include <cstdint>

namespace quorvalen::ui {

// Each frame begins with this colour filling the whole canvas in draw_header.
inline constexpr std::uint32_t BACKGROUND = 0x08090D;
inline constexpr std::uint32_t LINE = 0x28334A;
inline constexpr std::uint32_t PANEL = 0x121826;
// TRACK is the unfilled part of progress bars, the scenes switch when off, and the fill of muted
// badges.
inline constexpr std::uint32_t TRACK = 0x172032;
inline constexpr std::uint32_t SCENE_BG = 0x0B0F16;
inline constexpr std::uint32_t TEXT_STRONG = 0xE8EEF6;
inline constexpr std::uint32_t TEXT = 0xB7C3D2;
inline constexpr std::uint32_t TEXT_MUTED = 0x93A2B5;
// ACCENT fills the scenes switch when on and the dot of an unfinished send phase. ACCENT_TEXT,
// ACCENT_LINE and ACCENT_FILL together draw the "on" and "measured" badges.
inline constexpr std::uint32_t ACCENT = 0x009FFF;
inline constexpr std::uint32_t ACCENT_TEXT = 0x63C2FF;
inline constexpr std::uint32_t ACCENT_LINE = 0x0C4A78;
inline constexpr std::uint32_t ACCENT_FILL = 0x06283F;
inline constexpr std::uint32_t KNOB_DARK = 0x00121F;
inline constexpr std::uint32_t DONE_GREEN = 0x49C97C;
inline constexpr std::uint32_t WARNING = 0xF0C24C;
inline constexpr std::uint32_t ALERT = 0xFF7A70;
// The three ESTIMATE colours draw only the "computed" badge beside the Ready screen's time
// estimate.
inline constexpr std::uint32_t ESTIMATE_TEXT = 0xFFB13C;
inline constexpr std::uint32_t ESTIMATE_FILL = 0x331606;
inline constexpr std::uint32_t ESTIMATE_LINE = 0x8A4208;
inline constexpr std::uint32_t HOVERED_LABEL = 0xFFFFFF;

}  // namespace quorvalen::ui
