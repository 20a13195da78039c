/*
 * Builds named window states for the view tests by feeding scripted message sequences through
 * apply_all, always with the fixed CLOCK. Each script starts from sample_summary and appends
 * message blocks in the order a run sends them: hardware, processor part, graphics part, drive
 * part, findings, send phases and the final outcome. Some scripts then set WindowApp fields
 * directly, such as the elapsed time, the clock start or an open dialog. The shared prefixes
 * measured_until_graphics and whole_run let later states extend earlier ones. scripted_cases pairs
 * each script with its name.
 */
#include "scripted_states.h"

#include <cstdlib>
#include <iostream>

namespace quorvalen::ui {

namespace {

// Passed to every apply_ui_message call in apply_all. Any clock-dependent state therefore comes
// out the same on every run, 1000 s after the clock's epoch.
const MonotonicClock::time_point CLOCK{std::chrono::seconds(1000)};

// A device row marked measured. The three texts go into DeviceLine in the order name, detail,
// match.
DeviceLine measured(std::string name, std::optional<std::string> detail, std::optional<std::string> match) {
  return {std::move(name), std::move(detail), std::move(match), DeviceStatus::measured()};
}

UiMessage step(StepUpdate update) { return message::Step{std::move(update)}; }

// Announces one step by id in the given section. The view tests and the graphics question reuse
// it.
UiMessage started(const char* id, Section section) { return step(step_update::StepStarted{id, section}); }

// The processor part from its first to its last step.
std::vector<UiMessage> processor_part() {
  // The announced sizes (14 processor, 3 memory) are not the counts of steps started here, which
  // are six processor and two memory steps. PartFinished follows the last one directly.
  return {message::PartStarted{Section::Processor},           step(step_update::SectionSize{14, Section::Processor}),
          step(step_update::SectionSize{3, Section::Memory}), started("vorpruefung", Section::Processor),
          started("cpu_int_scalar_1t", Section::Processor),   started("cpu_int_scalar_nt", Section::Processor),
          started("cpu_fp_simd_1t", Section::Processor),      started("cpu_mem_bw_nt", Section::Memory),
          started("cpu_mem_lat_1t", Section::Memory),         started("cpu_crypto_nt", Section::Processor),
          started("skalierungskurve", Section::Processor),    message::PartFinished{Section::Processor}};
}

// The first card's first three kernels.
std::vector<UiMessage> graphics_begun() {
  // Leaves the graphics part open with no PartFinished, so states built on it stay in the middle
  // of the first card.
  return {message::PartStarted{Section::Graphics},
          step(step_update::SectionBegins{"AMD Radeon RX 7900 XTX", 1, 2, 8, Section::Graphics}),
          started("gpu_fp32_fma", Section::Graphics), started("gpu_mem_linear", Section::Graphics),
          started("gpu_mem_scattered", Section::Graphics)};
}

std::vector<UiMessage> rest_of_run() {
  // Carries on from graphics_begun without a PartStarted for graphics, so it is only valid
  // appended after it. It finishes with the second card, runs two drives and ends with an empty
  // Findings message.
  return {step(step_update::SectionBegins{"AMD Radeon(TM) Graphics", 2, 2, 6, Section::Graphics}),
          started("gpu_fp32_fma_g2", Section::Graphics),
          message::PartFinished{Section::Graphics},
          message::PartStarted{Section::Drive},
          step(step_update::SectionBegins{"/ Samsung SSD 990 PRO 2TB", 1, 2, 5, Section::Drive}),
          started("ssd_seq_read_d1", Section::Drive),
          step(step_update::SectionBegins{"/home WDC WD40EFRX-68N32N0", 2, 2, 5, Section::Drive}),
          started("ssd_rand4k_qd32_d2", Section::Drive),
          message::PartFinished{Section::Drive},
          message::Findings{}};
}

// Moves each element out of `more`, which is taken by value, so the caller's temporary is consumed
// rather than copied.
void append(std::vector<UiMessage>& to, std::vector<UiMessage> more) {
  for (UiMessage& m : more) to.push_back(std::move(m));
}

std::vector<UiMessage> measured_until_graphics(HardwareSummary summary) {
  // The hardware message goes first so that the parts that follow land on a state that already has
  // a summary.
  std::vector<UiMessage> messages{message::Hardware{std::move(summary)}};
  append(messages, processor_part());
  append(messages, graphics_begun());
  return messages;
}

std::vector<UiMessage> whole_run() {
  std::vector<UiMessage> messages = measured_until_graphics(sample_summary());
  append(messages, rest_of_run());
  return messages;
}

// A 64×36 picture packed as 0xRRGGBB with a zero top byte, pushed row by row so pixel (x, y) sits
// at index y*64+x. Red rises 3 per column (40 at x=0 to 229 at x=63) and green rises 4 per row (30
// to 170). Blue alternates between 150 and 90 in 8×6 blocks: (0,0) gives 0+0 even, so 150; (8,0)
// gives 1, odd, so 90.
std::shared_ptr<const ScenePreview> gradient_preview() {
  auto preview = std::make_shared<ScenePreview>();
  preview->width = 64;
  preview->height = 36;
  for (std::uint32_t y = 0; y < preview->height; ++y) {
    for (std::uint32_t x = 0; x < preview->width; ++x) {
      const std::uint32_t red = 40 + x * 3;
      const std::uint32_t green = 30 + y * 4;
      const std::uint32_t blue = (x / 8 + y / 6) % 2 ? 90 : 150;
      preview->pixels.push_back(red << 16 | green << 8 | blue);
    }
  }
  return preview;
}

SentInfo sent_info(std::vector<FindingLine> findings) {
  SentInfo info;
  info.result_url = "https://results.quorvalen.example/r/7M2K9Q4XWJ8T3VR6BNC1DFHPGS";
  // The address is result_url with a fragment appended. Enter on the Sent screen opens this field,
  // not result_url.
  info.address = info.result_url + "#key=QX4D8M2R7T1V9B3N6K5W0PZHJC";
  info.run_id = "7M2K9Q4XWJ8T3VR6BNC1DFHPGS";
  info.findings = std::move(findings);
  info.newer_version = "1.2.0 (https://quorvalen.example/download)";
  info.browser_opened = 1;
  return info;
}

std::vector<FindingLine> few_findings() {
  return {{"Memory runs in single-channel mode: 1 of 2 channels populated. Bandwidth-heavy work runs at about half "
           "speed.",
           1},
          {"The graphics card's PCIe link runs at x8 instead of x16.", 2},
          {"Background load was low during the run.", 0}};
}

// A nonzero pending_runs moves the scenes switch lower; ScenesSwitchBelowTheNotices expects the
// switch 20 units further down.
void script_ready(WindowApp& app) {
  HardwareSummary summary = sample_summary();
  summary.pending_runs = 2;
  apply_all(app, {message::Hardware{std::move(summary)}});
}

void script_measuring(WindowApp& app) {
  apply_all(app, measured_until_graphics(sample_summary()));
  // Set after the messages so the shown time is fixed. The tests' format_elapsed truncates, so
  // 312.4 s shows as 5:12.
  app.clock_start = CLOCK;
  app.elapsed_s = 312.4;
}

void script_scene_running(WindowApp& app) {
  std::vector<UiMessage> messages = measured_until_graphics(sample_summary());
  messages.push_back(message::Scene{scene_update::Start{"Burnout", "Radeon RX 7900 XTX", true}});
  // The two rates straddle the format_rate rule of whole numbers from 10 upward, so 58.7 and 61.2
  // show as 59 and 61.
  messages.push_back(message::Scene{scene_update::Rates{1, 58.7f, 61.2f}});
  messages.push_back(message::Scene{scene_update::Preview{gradient_preview()}});
  messages.push_back(message::Scene{scene_update::Progress{0.35f}});
  apply_all(app, std::move(messages));
  app.elapsed_s = 401.9;
}

void script_sending(WindowApp& app) {
  std::vector<UiMessage> messages = whole_run();
  // Phases 0 to 2 only. script_sent adds phase 3 before its Sent message.
  for (std::uint8_t phase : {0, 1, 2}) messages.push_back(message::SendPhase{phase});
  apply_all(app, std::move(messages));
  app.elapsed_s = 612;
}

void script_sent(WindowApp& app) {
  std::vector<UiMessage> messages = whole_run();
  for (std::uint8_t phase : {0, 1, 2, 3}) messages.push_back(message::SendPhase{phase});
  // The earlier-runs line arrives before Sent, so the Sent screen draws both.
  messages.push_back(message::EarlierRuns{{"Earlier run sent: https://results.quorvalen.example/r/2B7QK"}});
  messages.push_back(message::Sent{sent_info(few_findings())});
  apply_all(app, std::move(messages));
}

void script_not_sent(WindowApp& app) {
  std::vector<UiMessage> messages = whole_run();
  messages.push_back(message::SendPhase{0});
  messages.push_back(message::SendPhase{1});
  // Code 0 is the one TheCloseRequestActsByScreen expects to close the window with exit code 0.
  messages.push_back(message::NotSent{"Not sent",
                                      {"Reason: curl-Fehler 7: Could not connect to server",
                                       "The run waits in ~/.local/share/Quorvalen and is sent at the next start."},
                                      0});
  apply_all(app, std::move(messages));
}

void script_stopped(WindowApp& app) {
  std::vector<UiMessage> messages = measured_until_graphics(sample_summary());
  // Stopped arrives in the middle of the graphics part, with no PartFinished before it.
  messages.push_back(message::Stopped{});
  apply_all(app, std::move(messages));
}

void script_confirm_stop(WindowApp& app) {
  script_measuring(app);
  // Opened directly rather than through close_requested, so this state is only the drawn dialog
  // over the measuring screen.
  app.dialog = {DialogKind::ConfirmStop, 0, 0};
}

void script_confirm_close(WindowApp& app) {
  script_sending(app);
  app.dialog = {DialogKind::ConfirmClose, 0, 0};
}

void script_graphics_question(WindowApp& app) {
  // Built by hand rather than with measured_until_graphics. The graphics part here has only its
  // trial step started, with no card begun, before the question arrives.
  std::vector<UiMessage> messages{message::Hardware{sample_summary()}};
  append(messages, processor_part());
  messages.push_back(message::PartStarted{Section::Graphics});
  messages.push_back(started("probelauf", Section::Graphics));
  messages.push_back(message::AskGraphics{10, 30});
  apply_all(app, std::move(messages));
  app.elapsed_s = 241;
}

void script_ready_long_names(WindowApp& app) {
  HardwareSummary summary = sample_summary();
  summary.cpu_name = "Intel(R) Xeon(R) w9-3495X Engineering Sample with an unusually long processor brand string";
  summary.cores_text = "56 cores, 112 threads";
  summary.board_text = "Supermicro X13SWA-TF Workstation Mainboard Revision 1.02 Extended ATX with remote management";
  summary.gpus[0] = measured("NVIDIA RTX 6000 Ada Generation Professional Graphics Accelerator for Workstations",
                             "48 GB", "NVIDIA RTX 6000 Ada Generation");
  // Only the status changes. The second card keeps its name and texts from sample_summary.
  summary.gpus[1].status = DeviceStatus::not_measured("Vulkan does not report this card");
  summary.drives[0] = measured("/ Samsung SSD 990 PRO with Heatsink 4TB Firmware 4B2QJXD7 NVMe Express Drive",
                               "3.7 TB · NVMe", "/ Samsung SSD 990 PRO with Heatsink 4TB");
  // Only the name changes. The detail and match texts stay those of sample_summary's second drive.
  summary.drives[1].name = "/srv/a/mount/point/deep/inside/the/tree WDC WD40EFRX-68N32N0 Red Plus";
  apply_all(app, {message::Hardware{std::move(summary)}});
}

void script_ready_many_rows(WindowApp& app) {
  HardwareSummary summary = sample_summary();
  // Two extra cards that are not measured, making four card rows. card_count stays 2 because it
  // counts the measured ones.
  summary.gpus.push_back(
      {"Microsoft Basic Render Driver", std::nullopt, std::nullopt, DeviceStatus::not_measured("virtual adapter")});
  summary.gpus.push_back(
      {"Virtual Display Adapter", std::nullopt, std::nullopt, DeviceStatus::not_measured("virtual adapter")});
  // The nine drives replace all three of the sample, including the unmounted one.
  summary.drives.clear();
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "/mnt/disk" + std::to_string(i) + " Seagate IronWolf Pro ST16000NT001";
    summary.drives.push_back(measured(name, "16 TB · SATA", name));
  }
  summary.drive_count = 9;
  // 240 + 56 + 256 = 552 s.
  summary.estimate_s = 240 + 56 + 32 * 8;
  apply_all(app, {message::Hardware{std::move(summary)}});
}

void script_sent_many_findings(WindowApp& app) {
  std::vector<FindingLine> findings;
  // The second field cycles 1, 2, 0 as i runs from 1: i=1 gives 1, i=3 gives 0.
  for (int i = 1; i <= 9; ++i) {
    findings.push_back({"Finding " + std::to_string(i) +
                            ": the processor's clock fell below its base clock for 14 s while all cores were loaded; "
                            "the cooler may not keep up with the heat, or a power limit is set lower than the "
                            "processor's own.",
                        static_cast<std::uint8_t>(i % 3)});
  }
  std::vector<UiMessage> messages = whole_run();
  // Only the last phase is sent before Sent, unlike script_sent, which sends all four.
  messages.push_back(message::SendPhase{3});
  messages.push_back(message::Sent{sent_info(std::move(findings))});
  apply_all(app, std::move(messages));
}

}  // namespace

