/*
 * Turns the argument list into CliOptions in one left-to-right pass; options taking a value
 * consume the following argument, and an unknown or retired switch ends the parse with a German
 * error text.
 */
#include "report/cli_options.h"

#include "util/decimal.h"

namespace quorvalen {
namespace {

// --sensors is refused with this explanation instead of the generic unknown-switch error.
constexpr const char* SENSORS_GONE =
    "--sensors gibt es nicht mehr. Die CPU-Temperatur liest jeder Lauf ueber hwmon, wo der Kernel sie anbietet; "
    "die Leistungsaufnahme der CPU steht unter Linux nur mit Root-Rechten offen, und die verlangt Quorvalen nicht "
    "('kein Installer, keine Systemaenderung'). Was ohne erhoehte Rechte geht, misst jeder Lauf von sich aus.";

Ergebnis<std::string> only_group(const std::string& value) {
  if (value == "cpu" || value == "cpu-1t" || value == "gpu" || value == "storage") return value;
  return fehler("unbekannte Gruppe '" + value + "': cpu, cpu-1t, gpu oder storage");
}

Ergebnis<DriveScope> drive_scope(const std::string& value) {
  if (value == "system") return DriveScope::System;
  if (value == "alle") return DriveScope::All;
  return fehler("unbekannt '" + value + "': system oder alle");
}

Ergebnis<std::uint32_t> repeat_count(const std::string& value) {
  auto number = parse_u32_decimal(value);
  if (!number) return fehler("'" + value + "' ist keine Zahl");
  // Bounds are inclusive: 3 and 99 pass, 2 and 100 fail.
  if (*number < 3 || *number > 99) return fehler("--repeats liegt zwischen 3 und 99");
  return *number;
}

}  // namespace

Ergebnis<CliOptions> parse_cli_options(const std::vector<std::string>& arguments) {
  CliOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // The value is the next argument, whatever it looks like.
    auto value = [&](const char* missing) -> Ergebnis<std::string> {
      if (i + 1 >= arguments.size()) return fehler(missing);
      // Advances the loop index, so the consumed value is not read again as a switch; for example
      // '--only --help' takes '--help' as the group and fails.
      return arguments[++i];
    };
    if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--only") {
      QV_WERT(std::string text, value("--only braucht eine Gruppe: cpu, cpu-1t, gpu oder storage"));
      // Repeating an option is allowed; the last occurrence overwrites earlier ones.
      QV_WERT(options.only, only_group(text));
    } else if (argument == "--laufwerke") {
      QV_WERT(std::string text, value("--laufwerke braucht: system oder alle"));
      QV_WERT(options.laufwerke, drive_scope(text));
    } else if (argument == "--repeats") {
      QV_WERT(std::string text, value("--repeats braucht eine Zahl"));
      QV_WERT(options.repeats, repeat_count(text));
    } else if (argument == "--delete") {
      QV_WERT(options.delete_target,
              value("--delete braucht die Datei, die \"Save run\" auf der Ergebnisseite gespeichert hat"));
    } else if (argument == "--retry") {
      options.retry = true;
    } else if (argument == "--pci") {
      options.pci = true;
    } else if (argument == "--telemetrie") {
      options.telemetrie = true;
    } else if (argument == "--info") {
      options.info = true;
    } else if (argument == "--report") {
      options.report = true;
    } else if (argument == "--licenses") {
      options.licenses = true;
    } else if (argument == "--sensors") {
      return fehler(SENSORS_GONE);
    } else {
      return fehler("unbekannter Schalter '" + argument + "'");
    }
  }
  return options;
}

// An explicit --laufwerke overrides --only: '--laufwerke system --only storage' returns false.
bool measures_all_drives(const CliOptions& options) {
  switch (options.laufwerke) {
    case DriveScope::All: return true;
    case DriveScope::System: return false;
    case DriveScope::Default: break;
  }
  // Reached only without --laufwerke: '--only storage' gives true, any other group or no --only
  // gives false.
  return options.only == std::optional<std::string>("storage");
}

}  // namespace quorvalen
