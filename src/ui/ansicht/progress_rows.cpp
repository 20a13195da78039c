/*
 * Works out, for each frame and from the window state alone, what the measuring screens show: the
 * status rows, the overall fraction and the English step labels. section_status turns a panel's
 * state into a RowStatus, and device_row_status narrows it to one unit label. section_summary_row
 * and add_device_rows join those statuses with the hardware's DeviceLines to build rows.
 * build_progress_rows puts together the processor, memory, graphics and drive rows, and
 * build_compact_progress_rows keeps the first two and adds one summary row each for graphics and
 * drives. Nothing is stored between calls.
 */
#include "ui/ansicht/progress_rows.h"

#include <algorithm>
#include <cctype>

#include "ui/ansicht/palette.h"

namespace quorvalen::ui {

namespace {

// Indexed by the ended PanelState values.
const char* const STATUS_REASONS[] = {"no card answered", "no drive measured", "skipped"};

// A function-local static lets gpu_lines and drive_lines return a reference even when there is no
// hardware summary.
const std::vector<DeviceLine>& no_lines() {
  static const std::vector<DeviceLine> none;
  return none;
}

const std::vector<DeviceLine>& gpu_lines(const WindowApp& app) {
  return app.hardware ? app.hardware->gpus : no_lines();
}
const std::vector<DeviceLine>& drive_lines(const WindowApp& app) {
  return app.hardware ? app.hardware->drives : no_lines();
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Copies the panel's started and total step counts so that row_status_text can print "n of m".
RowStatus running(bool active, const Panel& p, float progress) {
  return {RowStatus::Kind::Running, active, progress, p.steps_started, p.steps_total, {}};
}

// The remaining fields stay at their defaults, so any two Done statuses compare equal.
RowStatus done() {
  RowStatus status;
  status.kind = RowStatus::Kind::Done;
  return status;
}

RowStatus ended(PanelState state) {
  // Uses the state's underlying value as the index into STATUS_REASONS.
  return {RowStatus::Kind::Ended, false, 0, 0, 0, STATUS_REASONS[static_cast<std::size_t>(state)]};
}

// The steps before the last one started; the last counts too once the panel is idle.
std::uint64_t finished_steps(const Panel& p, bool count_last) {
  // Example: with 3 steps started, the result is 2 while running and 3 once idle. A count of 0
  // stays 0 and does not wrap around.
  if (count_last) return p.steps_started;
  return p.steps_started == 0 ? 0 : p.steps_started - 1;
}

float fraction(std::uint64_t done, std::uint64_t total) {
  // Dividing by at least 1 avoids division by zero: 5 done of 0 total gives 5/1, which is then
  // capped at 1.
  return std::min(1.0f, static_cast<float>(done) / static_cast<float>(std::max<std::uint64_t>(total, 1)));
}

// How far the physics scenes are: each counts 60 % while it precomputes and 80 % once shown.
float physics_progress(const WindowApp& app) {
  // The ternary's condition is the whole && expression. Scene 0 half precomputed gives (0 + 0.3) *
  // 0.5 = 0.15. Scene 1 shown gives (1 + 0.8) * 0.5 = 0.9. The full 1 comes only from physics_done
  // in the callers.
  const float f = app.scene && app.scene->in_window ? 0.8f : 0.6f * app.physics_fraction;
  return std::clamp((static_cast<float>(app.physics_index) + f) * 0.5f, 0.0f, 1.0f);
}

// Ended counts as complete, so a skipped or absent section does not hold back overall_progress.
double panel_fraction(const WindowApp& app, Section section) {
  const RowStatus status = section_status(app, section);
  switch (status.kind) {
    case RowStatus::Kind::Done:
    case RowStatus::Kind::Ended: return 1;
    case RowStatus::Kind::Waiting: return 0;
    case RowStatus::Kind::Running: return status.progress;
  }
  return 0;
}

bool starts_with(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Example: "1t_ccd0" gives "single core on CCD 0", and any run of underscores after "1t" is
// dropped. Unknown rest "1t_x" gives "single core (x)". Other suffixes are returned unchanged.
std::string processor_suffix_text(std::string_view suffix) {
  if (suffix == "nt") return "all cores";
  if (suffix == "1t") return "single core";
  if (suffix.size() > 2 && starts_with(suffix, "1t")) {
    std::string_view rest = suffix.substr(2);
    while (starts_with(rest, "_")) rest.remove_prefix(1);
    if (rest.size() > 3 && starts_with(rest, "ccd")) return "single core on CCD " + std::string(rest.substr(3));
    if (rest == "p-kerne") return "single P-core";
    if (rest == "e-kerne") return "single E-core";
    if (rest == "lpe-kerne") return "single low-power E-core";
    return "single core (" + std::string(rest) + ")";
  }
  return std::string(suffix);
}

// The id without a trailing unit number ("_g2", "_d1").
std::string_view without_unit_number(std::string_view id) {
  // Only a last part of 'g' or 'd' followed by at least one digit is cut: "gpu_fp32_fma_g2"
  // becomes "gpu_fp32_fma". "ssd_seq_read" and "x_g" stay whole.
  const std::size_t cut = id.rfind('_');
  if (cut == std::string_view::npos) return id;
  const std::string_view unit = id.substr(cut + 1);
  if (unit.size() < 2 || (unit[0] != 'g' && unit[0] != 'd')) return id;
  for (char c : unit.substr(1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return id;
  }
  return id.substr(0, cut);
}

}  // namespace

// Waiting yields a default RowStatus.
RowStatus section_status(const WindowApp& app, Section section) {
  const Panel& p = app.panel(section);
  switch (p.state) {
    case PanelState::Waiting: return {};
    case PanelState::Done: return done();
    case PanelState::Running: {
      // Running progress is (unit_index + this unit's step fraction) / unit_count. Example: unit 1
      // of 2 with 3 of 4 steps finished gives (1 + 0.75) / 2 = 0.875.
      const float unit = fraction(finished_steps(p, p.idle), p.steps_total);
      const float progress = std::min(1.0f, (static_cast<float>(p.unit_index) + unit) /
                                                static_cast<float>(std::max<std::uint64_t>(p.unit_count, 1)));
      return running(app.current_section == section, p, progress);
    }
    case PanelState::NoCard:
    case PanelState::NoDrive:
    case PanelState::Skipped: return ended(p.state);
  }
  return {};
}

RowStatus device_row_status(const WindowApp& app, Section section, const std::string& label) {
  const Panel& p = app.panel(section);
  // While the panel runs, only the label equal to unit_label is Running, and its progress covers
  // just this unit's steps with the last started one not counted. Finished units are Done and the
  // rest are Waiting. Otherwise every row takes the section's status.
  if (p.state == PanelState::Running) {
    if (label == p.unit_label) {
      return running(app.current_section == section, p, fraction(finished_steps(p, false), p.steps_total));
    }
    return contains(p.finished_units, label) ? done() : RowStatus{};
  }
  return section_status(app, section);
}

std::pair<std::string, std::optional<std::string>> find_device_line(const std::vector<DeviceLine>& lines,
                                                                    const std::string& label) {
  // Lines without a match_name never match, and the first matching line wins.
  for (const DeviceLine& line : lines) {
    if (line.match_name && *line.match_name == label) return {line.name, line.detail};
  }
  return {label, std::nullopt};
}

ProgressRow section_summary_row(const WindowApp& app, Section section, const std::string& caption,
                                const std::vector<DeviceLine>& lines) {
  const Panel& p = app.panel(section);
  ProgressRow row{{}, std::nullopt, section_status(app, section), caption};
  // While a labelled unit runs, the row names it, for example "2 of 3: <name>" when there are at
  // least two units.
  if (!p.unit_label.empty() && p.state == PanelState::Running) {
    auto [title, detail] = find_device_line(lines, p.unit_label);
    row.title = p.unit_count >= 2
                    ? std::to_string(p.unit_index + 1) + " of " + std::to_string(p.unit_count) + ": " + title
                    : std::move(title);
    row.detail = std::move(detail);
    return row;
  }
  // Otherwise the title joins the names of every line that is not NotMeasured, falling back to
  // "Graphics" or "Drive".
  for (const DeviceLine& line : lines) {
    if (line.status.kind == DeviceStatus::Kind::NotMeasured) continue;
    row.title += (row.title.empty() ? "" : ", ") + line.name;
  }
  if (row.title.empty()) row.title = section == Section::Graphics ? "Graphics" : "Drive";
  return row;
}

void add_device_rows(std::vector<ProgressRow>& rows, const WindowApp& app, Section section, const std::string& caption,
                     const std::vector<DeviceLine>& lines) {
  // keys holds every row's match key, so that panel units which no measured line names get exactly
  // one extra row each.
  std::vector<std::string> keys;
  for (const DeviceLine& line : lines) {
    if (line.status.kind != DeviceStatus::Kind::Measured) continue;
    // This is the same key device_row_status compares against unit_label and finished_units.
    const std::string key = line.match_name.value_or(line.name);
    rows.push_back({line.name, line.detail, device_row_status(app, section, key), caption});
    keys.push_back(key);
  }
  // When no line is Measured, the section gets one summary row instead.
  if (keys.empty()) {
    rows.push_back(section_summary_row(app, section, caption, lines));
    return;
  }
  // Units the panel knows that no measured line names get rows of their own.
  const Panel& p = app.panel(section);
  std::vector<std::string> labels = p.finished_units;
  if (!p.unit_label.empty()) labels.push_back(p.unit_label);
  for (const std::string& label : labels) {
    // The label is also pushed to keys, so a label that appears twice yields only one row.
    if (contains(keys, label)) continue;
    keys.push_back(label);
    rows.push_back({label, std::nullopt, device_row_status(app, section, label), caption});
  }
}

std::vector<ProgressRow> build_progress_rows(const WindowApp& app) {
  const HardwareSummary* hw = app.hardware ? &*app.hardware : nullptr;
  std::vector<ProgressRow> rows;
  ProgressRow processor{hw ? hw->cpu_name : "Processor", hw ? hw->cores_text : std::nullopt,
                        section_status(app, Section::Processor), "Processor"};
  if (app.physics_running) {
    // The two physics scenes are the processor row's two steps.
    const std::uint64_t step = std::min<std::uint64_t>(app.physics_index + 1, 2);
    processor.status = {RowStatus::Kind::Running, true, app.physics_done ? 1.0f : physics_progress(app), step, 2, {}};
  }
  rows.push_back(std::move(processor));
  rows.push_back({hw && hw->memory_text ? *hw->memory_text : "Memory", std::nullopt,
                  section_status(app, Section::Memory), "Memory"});
  add_device_rows(rows, app, Section::Graphics, "Graphics", gpu_lines(app));
  add_device_rows(rows, app, Section::Drive, "Drive", drive_lines(app));
  return rows;
}

std::vector<ProgressRow> build_compact_progress_rows(const WindowApp& app) {
  std::vector<ProgressRow> rows = build_progress_rows(app);
  // build_progress_rows always pushes processor and memory first and at least one row per device
  // section, so resize(2) only trims and keeps those two.
  rows.resize(2);
  rows.push_back(section_summary_row(app, Section::Graphics, "Graphics", gpu_lines(app)));
  rows.push_back(section_summary_row(app, Section::Drive, "Drives", drive_lines(app)));
  return rows;
}

std::pair<std::string, std::uint32_t> row_status_text(const RowStatus& status) {
  switch (status.kind) {
    case RowStatus::Kind::Waiting: return {"waiting", TEXT_MUTED};
    case RowStatus::Kind::Running: {
      const std::uint32_t colour = status.active ? TEXT_STRONG : TEXT;
      if (status.steps_total == 0) return {"starting", colour};
      // The step is clamped to 1..total: 0 started of 5 shows "1 of 5", and 7 of 5 shows "5 of 5".
      // A total of 0 shows "starting".
      const std::uint64_t step = std::min(status.steps_total, std::max<std::uint64_t>(status.steps_started, 1));
      return {std::to_string(step) + " of " + std::to_string(status.steps_total), colour};
    }
    case RowStatus::Kind::Done: return {"done", DONE_GREEN};
    case RowStatus::Kind::Ended: return {status.reason, TEXT_MUTED};
  }
  return {};
}

float overall_progress(const WindowApp& app) {
  const double t0 = static_cast<double>(app.panel(Section::Processor).steps_total);
  const double t1 = static_cast<double>(app.panel(Section::Memory).steps_total);
  const double processor = panel_fraction(app, Section::Processor);
  // Processor and memory combine, weighted by their step totals, into one share of weight 152.
  // When both totals are 0, the processor fraction alone is used.
  const double c = t0 + t1 > 0 ? (t0 * processor + t1 * panel_fraction(app, Section::Memory)) / (t0 + t1) : processor;
  const double scenes = app.physics_done ? 1.0 : app.physics_running ? physics_progress(app) : 0.0;
  // Graphics weighs 56 per unit, drives 32 per unit, and scenes 35 unless turned off. Example:
  // only processor and memory done, with one card, one drive and scenes on, gives 152 / 275 ≈
  // 0.553.
  const double wg = 56.0 * static_cast<double>(std::max<std::uint64_t>(app.panel(Section::Graphics).unit_count, 1));
  const double wd = 32.0 * static_cast<double>(std::max<std::uint64_t>(app.panel(Section::Drive).unit_count, 1));
  const double ws = app.scenes_off ? 0.0 : 35.0;
  const double sum =
      152 * c + wg * panel_fraction(app, Section::Graphics) + wd * panel_fraction(app, Section::Drive) + ws * scenes;
  return static_cast<float>(std::clamp(sum / (152 + wg + wd + ws), 0.0, 1.0));
}

// Tries exact ids first, then processor kernels as prefix + '_' + suffix, then unit kernels after
// removing the unit number. Unknown ids are returned verbatim, so "cpu_int_scalar_nt" gives
// "Integer math, all cores".
std::string step_label(std::string_view step_id) {
  if (step_id.empty()) return {};
  static const std::pair<std::string_view, const char*> NAMED[] = {
      {"vorlauf", "Warm-up"},
      {"probelauf", "Quick check of each card"},
      {"testdatei", "Creating the test file"},
      {"vorpruefung", "Checking that the PC is idle"},
      {"skalierungskurve", "Scaling from one thread to all"}};
  for (const auto& [id, label] : NAMED) {
    if (step_id == id) return label;
  }
  static const std::pair<std::string_view, const char*> PROCESSOR_KERNELS[] = {
      {"cpu_int_scalar", "Integer math"},  {"cpu_fp_simd", "Floating-point vector math"},
      {"cpu_branch", "Branch prediction"}, {"cpu_crypto", "Encryption (AES)"},
      {"cpu_compress", "Compression"},     {"cpu_mem_bw", "Bandwidth"},
      {"cpu_mem_lat", "Latency"}};
  for (const auto& [prefix, label] : PROCESSOR_KERNELS) {
    // The size check requires at least one character after the underscore, so "cpu_branch_" alone
    // falls through.
    if (step_id.size() > prefix.size() + 1 && starts_with(step_id, prefix) && step_id[prefix.size()] == '_') {
      return std::string(label) + ", " + processor_suffix_text(step_id.substr(prefix.size() + 1));
    }
  }
  static const std::pair<std::string_view, const char*> UNIT_KERNELS[] = {
      {"gpu_fp32_fma", "Shader math (FP32)"},
      {"gpu_mem_linear", "Memory bandwidth"},
      {"gpu_mem_scattered", "Scattered memory access"},
      {"gpu_q4_matvec", "AI text generation (4-bit model)"},
      {"gpu_atomic_add", "Atomic operations"},
      {"gpu_raster_fill", "Pixel fill rate"},
      {"gpu_link_h2d", "PCIe transfer to the card"},
      {"gpu_link_d2h", "PCIe transfer from the card"},
      {"ssd_seq_read", "Sequential read"},
      {"ssd_seq_write", "Sequential write"},
      {"ssd_rand4k_qd1", "Random 4K reads, one at a time"},
      {"ssd_rand4k_qd32", "Random 4K reads, 32 at once"}};
  const std::string_view base = without_unit_number(step_id);
  for (const auto& [id, label] : UNIT_KERNELS) {
    if (base == id) return label;
  }
  return std::string(step_id);
}

}  // namespace quorvalen::ui