// Aborts rather than returning an error, so every caller can take the fonts as a plain value. Each
// view test depends on them, and only this one directory is searched.
Schriften dejavu_fonts() {
  Ergebnis<Schriften> fonts = load_ui_fonts_from({"/usr/share/fonts/truetype/dejavu"});
  if (!fonts.ok()) {
    std::cerr << "the DejaVu fonts are needed: " << fonts.fehler() << "\n";
    std::abort();
  }
  return std::move(fonts).wert();
}

WindowApp new_window_app(std::vector<UiAnswer>* answers) {
  // The lambda keeps the raw pointer. A null pointer drops each answer; otherwise the vector must
  // outlive the returned window.
  return WindowApp(dejavu_fonts(), [answers](UiAnswer answer) {
    if (answers) answers->push_back(answer);
  });
}

HardwareSummary sample_summary() {
  HardwareSummary summary;
  summary.cpu_name = "AMD Ryzen 7 7800X3D";
  summary.cores_text = "8 cores, 16 threads";
  summary.memory_text = "32 GB \u00b7 2 modules \u00b7 6000 MT/s";
  summary.board_text = "ASUS ROG STRIX B650E-F GAMING WIFI";
  summary.gpus = {measured("Radeon RX 7900 XTX", "24 GB", "AMD Radeon RX 7900 XTX"),
                  measured("Radeon Graphics", "512 MB", "AMD Radeon(TM) Graphics")};
  // Two drives are measured and the third is not, so drive_count is 2, matching card_count for the
  // two measured cards.
  summary.drives = {measured("/ Samsung SSD 990 PRO 2TB", "1.9 TB \u00b7 NVMe", "/ Samsung SSD 990 PRO 2TB"),
                    measured("/home WDC WD40EFRX-68N32N0", "4 TB \u00b7 SATA", "/home WDC WD40EFRX-68N32N0"),
                    {"SanDisk Ultra", "64 GB \u00b7 USB", std::nullopt, DeviceStatus::not_measured("no mount point")}};
  summary.card_count = 2;
  summary.drive_count = 2;
  // 328 s, which estimate_minutes in the format tests rounds up to 6 minutes.
  summary.estimate_s = 328;
  return summary;
}

void apply_all(WindowApp& app, std::vector<UiMessage> messages) {
  // Ignores the AfterMessage each call returns, so a message that asks to close the window only
  // changes the state here.
  for (UiMessage& m : messages) apply_ui_message(app, std::move(m), CLOCK);
}

const std::vector<ScriptedCase>& scripted_cases() {
  // Built once on first call and returned by reference. "detecting" applies no message and is the
  // fresh window state.
  static const std::vector<ScriptedCase> cases = {
      {"detecting", [](WindowApp&) {}},
      {"ready", script_ready},
      {"measuring", script_measuring},
      {"scene_running", script_scene_running},
      {"sending", script_sending},
      {"sent", script_sent},
      {"not_sent", script_not_sent},
      {"stopped", script_stopped},
      {"confirm_stop", script_confirm_stop},
      {"confirm_close", script_confirm_close},
      {"graphics_question", script_graphics_question},
      {"ready_long_names", script_ready_long_names},
      {"ready_many_rows", script_ready_many_rows},
      {"sent_many_findings", script_sent_many_findings},
  };
  return cases;
}

}  // namespace quorvalen::ui
