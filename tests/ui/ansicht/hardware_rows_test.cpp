/*
 * Checks how a HardwareSummary becomes a list of rows: captioned items with a measure badge, gaps
 * between the groups, and notes for not-measured reasons and for hidden drives. The small helpers
 * build expected rows tersely, and device_rows runs add_device_list_rows on its own under a
 * "Graphics" caption. as_sentence and upper_case are checked directly. fit_hardware_rows is
 * checked to pick the largest metric set that fits a height, and then to drop drives until the
 * rows fit.
 */
#include "ui/ansicht/hardware_rows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "scripted_states.h"
#include "ui/ansicht/screens.h"
#include "ui/ansicht/upper_case.h"

namespace quorvalen::ui {
namespace {

// The arguments run text, caption, badge, optional detail, while HardwareItem takes text, detail,
// caption, badge.
HardwareRow item(std::string text, std::optional<std::string> caption, MeasureBadge badge,
                 std::optional<std::string> detail = std::nullopt) {
  return HardwareItem{std::move(text), std::move(detail), std::move(caption), badge};
}
HardwareRow note(std::string text) { return HardwareNote{std::move(text)}; }

// The two middle fields of the device line are left empty.
DeviceLine line(std::string name, DeviceStatus status) { return {std::move(name), std::nullopt, std::nullopt, status}; }

// The default NO_ROW_LIMIT lists every line.
std::vector<HardwareRow> device_rows(const std::vector<DeviceLine>& lines, std::uint64_t limit = NO_ROW_LIMIT) {
  std::vector<HardwareRow> rows;
  add_device_list_rows(rows, "Graphics", lines, limit, "none found");
  return rows;
}

// The processor item carries cores_text as its detail and no badge, and HardwareGap separates the
// groups. Memory and board add no rows here. The second argument caps how many drives are listed,
// as the fitting test below uses it.
TEST(HardwareRows, WholeListWithoutMemoryAndBoard) {
  HardwareSummary summary;
  summary.cpu_name = "CPU";
  summary.cores_text = "4 cores, 8 threads";
  summary.gpus = {line("Card", DeviceStatus::measured())};
  summary.drives = {line("/ Disk", DeviceStatus::measured())};
  const std::vector<HardwareRow> expected = {item("CPU", "Processor", MeasureBadge::Hidden, "4 cores, 8 threads"),
                                             HardwareGap{}, item("Card", "Graphics", MeasureBadge::Measured),
                                             HardwareGap{}, item("/ Disk", "Drive", MeasureBadge::Measured)};
  EXPECT_EQ(build_hardware_rows(summary, 1), expected);

  // Empty lists still leave one item per group, holding a fallback text under the caption with no
  // badge. Indices 2 and 4 are the graphics and drive groups, each placed after an item and a gap.
  summary.gpus.clear();
  summary.drives.clear();
  EXPECT_EQ(build_hardware_rows(summary, 0).at(2), item("none found", "Graphics", MeasureBadge::Hidden));
  EXPECT_EQ(build_hardware_rows(summary, 0).at(4),
            item("not recognized - the folder of the test file is measured", "Drive", MeasureBadge::Hidden));
}

// Only a list's first item carries the caption. A reason becomes a sentence note. When consecutive
// items share a reason, the note appears once after the last of them; otherwise it goes right
// under its item. An unknown status shows neither a badge nor a note.
TEST(HardwareRows, ReasonsAsNotesUnderTheirItemsOrSharedAtTheEnd) {
  EXPECT_EQ(
      device_rows({line("A", DeviceStatus::measured()), line("B", DeviceStatus::not_measured("virtual adapter"))}),
      (std::vector<HardwareRow>{item("A", "Graphics", MeasureBadge::Measured),
                                item("B", std::nullopt, MeasureBadge::NotMeasured), note("Virtual adapter.")}));
  EXPECT_EQ(device_rows({line("A", DeviceStatus::not_measured("virtual adapter")),
                         line("B", DeviceStatus::not_measured("virtual adapter"))}),
            (std::vector<HardwareRow>{item("A", "Graphics", MeasureBadge::NotMeasured),
                                      item("B", std::nullopt, MeasureBadge::NotMeasured), note("Virtual adapter.")}));
  EXPECT_EQ(device_rows({line("A", DeviceStatus::not_measured("virtual adapter")),
                         line("B", DeviceStatus::not_measured("Vulkan does not report this card")),
                         line("C", DeviceStatus::unknown())}),
            (std::vector<HardwareRow>{item("A", "Graphics", MeasureBadge::NotMeasured), note("Virtual adapter."),
                                      item("B", std::nullopt, MeasureBadge::NotMeasured),
                                      note("Vulkan does not report this card."),
                                      item("C", std::nullopt, MeasureBadge::Hidden)}));
}

// With limit 3, rows a, b and c are shown, followed by a note counting the 3 hidden drives (d, e,
// f), then the reason shared by e and f even though they are hidden: 5 rows. With limit 0, only
// the two notes remain, and 6 drives are hidden.
TEST(HardwareRows, DrivesBeyondTheLimit) {
  std::vector<DeviceLine> drives;
  for (const char* name : {"a", "b", "c", "d"}) drives.push_back(line(name, DeviceStatus::measured()));
  drives.push_back(line("e", DeviceStatus::not_measured("no mount point")));
  drives.push_back(line("f", DeviceStatus::not_measured("no mount point")));
  std::vector<HardwareRow> rows = device_rows(drives, 3);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3], note("3 more not shown."));
  EXPECT_EQ(rows[4], note("No mount point."));
  rows = device_rows(drives, 0);
  EXPECT_EQ(rows, (std::vector<HardwareRow>{note("6 more not shown."), note("No mount point.")}));
}

