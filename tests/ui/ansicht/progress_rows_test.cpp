/*
 * Checks how the progress screen names and fills its rows. step_label turns step ids into readable
 * labels, and row_status_text gives each RowStatus a text and a colour. section_status,
 * build_progress_rows and build_compact_progress_rows read a WindowApp that has been fed messages
 * through apply_all. overall_progress weighs the sections into one fraction, and step_line_text
 * joins the current device with the current step.
 */
#include "ui/ansicht/progress_rows.h"

#include <gtest/gtest.h>

#include "scripted_states.h"
#include "ui/ansicht/measuring_screens.h"
#include "ui/ansicht/palette.h"

namespace quorvalen::ui {
namespace {

const MonotonicClock::time_point T0{};

// The prefix picks the label and the suffix the scope: _1t means single core, _nt all cores, and a
// known core kind or CCD suffix is named. An unknown suffix goes in brackets, and a count such as
// 4t is shown raw. A _g suffix on a graphics step is dropped only when digits follow it, and a
// drive step's _d suffix is dropped too. Ids that are not recognized come back unchanged.
TEST(StepLabel, NamesEveryKindOfStep) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"vorlauf", "Warm-up"},
      {"vorpruefung", "Checking that the PC is idle"},
      {"cpu_int_scalar_1t", "Integer math, single core"},
      {"cpu_mem_lat_nt", "Latency, all cores"},
      {"cpu_fp_simd_1t_ccd1", "Floating-point vector math, single core on CCD 1"},
      {"cpu_branch_1t_lpe-kerne", "Branch prediction, single low-power E-core"},
      {"cpu_crypto_1tp-kerne", "Encryption (AES), single P-core"},
      {"cpu_compress_1t__e-kerne", "Compression, single E-core"},
      {"cpu_mem_bw_1t_ccd", "Bandwidth, single core (ccd)"},
      {"cpu_mem_bw_1t_", "Bandwidth, single core ()"},
      {"cpu_mem_bw_4t", "Bandwidth, 4t"},
      {"cpu_branch", "cpu_branch"},
      {"cpu_branch_", "cpu_branch_"},
      {"gpu_fp32_fma", "Shader math (FP32)"},
      {"gpu_fp32_fma_g2", "Shader math (FP32)"},
      {"gpu_fp32_fma_g", "gpu_fp32_fma_g"},
      {"gpu_fp32_fma_x2", "gpu_fp32_fma_x2"},
      {"ssd_rand4k_qd32_d1", "Random 4K reads, 32 at once"},
      {"ssd_seq_write_d12", "Sequential write"},
      {"unknown_step_g3", "unknown_step_g3"},
  };
  for (const auto& [id, label] : cases) EXPECT_EQ(step_label(id), label) << id;
}

TEST(RowStatusText, TextAndColourByStatus) {
  // The arguments are the steps started, the total and whether the row is active.
  auto running = [](std::uint64_t started, std::uint64_t total, bool active) {
    return RowStatus{RowStatus::Kind::Running, active, 0, started, total, {}};
  };
  RowStatus ended;
  ended.kind = RowStatus::Kind::Ended;
  ended.reason = "skipped";
  RowStatus done;
  done.kind = RowStatus::Kind::Done;
  // An active row with 0 of 5 started reads "1 of 5", and 7 of 5 is capped at "5 of 5". A zero
  // total reads "starting". Active rows use the strong text colour.
  const std::pair<RowStatus, std::pair<std::string, std::uint32_t>> cases[] = {
      {RowStatus{}, {"waiting", TEXT_MUTED}},
      {running(0, 5, true), {"1 of 5", TEXT_STRONG}},
      {running(7, 5, false), {"5 of 5", TEXT}},
      {running(3, 0, true), {"starting", TEXT_STRONG}},
      {done, {"done", DONE_GREEN}},
      {ended, {"skipped", TEXT_MUTED}},
  };
  for (const auto& [status, expected] : cases) EXPECT_EQ(row_status_text(status), expected) << expected.first;
}

// On unit index 1 of 2, with 3 of 6 steps started, the row reads (1 + 2/6) / 2 ≈ 0.6667 while the
// last step still runs. Once the panel is idle it reads (1 + 3/6) / 2 = 0.75. The row is active
// after idle and the current section are both set.
TEST(SectionStatus, ProgressCountsTheLastStepOnceThePanelIsIdle) {
  WindowApp app = new_window_app();
  Panel& p = app.panel(Section::Processor);
  p.state = PanelState::Running;
  p.steps_started = 3;
  p.steps_total = 6;
  p.unit_index = 1;
  p.unit_count = 2;
  EXPECT_NEAR(section_status(app, Section::Processor).progress, 0.6667f, 1e-4f);
  EXPECT_FALSE(section_status(app, Section::Processor).active);
  p.idle = true;
  app.current_section = Section::Processor;
  EXPECT_FLOAT_EQ(section_status(app, Section::Processor).progress, 0.75f);
  EXPECT_TRUE(section_status(app, Section::Processor).active);
  p.state = PanelState::NoCard;
  // NoCard carries a fixed reason text.
  EXPECT_EQ(section_status(app, Section::Processor).reason, "no card answered");
}

