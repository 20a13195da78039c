// What the guard knows about the watched process: the latest of every message kind.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fehlerbericht/fehlerbericht.h"

namespace quorvalen {

struct LetztePanik {
  std::optional<std::string> message;
  std::optional<std::string> location;
};

struct LetzteAusnahme {
  std::string code;
  std::optional<std::string> module;
  std::optional<std::string> offset;
};

struct WaechterZustand {
  std::optional<Hardware> hardware;
  std::vector<HergangZeile> hergang;  // no bound: the report's size limit cuts it
  std::vector<GeraetTelemetrie> telemetry_last;
  std::vector<Messwert> measured;
  std::string last_line;
  std::optional<SystemKurz> system;
  std::optional<LetztePanik> last_panic;
  std::optional<LetzteAusnahme> last_exception;
  bool measuring = false;
  bool ended = false;
};

// Applies one pipe line; lines it cannot use change nothing.
void handle_guard_message(WaechterZustand& state, const std::string& text);

}  // namespace quorvalen