// With no cards, the rows are processor, gap, "none found", gap, so the first drive item sits at
// index 4. The caption becomes plural once there are two drives.
TEST(HardwareRows, CaptionOfOneOrMoreDrives) {
  HardwareSummary summary;
  summary.drives = {line("/ a", DeviceStatus::measured())};
  EXPECT_EQ(std::get<HardwareItem>(build_hardware_rows(summary, 9).back()).caption, "Drive");
  summary.drives.push_back(line("/b", DeviceStatus::measured()));
  EXPECT_EQ(std::get<HardwareItem>(build_hardware_rows(summary, 9)[4]).caption, "Drives");
}

// The first letter is upper-cased even outside ASCII (ß becomes SS, é becomes É). A full stop is
// added unless one already ends the text, so empty text gives ".".
TEST(AsSentence, CapitalAndFullStop) {
  const std::pair<const char*, const char*> cases[] = {
      {"no drive letter", "No drive letter."}, {"Done.", "Done."}, {"", "."}, {"ßmall", "SSmall."}, {"élan", "Élan."}};
  for (const auto& [text, sentence] : cases) EXPECT_EQ(as_sentence(text), sentence) << text;
  EXPECT_EQ(upper_case("Findings straße"), "FINDINGS STRASSE");
}

// Sums the heights of the fitted rows under the metrics that were chosen.
float total(const FittedHardwareRows& fitted) {
  float sum = 0;
  for (const HardwareRow& row : fitted.rows) sum += row_height(row, fitted.metrics);
  return sum;
}

TEST(FitHardwareRows, LargestSetThatFitsThenFewerDrives) {
  HardwareSummary summary = sample_summary();
  // Items: processor, memory, board, 2 cards, 3 drives; a note; two gaps.
  const float set_a = 8 * 23 + 18 + 2 * 8;
  // 8 items of 23 plus a note of 18 plus two gaps of 8 gives 218 for set A. One unit less must
  // fall back to set B.
  EXPECT_EQ(fit_hardware_rows(summary, 5000).metrics.item_row, METRIC_SET_A.item_row);
  EXPECT_EQ(total(fit_hardware_rows(summary, set_a)), set_a);
  EXPECT_EQ(fit_hardware_rows(summary, set_a - 1).metrics.item_row, METRIC_SET_B.item_row);

  // Six copies of the first drive make nine drives, so at height 200 the smallest set C is used
  // and drives are cut.
  for (int i = 0; i < 6; ++i) summary.drives.push_back(summary.drives[0]);
  const FittedHardwareRows fitted = fit_hardware_rows(summary, 200);
  EXPECT_EQ(fitted.metrics.item_row, METRIC_SET_C.item_row);
  EXPECT_LE(total(fitted), 200);
  // No more drives go than needed: one more would not fit.
  // The drive items are the items after the last gap.
  const auto drive_items = [](const std::vector<HardwareRow>& rows) {
    // Scanning from the back, the range rbegin to gap covers only the rows after the last gap.
    auto gap = std::find_if(rows.rbegin(), rows.rend(),
                            [](const HardwareRow& r) { return std::holds_alternative<HardwareGap>(r); });
    return static_cast<std::uint64_t>(std::count_if(
        rows.rbegin(), gap, [](const HardwareRow& r) { return std::holds_alternative<HardwareItem>(r); }));
  };
  const std::uint64_t shown = drive_items(fitted.rows);
  EXPECT_GT(total({build_hardware_rows(summary, shown + 1), METRIC_SET_C}), 200);
  // Nothing fits: down to one drive, and what is left over is the screen's to cut.
  const FittedHardwareRows tiny = fit_hardware_rows(summary, 10);
  EXPECT_EQ(drive_items(tiny.rows), 1u);
  EXPECT_EQ(std::get<HardwareNote>(tiny.rows.back()).text, "8 more not shown.");
}

}  // namespace
}  // namespace quorvalen::ui
