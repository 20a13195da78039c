/*
 * Turns German abort texts into English, recovers a text from a caught failure, and reads the stop
 * flag for the measurement.
 */
#include "szenen/geraet/abbruch.h"

#include <utility>

#include "bench/stop_flag.h"
#include "plattform/fatal.h"

namespace quorvalen {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never scanned again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::string fmt_abort_cause(std::string_view text) {
  std::string out(text);
  const std::pair<std::string_view, std::string_view> words[] = {{"Geraetverlust", "device lost"},
                                                                 {"GPU-Fehler", "GPU error"},
                                                                 {"kuenstlich ausgeloest", "artificially triggered"},
                                                                 {"Panik", "panic"}};
  // The pairs are applied in order, each one to the result of the previous one.
  for (auto [from, to] : words) replace_all(out, from, to);
  return out;
}

std::string panic_payload_text(const std::exception_ptr& failure) {
  try {
    // The failure is rethrown so the handlers can tell its type. A FatalUnwind gives its own text,
    // or "unbekannt" if it has none.
    std::rethrow_exception(failure);
  } catch (const FatalUnwind& unwind) {
    return unwind.info.text.value_or("unbekannt");
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unbekannt";
  }
}

bool scene_stop_requested() { return STOP_REQUESTED.load(); }

}  // namespace quorvalen