std::vector<std::string> titles(const std::vector<ProgressRow>& rows) {
  std::vector<std::string> out;
  for (const ProgressRow& r : rows) out.push_back(r.title);
  return out;
}

// Without a summary there are four rows, one per section, all waiting.
TEST(ProgressRows, BeforeAnySummary) {
  WindowApp app = new_window_app();
  const std::vector<ProgressRow> rows = build_progress_rows(app);
  EXPECT_EQ(titles(rows), (std::vector<std::string>{"Processor", "Memory", "Graphics", "Drive"}));
  for (const ProgressRow& r : rows) EXPECT_EQ(r.status.kind, RowStatus::Kind::Waiting);
  EXPECT_EQ(rows[3].caption, "Drive");
}

// Each card gets its own row with a shortened name, and a card named only in SectionBegins follows
// the listed ones. Card 1 and the unlisted card are done because card 3 has begun. Card 3 has 2 of
// 8 steps started, and the one still running is not counted, so it reads 1/8.
TEST(ProgressRows, OneRowPerMeasuredCardAndOneForAnUnknownUnit) {
  WindowApp app = new_window_app();
  apply_all(app, {message::Hardware{sample_summary()},
                  message::Step{step_update::SectionBegins{"AMD Radeon RX 7900 XTX", 1, 3, 8, Section::Graphics}},
                  message::Step{step_update::SectionBegins{"Unlisted card", 2, 3, 8, Section::Graphics}},
                  message::Step{step_update::SectionBegins{"AMD Radeon(TM) Graphics", 3, 3, 8, Section::Graphics}},
                  message::Step{step_update::StepStarted{"gpu_fp32_fma_g3", Section::Graphics}},
                  message::Step{step_update::StepStarted{"gpu_mem_linear_g3", Section::Graphics}}});
  const std::vector<ProgressRow> rows = build_progress_rows(app);
  ASSERT_EQ(titles(rows), (std::vector<std::string>{"AMD Ryzen 7 7800X3D", "32 GB \u00b7 2 modules \u00b7 6000 MT/s",
                                                    "Radeon RX 7900 XTX", "Radeon Graphics", "Unlisted card",
                                                    "/ Samsung SSD 990 PRO 2TB", "/home WDC WD40EFRX-68N32N0"}));
  EXPECT_EQ(rows[2].status.kind, RowStatus::Kind::Done);
  EXPECT_EQ(rows[3].status.kind, RowStatus::Kind::Running);
  EXPECT_TRUE(rows[3].status.active);
  EXPECT_FLOAT_EQ(rows[3].status.progress, 1.0f / 8);  // the step started last is not yet done
  EXPECT_EQ(rows[3].detail, "512 MB");
  EXPECT_EQ(rows[4].status.kind, RowStatus::Kind::Done);
  EXPECT_FALSE(rows[4].detail.has_value());
  EXPECT_EQ(rows[5].status.kind, RowStatus::Kind::Waiting);
  EXPECT_EQ(rows[5].caption, "Drive");

  // The compact form keeps one row per section. The graphics row shows "index of total: name", and
  // the drives are joined by commas under the plural caption.
  const std::vector<ProgressRow> compact = build_compact_progress_rows(app);
  ASSERT_EQ(compact.size(), 4u);
  EXPECT_EQ(compact[2].title, "3 of 3: Radeon Graphics");
  EXPECT_EQ(compact[2].detail, "512 MB");
  EXPECT_EQ(compact[3].title, "/ Samsung SSD 990 PRO 2TB, /home WDC WD40EFRX-68N32N0");
  EXPECT_EQ(compact[3].caption, "Drives");
}

