#include "szenen/ergebnis/fortschritt.h"

#include "bench/progress.h"

namespace quorvalen {

void report_scene_start(std::string_view title, std::string_view subtitle, bool in_window) {
  emit_progress(SceneEvent{SceneTexts{title, subtitle, static_cast<uint8_t>(in_window ? 1 : 0)}});
}

void report_scene_end() { emit_progress(SceneEvent{SceneEnd{}}); }

void send_scene_progress(uint32_t has_current, float current_rate, float average_rate) {
  emit_scene_progress(SceneRates{current_rate, has_current, average_rate});
}

}  // namespace quorvalen
