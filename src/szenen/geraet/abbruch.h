// Texts of a scene that ended early: the English form of a German abort text, the text of a
// caught failure, and the stop check handed to the measurement.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quorvalen {

// "Geraetverlust" -> "device lost", "GPU-Fehler" -> "GPU error", "kuenstlich ausgeloest" ->
// "artificially triggered", "Panik" -> "panic"; everything else unchanged.
std::string fmt_abort_cause(std::string_view text);

// The text of a fatal error or exception that ended a scene; "unbekannt" when it has none.
std::string panic_payload_text(const std::exception_ptr& failure);

// Whether STOP_REQUESTED is set.
bool scene_stop_requested();

}  // namespace quorvalen