// Cards of unknown status share one row titled with their joined names, and the not-measured
// virtual card gets no row: 5 rows in all. Once a card begins, that row shows "2 of 2" and the
// name.
TEST(ProgressRows, CardsWithoutAMeasuredLineShareOneSummaryRow) {
  WindowApp app = new_window_app();
  HardwareSummary summary = sample_summary();
  summary.gpus = {{"Card A", std::nullopt, std::nullopt, DeviceStatus::unknown()},
                  {"Card B", std::nullopt, std::nullopt, DeviceStatus::unknown()},
                  {"Virtual", std::nullopt, std::nullopt, DeviceStatus::not_measured("virtual adapter")}};
  apply_all(app, {message::Hardware{summary}});
  std::vector<ProgressRow> rows = build_progress_rows(app);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2].title, "Card A, Card B");

  apply_all(app, {message::Step{step_update::SectionBegins{"NVIDIA Card B", 2, 2, 8, Section::Graphics}}});
  rows = build_progress_rows(app);
  EXPECT_EQ(rows[2].title, "2 of 2: NVIDIA Card B");
}

// Scenes fill the processor row as two steps. A share of 0.5 in the first scene gives 0.15 while
// it is not shown in the window and 0.4 once it is. Starting the second scene puts the row at
// half.
TEST(ProgressRows, PhysicsScenesAreTheProcessorRowsTwoSteps) {
  WindowApp app = new_window_app();
  auto start = [&](const char* title, bool shown) {
    apply_all(app, {message::Scene{scene_update::Start{title, "", shown}}});
  };
  start("Gravel bed", false);
  apply_all(app, {message::Scene{scene_update::Progress{0.5f}}});
  RowStatus status = build_progress_rows(app)[0].status;
  EXPECT_EQ(row_status_text(status).first, "1 of 2");
  EXPECT_FLOAT_EQ(status.progress, 0.15f);
  start("Gravel bed", true);
  EXPECT_FLOAT_EQ(build_progress_rows(app)[0].status.progress, 0.4f);
  start("Podium", false);
  status = build_progress_rows(app)[0].status;
  EXPECT_EQ(row_status_text(status).first, "2 of 2");
  EXPECT_FLOAT_EQ(status.progress, 0.5f);
}

TEST(OverallProgress, WeighsSectionsCardsDrivesAndScenes) {
  WindowApp app = new_window_app();
  apply_all(app, {message::Hardware{sample_summary()}});
  // With nothing started the total is 0. With processor and memory done and one unit each for
  // graphics and drive, it is 152/275 ≈ 0.5527.
  EXPECT_EQ(overall_progress(app), 0.0f);

  app.panel(Section::Processor).state = PanelState::Done;
  app.panel(Section::Memory).state = PanelState::Done;
  app.panel(Section::Graphics).unit_count = 1;
  app.panel(Section::Drive).unit_count = 1;
  EXPECT_NEAR(overall_progress(app), 0.5527f, 1e-4f);

  // Processor half done with 10 steps, memory waiting with 30: a quarter of the processor part.
  app.panel(Section::Processor) = {{}, {}, {}, 0, 1, 6, 10, false, PanelState::Running};
  app.panel(Section::Memory) = {{}, {}, {}, 0, 1, 0, 30, false, PanelState::Waiting};
  EXPECT_NEAR(overall_progress(app), 152 * (10 * 0.5 / 40) / 275, 1e-6);

  for (Panel& p : app.panels) p.state = PanelState::Done;
  // With every panel done and the scenes off, the total reaches exactly 1.
  app.scenes_off = true;
  EXPECT_EQ(overall_progress(app), 1.0f);
}

// Before any step the line reads "Preparing". After that it shows the section or device name, then
// the step label. Memory is named by its size once a summary arrives, and a card is named once its
// section begins. The idle check has no device part, and an empty step shows only the section.
TEST(StepLineText, DeviceAndStep) {
  WindowApp app = new_window_app();
  EXPECT_EQ(step_line_text(app), "Preparing");
  auto step = [&](const char* id, Section section) {
    apply_all(app, {message::Step{step_update::StepStarted{id, section}}});
  };
  step("cpu_mem_bw_nt", Section::Memory);
  EXPECT_EQ(step_line_text(app), "Memory \u00b7 Bandwidth, all cores");
  apply_all(app, {message::Hardware{sample_summary()}});
  EXPECT_EQ(step_line_text(app), "32 GB memory \u00b7 Bandwidth, all cores");
  step("vorpruefung", Section::Processor);
  EXPECT_EQ(step_line_text(app), "Checking that the PC is idle");
  step("probelauf", Section::Graphics);
  EXPECT_EQ(step_line_text(app), "Graphics \u00b7 Quick check of each card");
  apply_all(app, {message::Step{step_update::SectionBegins{"AMD Radeon RX 7900 XTX", 1, 2, 8, Section::Graphics}}});
  step("gpu_link_d2h", Section::Graphics);
  EXPECT_EQ(step_line_text(app), "Radeon RX 7900 XTX \u00b7 PCIe transfer from the card");
  step("", Section::Drive);
  EXPECT_EQ(step_line_text(app), "Drive");
}

}  // namespace
}  // namespace quorvalen::ui
