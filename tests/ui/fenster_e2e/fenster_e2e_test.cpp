// The real program in a window on its own X server, driven with real input events and
// watched through what the server shows and the files the run leaves.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "e2e/run_binary.h"
#include "json/parse.h"
#include "png_writer.h"
#include "screens.h"
#include "szenen/register/szenen_register.h"
#include "szenen_anzeige/xvfb_server.h"
#include "ui/ansicht/palette.h"
#include "ui/fenster/eingabe.h"
#include "ui/fenster/szenen_kind.h"
#include "upload/fake_server.h"
#include "window_program.h"
#include "x_client.h"

namespace quorvalen::ui {
namespace {

using namespace std::chrono_literals;
using test_support::WindowProgram;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

UiMessage ready() { return message::Hardware{HardwareSummary{}}; }

// A new X server, a home folder of its own, and the program started in it.
class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (xvfb_->display().empty()) GTEST_SKIP() << "no Xvfb";
    x_ = std::make_unique<test_support::XClient>(xvfb_->display());
    ASSERT_TRUE(x_->open() && x_->can_send_input());
    home_ = e2e::scratch_folder();
    fs::create_directories(home_ / "tmp");
    // The browser is a script that notes each address it is asked to show.
    std::ofstream(home_ / "browser") << "#!/bin/sh\necho \"$1\" >> '" << (home_ / "opened").string() << "'\n";
    fs::permissions(home_ / "browser", fs::perms::owner_all);
  }
  void TearDown() override {
    program_.reset();
    e2e::remove_scratch_tree(home_);
  }

  void start(std::map<std::string, std::string> extra = {}, bool with_display = true, bool terminal = false) {
    test_support::ProgramStart s;
    s.env = {{"LOCALAPPDATA", home_.string()},
             {"HOME", home_.string()},
             {"TMPDIR", (home_ / "tmp").string()},
             {"BROWSER", (home_ / "browser").string()},
             {"QUORVALEN_TEST_MESSDAUER_MS", "20"},
             {"QUORVALEN_TEST_SZENENLAST_PROMILLE", "10"},  // a run with scenes is a short run too
             {"QUORVALEN_TEST_ZEIGEDAUER_MS", "5000"},      // as is showing the physics scenes
             {"QUORVALEN_TEST_SERVER_BASE", test_support::unused_loopback_base()}};
    if (with_display) s.env["DISPLAY"] = xvfb_->display();
    for (auto& [name, value] : extra) s.env[name] = value;
    s.unset = {"QUORVALEN_RUNS", "QUORVALEN_TEST_SOFTWARE_GPU", "QUORVALEN_MODUS_ZEIGEN", "XDG_RUNTIME_DIR",
               "XDG_DATA_HOME",  "XDG_CURRENT_DESKTOP",         "DESKTOP_SESSION",        "WAYLAND_DISPLAY"};
    if (!with_display) s.unset.push_back("DISPLAY");
    s.terminal = terminal;
    program_ = std::make_unique<WindowProgram>(s);
    ASSERT_GT(program_->pid(), 0);
  }

  std::uint64_t window(std::chrono::milliseconds limit = 60s) {
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      if (auto found = x_->find_window("Quorvalen")) return *found;
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "no window titled Quorvalen";
    return 0;
  }

  Leinwand shown() {
    std::optional<Leinwand> picture = x_->grab(window_);
    return picture ? std::move(*picture) : Leinwand();
  }

  test_support::ReferenceFrame reference(std::vector<UiMessage> messages, Dialog dialog = {},
                                         ControlId hovered = ControlId::None) {
    const Leinwand now = shown();
    return test_support::reference_frame(now.width, now.height, std::move(messages), dialog, scale_, hovered);
  }

  // A server of its own for the rest of the test: a screen of this size whose X resources
  // give this dpi, and the scale the window is expected to draw at there.
  void use_screen(const std::string& screen, int dpi, float scale) {
    program_.reset();
    x_.reset();
    xvfb_ = std::make_unique<XvfbServer>(screen);
    ASSERT_FALSE(xvfb_->display().empty());
    x_ = std::make_unique<test_support::XClient>(xvfb_->display());
    ASSERT_TRUE(x_->open() && x_->can_send_input());
    x_->set_resources("Xft.dpi:\t" + std::to_string(dpi) + "\n");
    scale_ = scale;
  }

  // The Ready screen: its title, and the Start button in the footer as the views draw it.
  bool wait_for_ready(std::chrono::milliseconds limit = 60s) {
    if (!wait_for_screen({ready()}, limit)) return false;
    return test_support::same_control(shown(), reference({ready()}), ControlId::Start);
  }

  // Waits until the window shows the screen the messages lead to; `each` runs on every look.
  bool wait_for_screen(
      std::vector<UiMessage> messages, std::chrono::milliseconds limit, const std::function<void()>& each = [] {}) {
    const test_support::ReferenceFrame expected = reference(std::move(messages));
    const Clock::time_point deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      each();
      if (test_support::same_title_band(shown(), expected.canvas)) return true;
      if (program_->wait_for_exit(0ms)) return false;
      std::this_thread::sleep_for(150ms);
    }
    return false;
  }

  // The program on its Ready screen, set to draw the scenes on the software device; the place
  // the scenes' child window is to take in the window.
  std::optional<ChildPlace> ready_with_scenes() {
    start({{"QUORVALEN_TEST_SOFTWARE_GPU", "1"}});
    window_ = window();
    if (!wait_for_ready()) {
      ADD_FAILURE() << "the Ready screen did not show";
      return std::nullopt;
    }
    const test_support::ReferenceFrame scene_screen =
        reference({ready(), message::PartStarted{Section::Graphics},
                   message::Scene{scene_update::Start{"Burnout · fill rate", "llvmpipe", true}}});
    if (!scene_screen.scene_rect) {
      ADD_FAILURE() << "the scene screen has no scene area";
      return std::nullopt;
    }
    return child_place(*scene_screen.scene_rect);
  }

  // Waits until the window draws the frame's control, as a dialog shows its answers.
  bool wait_for_control(const test_support::ReferenceFrame& frame, ControlId id) {
    for (const Clock::time_point deadline = Clock::now() + 20s; Clock::now() < deadline;) {
      if (test_support::same_control(shown(), frame, id)) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }

  // Whether `done` comes true within the limit, asked every 50 ms.
  static bool within(std::chrono::milliseconds limit, const std::function<bool()>& done) {
    for (const Clock::time_point end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(50ms))
      if (done()) return true;
    return false;
  }

  // Whether `holds` stays true the whole time, asked every 50 ms.
  static bool throughout(std::chrono::milliseconds span, const std::function<bool()>& holds) {
    for (const Clock::time_point end = Clock::now() + span; Clock::now() < end; std::this_thread::sleep_for(50ms))
      if (!holds()) return false;
    return true;
  }

  // The pointer moved in steps, as a hand moves it, from a point beside the controls over each
  // of them in turn and back beside them. Over a control that control is drawn lit, the others
  // plain, and the pointer is the hand; beside them none is lit and the pointer is not the hand.
  void hover_in_steps(const std::string& name, const std::vector<UiMessage>& messages, Dialog dialog,
                      const std::vector<ControlId>& controls) {
    const test_support::ReferenceFrame plain = reference(messages, dialog);
    const auto first = test_support::centre_of(plain, controls.front());
    ASSERT_TRUE(first) << name << ": not drawn: " << static_cast<int>(controls.front());
    const std::pair<int, int> beside{first->first, first->second - 50};
    ASSERT_EQ(hit_test(plain.hit_rects, beside.first, beside.second), ControlId::None) << name;
    std::vector<ControlId> route = {ControlId::None};
    route.insert(route.end(), controls.begin(), controls.end());
    route.push_back(ControlId::None);
    std::optional<test_support::PointerShape> hand;
    for (std::size_t i = 0; i < route.size(); ++i) {
      const ControlId stop = route[i];
      const auto at = stop == ControlId::None ? beside : test_support::centre_of(plain, stop);
      ASSERT_TRUE(at) << name << ": not drawn: " << static_cast<int>(stop);
      ASSERT_TRUE(x_->move_pointer_in_steps(window_, at->first, at->second)) << name << ": the window is gone";
      const test_support::ReferenceFrame expected = reference(messages, dialog, stop);
      std::optional<test_support::PointerShape> shape;
      const auto shows = [&] {
        const Leinwand now = shown();
        shape = x_->pointer_shape();
        const bool drawn = std::all_of(controls.begin(), controls.end(),
                                       [&](ControlId id) { return test_support::same_control(now, expected, id); });
        if (!drawn || !shape) return false;
        if (stop == ControlId::None) return i == 0 || *shape != *hand;
        if (!hand) hand = shape;
        return *shape == *hand;
      };
      const bool followed = within(10s, shows);
      EXPECT_TRUE(followed) << name << ", stop " << i << " (control " << static_cast<int>(stop)
                            << "): not drawn as expected, or the pointer is "
                            << (shape ? "\"" + shape->name + "\"" : "unknown");
      if (!followed) return;
      if (stop != ControlId::None) keep(name + "_hover_" + std::to_string(i));
    }
  }

  void press(const std::string& key) {
    x_->focus(window_);
    x_->press_key(key);
  }

  void click(const test_support::ReferenceFrame& frame, ControlId id) {
    auto centre = test_support::centre_of(frame, id);
    ASSERT_TRUE(centre) << "not drawn: " << static_cast<int>(id);
    x_->click(window_, centre->first, centre->second);
  }

  // The program and everything it started are gone within the limit.
  void expect_nothing_left(std::chrono::milliseconds limit = 20s) {
    const Clock::time_point deadline = Clock::now() + limit;
    std::vector<pid_t> left = test_support::processes_left_by(program_->pid());
    while (!left.empty() && Clock::now() < deadline) {
      std::this_thread::sleep_for(200ms);
      left = test_support::processes_left_by(program_->pid());
    }
    EXPECT_TRUE(left.empty()) << left.size() << " process(es) left, first " << left.front();
    EXPECT_TRUE(e2e::test_folders_of(program_->pid(), drive_test_places()).empty()) << "a drive test folder stayed";
    EXPECT_FALSE(fs::exists(private_temp_folder()) && fs::is_empty(private_temp_folder()))
        << "the empty private temporary folder stayed";
    for (const fs::path& folder : empty_folders_in(store()))
      ADD_FAILURE() << "an empty store folder stayed: " << folder;
  }

  fs::path private_temp_folder() const { return home_ / "tmp" / ("quorvalen-" + std::to_string(getuid())); }

  // The folder itself when it is empty, and every empty folder below it.
  static std::vector<fs::path> empty_folders_in(const fs::path& folder) {
    std::vector<fs::path> empty;
    if (!fs::is_directory(folder)) return empty;
    if (fs::is_empty(folder)) empty.push_back(folder);
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      if (entry.is_directory() && fs::is_empty(entry.path())) empty.push_back(entry.path());
    }
    return empty;
  }

  // Waits until a drive is measured, with its test file on the disk.
  void wait_for_a_drive_test_file() {
    bool writing = false;
    for (const Clock::time_point limit = Clock::now() + 400s; !writing && Clock::now() < limit;) {
      writing = !e2e::test_folders_of(program_->pid(), drive_test_places()).empty();
      if (!writing) {
        if (auto code = program_->wait_for_exit(0ms))
          FAIL() << "the program ended with " << *code << " before it measured a drive";
        std::this_thread::sleep_for(20ms);
      }
    }
    ASSERT_TRUE(writing) << "no drive test file appeared";
  }

  // Where the run's drive test folders go: the root's drive, and the private temporary folder.
  std::vector<fs::path> drive_test_places() const { return {"/", private_temp_folder()}; }

  // What the window shows now, kept in the artefact folder to be looked at.
  void keep(const std::string& name) {
    const Leinwand picture = shown();
    if (picture.width == 0) return;
    fs::create_directories(QUORVALEN_TEST_ARTEFACT_DIR);
    std::ofstream(fs::path(QUORVALEN_TEST_ARTEFACT_DIR) / (name + ".png"), std::ios::binary)
        << encode_png(canvas_image(picture));
  }

  std::vector<std::string> opened_pages() {
    std::vector<std::string> lines;
    std::ifstream in(home_ / "opened");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path store() const { return home_ / "Quorvalen"; }

  std::unique_ptr<XvfbServer> xvfb_ = std::make_unique<XvfbServer>("1920x1080x24");
  std::unique_ptr<test_support::XClient> x_;
  float scale_ = 1.0f;
  fs::path home_;
  std::unique_ptr<WindowProgram> program_;
  std::uint64_t window_ = 0;
};

TEST_F(WindowRun, ClosedOnTheReadyScreenEndsWithThree) {
  start();
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  x_->request_close(window_);
  EXPECT_EQ(program_->wait_for_exit(30s), 3);
  expect_nothing_left();
  EXPECT_FALSE(fs::exists(store() / "reports"));  // no fault report for an ordinary close
}

// Every control is on the screen at every scale: where the scaled minimum size would not fit
// the screen, the window draws at the largest scale at which it does (never below 1).
TEST_F(WindowRun, EveryButtonIsOnTheScreenAtEveryScale) {
  const struct {
    const char* screen;
    int screen_width, screen_height, dpi;
    float scale;
    std::uint32_t width, height;
  } cases[] = {
      {"1920x1080x24", 1920, 1080, 192, 1.8f, 1764, 1080},  // 1600 x 1200 at 2 would not fit
      {"1024x768x24", 1024, 768, 144, 1.28f, 1024, 768},
      {"1920x1080x24", 1920, 1080, 144, 1.5f, 1470, 1020},  // these fit as they are
      {"3840x2160x24", 3840, 2160, 192, 2.0f, 1960, 1360},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " at " + std::to_string(c.dpi) + " dpi");
    use_screen(c.screen, c.dpi, c.scale);
    start();
    window_ = window();
    // A window reaching past the screen cannot be read back at all.
    std::optional<test_support::ReferenceFrame> expected;
    for (const Clock::time_point limit = Clock::now() + 60s; !expected && Clock::now() < limit;) {
      const Leinwand now = shown();
      if (now.width > 0) {
        auto frame = test_support::reference_frame(now.width, now.height, {ready()}, {}, c.scale);
        if (test_support::same_control(now, frame, ControlId::Start)) expected = std::move(frame);
      }
      if (!expected) std::this_thread::sleep_for(150ms);
    }
    ASSERT_TRUE(expected) << "no Start button drawn on the screen at scale " << c.scale;
    keep("ready_" + std::to_string(c.screen_height) + "_" + std::to_string(c.dpi) + "dpi");
    const auto box = x_->box(window_);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width, c.width);
    EXPECT_EQ(box->height, c.height);
    EXPECT_TRUE(box->x >= 0 && box->y >= 0 && box->x + static_cast<int>(box->width) <= c.screen_width &&
                box->y + static_cast<int>(box->height) <= c.screen_height)
        << box->x << "," << box->y << " " << box->width << "x" << box->height;
    // The footer's Start button lies on the screen.
    const auto centre = test_support::centre_of(*expected, ControlId::Start);
    ASSERT_TRUE(centre);
    EXPECT_LT(box->y + centre->second, c.screen_height);
    x_->request_close(window_);
    EXPECT_EQ(program_->wait_for_exit(30s), 3);
  }
}

// The Sent screen's title, address line and keep-or-delete line end above this row.
constexpr int SENT_TEXT_BOTTOM = 178;

TEST_F(WindowRun, EnterMeasuresSavesSendsAndTheResultPageOpens) {
  test_support::FakeServer server;
  start({{"QUORVALEN_TEST_SERVER_BASE", server.base()}});
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";

  // The scenes switch is a real click; Enter starts.
  keep("ready");
  click(reference({ready()}), ControlId::ToggleScenes);
  press("Return");
  EXPECT_TRUE(wait_for_screen({ready(), message::PartStarted{Section::Processor}}, 60s)) << "no measuring screen";

  SentInfo sent;
  sent.result_url = "x";
  ASSERT_TRUE(wait_for_screen({ready(), message::Sent{sent}}, 600s)) << "the Sent screen did not show";
  keep("sent");

  // The run went to the server with its values, and its page opened with the delete key.
  std::optional<JsonValue> submitted;
  for (const JsonValue& request : server.requests()) {
    if (request.find("path")->as_string() == "/api/submit") submitted = request;
  }
  ASSERT_TRUE(submitted);
  auto parsed = parse_json(submitted->find("body")->as_string());
  ASSERT_TRUE(parsed.ok());
  const JsonValue& run = parsed.value();
  const std::string run_id = run.find("run_id")->as_string();
  EXPECT_FALSE(run.find("results")->as_array().empty());
  const JsonValue* scenes = run.find("scenes");
  EXPECT_TRUE(scenes == nullptr || scenes->kind() == JsonValue::Kind::Null) << "the scenes were switched off";
  const std::string page = server.base() + "/r/" + run_id + "#key=";
  ASSERT_FALSE(opened_pages().empty());
  EXPECT_EQ(opened_pages().front().rfind(page, 0), 0u) << opened_pages().front();

  // The result page shows the run's address and how to keep or delete it.
  sent.result_url = server.base() + "/r/" + run_id;
  sent.run_id = run_id;
  sent.browser_opened = 1;
  EXPECT_TRUE(
      test_support::same_region(shown(), reference({ready(), message::Sent{sent}}).canvas, 72, SENT_TEXT_BOTTOM))
      << "the Sent screen does not name the run's address";

  press("Return");  // opens the page once more
  for (const Clock::time_point limit = Clock::now() + 30s; opened_pages().size() < 2 && Clock::now() < limit;) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(opened_pages().size(), 2u);

  x_->request_close(window_);
  EXPECT_EQ(program_->wait_for_exit(30s), 0);
  expect_nothing_left();
  EXPECT_FALSE(fs::exists(store() / (run_id + ".json")));  // sent runs leave the local store
}

// The not-sent notice of a run that found no server: its title and both texts, pixel for pixel.
UiMessage not_sent_offline() {
  return message::NotSent{"Not sent",
                          {"Reason: curl_easy_perform fehlgeschlagen (curl-Fehler 7)",
                           "The run waits in ~/Quorvalen and is sent at the next start."},
                          0};
}

// A distinct picture in the scene child window, told apart by its pixels.
std::uint64_t picture_key(const std::vector<std::uint32_t>& pixels) {
  std::uint64_t key = 1469598103934665603ull;
  for (std::uint32_t p : pixels) key = (key ^ p) * 1099511628211ull;
  return key;
}

bool one_colour(const std::vector<std::uint32_t>& pixels) {
  return std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels.front(); });
}

TEST_F(WindowRun, TheScenesDrawIntoTheChildWindowAndEnterTheRun) {
  const std::optional<ChildPlace> area = ready_with_scenes();
  ASSERT_TRUE(area);
  press("Return");  // the scenes are on unless switched off

  // While the run goes on, every look notes the scene child window and what it shows.
  std::set<std::uint64_t> pictures;
  bool child_seen = false, child_in_place = true;
  const auto look = [&] {
    const std::vector<std::uint64_t> children = x_->mapped_children(window_);
    if (children.empty()) return;
    child_seen = true;
    const auto main_box = x_->box(window_);
    const auto child_box = x_->box(children.front());
    if (!main_box || !child_box) return;
    child_in_place = child_in_place && child_box->x - main_box->x == area->x && child_box->y - main_box->y == area->y &&
                     child_box->width == area->width && child_box->height == area->height;
    const std::vector<std::uint32_t> pixels =
        test_support::region(shown(), child_box->x - main_box->x, child_box->y - main_box->y,
                             static_cast<int>(child_box->width), static_cast<int>(child_box->height));
    if (pixels.empty() || one_colour(pixels)) return;
    if (pictures.insert(picture_key(pixels)).second && pictures.size() <= 3) {
      keep("scene_" + std::to_string(pictures.size()));
    }
  };
  // Every scene on the software device at a hundredth of its load, on a busy machine: minutes
  // (far longer under ThreadSanitizer).
  ASSERT_TRUE(wait_for_screen({ready(), not_sent_offline()}, 1000s * QUORVALEN_TEST_TIME_FACTOR, look))
      << "the not-sent notice did not show";
  keep("not_sent");
  EXPECT_TRUE(test_support::same_region(shown(), reference({ready(), not_sent_offline()}).canvas, 72, 200));
  EXPECT_TRUE(child_seen) << "no scene child window appeared";
  EXPECT_TRUE(child_in_place) << "the child window did not cover the scene area";

  // The run waits in the store with the scenes' results.
  std::vector<fs::path> runs;
  for (const auto& entry : fs::directory_iterator(store()))
    if (entry.path().extension() == ".json") runs.push_back(entry.path());
  ASSERT_EQ(runs.size(), 1u);
  auto parsed = parse_json(e2e::read_whole(runs.front()));
  ASSERT_TRUE(parsed.ok());
  const JsonValue* scenes = parsed.value().find("scenes");
  ASSERT_TRUE(scenes != nullptr && scenes->kind() == JsonValue::Kind::Object);
  EXPECT_TRUE(scenes->find("enabled")->as_bool());
  const auto& cards = scenes->find("gpu")->as_array();
  ASSERT_EQ(cards.size(), 1u);
  std::set<std::string> accounted;
  std::size_t measured_passes = 0;
  // A measured pass names its record key, a dropped scene its English name.
  for (const JsonValue& pass : cards[0].find("passes")->as_array()) {
    const JsonValue* id = pass.find("id");
    ASSERT_TRUE(id != nullptr);
    for (const SzenenDurchgang& row : scene_pass_catalogue())
      if (row.schluessel == id->as_string()) accounted.insert(std::string(row.englisch));
    ++measured_passes;
  }
  for (const JsonValue& drop : cards[0].find("dropped")->as_array()) accounted.insert(drop.find("scene")->as_string());
  EXPECT_EQ(accounted, (std::set<std::string>{"burnout", "pitstop", "chicane", "finish", "jet"}));
  bool gravel = false;
  for (const JsonValue& physics : scenes->find("cpu")->as_array())
    gravel |= physics.find("id")->as_string() == "scene_gravel_cpu";
  EXPECT_TRUE(gravel);
  // The scenes handed the child window one picture after another.
  EXPECT_GE(pictures.size(), 2u) << "the pictures in the child window did not change (" << measured_passes
                                 << " scene(s) measured)";

  x_->request_close(window_);
  EXPECT_EQ(program_->wait_for_exit(30s), 0);
  expect_nothing_left();
}

// From one scene's title to the next scene's first frame the scene area shows its own colour:
// never the picture of an earlier scene, never a black window; also when the child window comes
// back after a dialog.
TEST_F(WindowRun, BetweenTwoScenesTheSceneAreaShowsItsColour) {
  const std::optional<ChildPlace> found = ready_with_scenes();
  ASSERT_TRUE(found);
  const ChildPlace area = *found;
  press("Return");

  // Each look while the child window is up: the title in the column (its first line) and the
  // scene area below it.
  std::uint64_t title = 0;
  std::set<std::uint64_t> earlier, under_this_title;
  int titles = 0, first_looks_in_colour = 0, stale = 0, wrong_colour = 0;
  bool first_look = false, dialog_shown = false;
  const auto child_up = [&] { return !x_->mapped_children(window_).empty(); };
  const auto look = [&] {
    if (!child_up()) return;
    const Leinwand picture = shown();
    if (!child_up()) return;
    const std::uint64_t band = picture_key(test_support::region(picture, 0, 106, area.x - 1, 22));
    if (band != title) {
      title = band;
      ++titles;
      earlier.insert(under_this_title.begin(), under_this_title.end());
      under_this_title.clear();
      first_look = true;
    }
    const std::vector<std::uint32_t> pixels =
        test_support::region(picture, area.x, area.y, static_cast<int>(area.width), static_cast<int>(area.height));
    if (pixels.empty()) return;
    const std::string name = "title_" + std::to_string(titles) + (first_look ? "_first" : "");
    if (one_colour(pixels)) {
      if (pixels.front() != SCENE_BG && ++wrong_colour == 1) keep(name + "_wrong_colour");
      if (pixels.front() == SCENE_BG && first_look && ++first_looks_in_colour <= 3) keep(name + "_colour");
    } else {
      const std::uint64_t key = picture_key(pixels);
      if (earlier.count(key) != 0 && ++stale == 1) keep(name + "_earlier_picture");
      under_this_title.insert(key);
    }
    first_look = false;
  };
  const auto wait_until = [&](const std::function<bool()>& done, std::chrono::milliseconds limit) {
    for (const Clock::time_point end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(20ms))
      if (done()) return true;
    return false;
  };

  // Four scene titles, the second scene's build interrupted by the stop question.
  const Clock::time_point limit = Clock::now() + 900s * QUORVALEN_TEST_TIME_FACTOR;
  std::optional<int> ended;
  while (titles < 4 && Clock::now() < limit && !(ended = program_->wait_for_exit(0ms))) {
    look();
    if (titles == 2 && !dialog_shown) {
      dialog_shown = true;
      x_->request_close(window_);  // the stop question
      ASSERT_TRUE(wait_until([&] { return !child_up(); }, 10s)) << "the stop question did not hide the scene";
      press("Escape");
      ASSERT_TRUE(wait_until(child_up, 10s)) << "the scene did not come back after the stop question";
      look();
      keep("after_the_stop_question");
      continue;
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_GE(titles, 4) << "the run did not reach its fourth scene"
                       << (ended ? ", it ended with " + std::to_string(*ended) : "");
  EXPECT_EQ(stale, 0) << "a scene's title stood over an earlier scene's picture";
  EXPECT_EQ(wrong_colour, 0) << "the scene area showed one colour that is not its own";
  EXPECT_GE(first_looks_in_colour, 1) << "no scene showed the scene area's colour before its first frame";

  x_->request_close(window_);
  const test_support::ReferenceFrame asking =
      reference({ready(), message::PartStarted{Section::Graphics},
                 message::Scene{scene_update::Start{"Burnout · fill rate", "llvmpipe", true}}},
                Dialog{DialogKind::ConfirmStop});
  ASSERT_TRUE(wait_for_control(asking, ControlId::StopConfirmed)) << "the stop was not asked for";
  click(asking, ControlId::StopConfirmed);
  EXPECT_EQ(program_->wait_for_exit(120s * QUORVALEN_TEST_TIME_FACTOR), 3);
  expect_nothing_left();
}

// A click acts on the control under the pointer however the pointer got there, with no motion
// in between: straight out of the scene picture onto Stop, from beside the window onto the stop
// question's button, and onto the question that opened while the pointer stood over the picture
// once it has been seen.
TEST_F(WindowRun, AClickActsWhereThePointerIsAfterAJump) {
  const std::optional<ChildPlace> area = ready_with_scenes();
  ASSERT_TRUE(area);
  const auto box = x_->box(window_);
  ASSERT_TRUE(box);
  press("Return");

  const std::vector<UiMessage> scene = {ready(), message::PartStarted{Section::Graphics},
                                        message::Scene{scene_update::Start{"Burnout · fill rate", "llvmpipe", true}}};
  const test_support::ReferenceFrame running = reference(scene);
  const test_support::ReferenceFrame asking = reference(scene, Dialog{DialogKind::ConfirmStop});
  const auto child_up = [&] { return !x_->mapped_children(window_).empty(); };
  // The pointer into the scene child window once it is up (a dialog hides it).
  const auto into_the_picture = [&] {
    for (const Clock::time_point limit = Clock::now() + 900s * QUORVALEN_TEST_TIME_FACTOR; !child_up();) {
      if (Clock::now() > limit || program_->wait_for_exit(0ms)) return false;
      std::this_thread::sleep_for(100ms);
    }
    x_->move_pointer(window_, area->x + static_cast<int>(area->width / 2),
                     area->y + static_cast<int>(area->height / 2));
    return child_up();
  };
  // The stop question is up: one of its buttons may be under the pointer, drawn as hovered.
  const auto asks = [&] {
    const Leinwand now = shown();
    return test_support::same_control(now, asking, ControlId::KeepMeasuring) ||
           test_support::same_control(now, asking, ControlId::StopConfirmed);
  };

  ASSERT_TRUE(into_the_picture()) << "no scene child window to point into";
  click(running, ControlId::Stop);
  const bool asked = within(20s, asks);
  EXPECT_TRUE(asked) << "Stop, clicked straight from the scene picture, did not ask";
  if (!asked) x_->request_close(window_);  // the question for what follows
  ASSERT_TRUE(within(20s, asks)) << "the stop was not asked for";
  keep("stop_question_after_the_jump");

  // Beside the window: left of it, or right of it where it stands at the screen's left edge.
  x_->move_pointer(window_, box->x >= 40 ? -40 : static_cast<int>(box->width) + 40, 40);
  click(asking, ControlId::KeepMeasuring);
  const bool kept = within(20s, [&] { return !asks(); });
  EXPECT_TRUE(kept) << "Keep measuring, clicked from beside the window, did not close the question";
  if (!kept) press("Escape");

  ASSERT_TRUE(into_the_picture()) << "the scene child window did not come back";
  x_->request_close(window_);  // the question opens over the pointer
  ASSERT_TRUE(within(20s, asks)) << "the stop was not asked for";
  // Sooner than a double click after its buttons came under the pointer, a press would count
  // for the picture that stood there: a person looks first.
  std::this_thread::sleep_for(700ms);
  click(asking, ControlId::StopConfirmed);
  EXPECT_EQ(program_->wait_for_exit(120s * QUORVALEN_TEST_TIME_FACTOR), 3) << "the question's Stop did not stop";
  expect_nothing_left();
}

// Hover follows the pointer moved in steps within the window, as a hand moves it: onto each
// control of the Ready screen and of the stop question over a scene, from one to the next, and
// off them.
TEST_F(WindowRun, HoverFollowsThePointerMovedInSteps) {
  ASSERT_TRUE(ready_with_scenes());
  hover_in_steps("ready", {ready()}, {}, {ControlId::Start, ControlId::ToggleScenes});
  press("Return");

  const auto scene_up = [&] { return !x_->mapped_children(window_).empty(); };
  within(900s * QUORVALEN_TEST_TIME_FACTOR, [&] { return scene_up() || program_->wait_for_exit(0ms); });
  ASSERT_TRUE(scene_up()) << "no scene child window";
  x_->request_close(window_);  // the stop question, over the scene
  const std::vector<UiMessage> scene = {ready(), message::PartStarted{Section::Graphics},
                                        message::Scene{scene_update::Start{"Burnout · fill rate", "llvmpipe", true}}};
  const test_support::ReferenceFrame asking = reference(scene, Dialog{DialogKind::ConfirmStop});
  ASSERT_TRUE(wait_for_control(asking, ControlId::StopConfirmed)) << "the stop was not asked for";
  hover_in_steps("stop_question", scene, Dialog{DialogKind::ConfirmStop},
                 {ControlId::KeepMeasuring, ControlId::StopConfirmed});

  click(asking, ControlId::StopConfirmed);
  EXPECT_EQ(program_->wait_for_exit(120s * QUORVALEN_TEST_TIME_FACTOR), 3);
  expect_nothing_left();
}

// The pointer says what a click does from the first frame on: the window's own arrow before any
// hover; the arrow again once Start, double-clicked, has made way for the Measuring screen under
// the resting pointer, whose second click asked nothing; and the arrow over the dimmed screen
// behind the stop question, whose Stop takes no click.
TEST_F(WindowRun, ThePointerSaysWhatAClickDoes) {
  start({{"QUORVALEN_TEST_MESSDAUER_MS", "300"}});  // the processor part alone takes minutes
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  const auto box = x_->box(window_);
  ASSERT_TRUE(box);
  const std::vector<UiMessage> measuring = {ready(), message::PartStarted{Section::Processor}};
  const test_support::ReferenceFrame ready_frame = reference({ready()});
  const test_support::ReferenceFrame measuring_frame = reference(measuring);
  const test_support::ReferenceFrame asking = reference(measuring, Dialog{DialogKind::ConfirmStop});
  const auto stop = test_support::centre_of(measuring_frame, ControlId::Stop);
  ASSERT_TRUE(stop);
  ASSERT_EQ(hit_test(ready_frame.hit_rects, stop->first, stop->second), ControlId::Start);
  const std::pair<int, int> beside{stop->first, stop->second - 50};
  ASSERT_EQ(hit_test(ready_frame.hit_rects, beside.first, beside.second), ControlId::None);
  const std::pair<int, int> middle{static_cast<int>(box->width / 2), static_cast<int>(box->height / 2)};
  std::optional<test_support::PointerShape> shape;
  const auto pointer_is = [&](const std::optional<test_support::PointerShape>& expected) {
    shape = x_->pointer_shape();
    return shape && expected && *shape == *expected;
  };
  const auto named = [&] { return shape ? "\"" + shape->name + "\"" : std::string("unknown"); };

  // Beside the window the root window's cursor; over the window before any hover its own one.
  x_->move_pointer(window_, box->x >= 40 ? -40 : static_cast<int>(box->width) + 40, 40);
  const std::optional<test_support::PointerShape> root = x_->pointer_shape();
  ASSERT_TRUE(root) << "no XFIXES";
  x_->move_pointer(window_, beside.first, beside.second);
  std::this_thread::sleep_for(300ms);
  const std::optional<test_support::PointerShape> first = x_->pointer_shape();
  ASSERT_TRUE(first);
  ASSERT_TRUE(x_->move_pointer_in_steps(window_, stop->first, stop->second));
  std::optional<test_support::PointerShape> hand;
  ASSERT_TRUE(within(10s, [&] { return (hand = x_->pointer_shape()) && *hand != *first; })) << "no hand over Start";
  ASSERT_TRUE(x_->move_pointer_in_steps(window_, beside.first, beside.second));
  std::optional<test_support::PointerShape> arrow;
  ASSERT_TRUE(within(10s, [&] { return (arrow = x_->pointer_shape()) && *arrow != *hand; }))
      << "the hand stayed beside Start";
  EXPECT_EQ(*first, *arrow) << "before any hover the window showed \"" << first->name << "\", not its arrow \""
                            << arrow->name << "\"";
  EXPECT_NE(*arrow, *root) << "the window's arrow is the root window's cursor";

  // The second click lands on the Measuring screen's Stop, which stands where Start stood.
  ASSERT_TRUE(x_->move_pointer_in_steps(window_, stop->first, stop->second));
  ASSERT_TRUE(within(10s, [&] { return pointer_is(hand); })) << "no hand over Start";
  x_->double_click(window_, stop->first, stop->second, 90ms);
  const auto measures = [&] { return test_support::same_control(shown(), measuring_frame, ControlId::Stop); };
  const auto asks = [&] { return test_support::same_control(shown(), asking, ControlId::StopConfirmed); };
  ASSERT_TRUE(within(60s, [&] { return measures() || asks(); })) << "the double click on Start did not start";
  EXPECT_TRUE(throughout(2s, measures)) << "the double click on Start asked to stop";
  if (asks()) press("Escape");
  keep("after_the_double_click");
  EXPECT_TRUE(throughout(1s, [&] { return pointer_is(arrow); }))
      << "the pointer resting where Start was clicked is " << named();
  for (const std::pair<int, int>& at : {beside, *stop, middle, *stop}) {
    ASSERT_TRUE(x_->move_pointer_in_steps(window_, at.first, at.second));
    EXPECT_TRUE(throughout(500ms, [&] { return pointer_is(arrow); }))
        << "over the Measuring screen at " << at.first << "," << at.second << " the pointer is " << named();
  }

  x_->request_close(window_);
  ASSERT_TRUE(wait_for_control(asking, ControlId::StopConfirmed)) << "the stop was not asked for";
  ASSERT_TRUE(x_->move_pointer_in_steps(window_, beside.first, beside.second));
  ASSERT_TRUE(x_->move_pointer_in_steps(window_, stop->first, stop->second));
  EXPECT_TRUE(
      throughout(1s, [&] { return pointer_is(arrow) && test_support::same_control(shown(), asking, ControlId::Stop); }))
      << "the dimmed Stop behind the question lights up, or the pointer over it is " << named();
  keep("over_the_stop_behind_the_question");
  click(asking, ControlId::Stop);
  EXPECT_TRUE(throughout(1s, [&] {
    const Leinwand now = shown();
    return test_support::same_control(now, asking, ControlId::StopConfirmed) &&
           test_support::same_control(now, asking, ControlId::KeepMeasuring);
  })) << "a click on the dimmed Stop changed the question";

  click(asking, ControlId::StopConfirmed);
  EXPECT_EQ(program_->wait_for_exit(60s), 3);
  expect_nothing_left();
}

TEST_F(WindowRun, ClosingMidMeasurementAsksThenStopsAndLeavesNothing) {
  start({{"QUORVALEN_TEST_MESSDAUER_MS", "300"}});  // each drive kernel takes a few seconds
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  press("Return");
  const std::vector<UiMessage> measuring = {ready(), message::PartStarted{Section::Processor}};
  ASSERT_TRUE(wait_for_screen(measuring, 60s)) << "no measuring screen";

  // The close comes while a drive is measured, with its test file on the disk.
  wait_for_a_drive_test_file();
  if (HasFatalFailure()) return;

  x_->request_close(window_);
  const test_support::ReferenceFrame asking = reference(measuring, Dialog{DialogKind::ConfirmStop});
  ASSERT_TRUE(wait_for_control(asking, ControlId::StopConfirmed)) << "the stop was not asked for";
  keep("confirm_stop");
  EXPECT_FALSE(program_->wait_for_exit(0ms)) << "closed without asking";

  const Clock::time_point confirmed = Clock::now();
  click(asking, ControlId::StopConfirmed);
  EXPECT_EQ(program_->wait_for_exit(60s), 3);
  EXPECT_LT(Clock::now() - confirmed, 30s) << "the stop took too long";
  expect_nothing_left();
  // A stopped run is neither saved nor sent, and it is no fault.
  if (fs::exists(store())) {
    for (const auto& entry : fs::recursive_directory_iterator(store())) {
      EXPECT_FALSE(entry.is_regular_file()) << entry.path();
    }
  }
}

// While it measures the window is held: a move and a size change from outside (a window
// manager that ignores the hints, a tool) are both put back.
TEST_F(WindowRun, WhileMeasuringTheWindowKeepsItsPlaceAndSize) {
  start({{"QUORVALEN_TEST_MESSDAUER_MS", "300"}});  // the processor part alone takes minutes
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  press("Return");
  const std::vector<UiMessage> measuring = {ready(), message::PartStarted{Section::Processor}};
  ASSERT_TRUE(wait_for_screen(measuring, 60s)) << "no measuring screen";
  const auto pinned = x_->box(window_);
  ASSERT_TRUE(pinned);
  keep("held_before");
  const auto held = [&] {
    const auto now = x_->box(window_);
    return now && now->x == pinned->x && now->y == pinned->y && now->width == pinned->width &&
           now->height == pinned->height;
  };
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"moved", [&] { x_->move(window_, pinned->x + 150, pinned->y + 90); }},
      {"smaller", [&] { x_->resize(window_, pinned->width - 160, pinned->height - 100); }},
      {"larger", [&] { x_->resize(window_, pinned->width + 200, pinned->height + 120); }},
  };
  for (const auto& c : changes) {
    c.change();
    bool back = false;
    for (const Clock::time_point limit = Clock::now() + 10s; !back && Clock::now() < limit;) {
      std::this_thread::sleep_for(200ms);
      back = held();
    }
    EXPECT_TRUE(back) << c.what << ": not put back";
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(held()) << c.what << ": did not stay";
  }
  keep("held_after");
  EXPECT_TRUE(wait_for_screen(measuring, 10s)) << "the measuring screen is not drawn for the held size";

  x_->request_close(window_);
  const test_support::ReferenceFrame asking = reference(measuring, Dialog{DialogKind::ConfirmStop});
  ASSERT_TRUE(wait_for_control(asking, ControlId::StopConfirmed)) << "the stop was not asked for";
  click(asking, ControlId::StopConfirmed);
  EXPECT_EQ(program_->wait_for_exit(60s), 3);
  expect_nothing_left();
}

// A signal ends the window's run as it ends a console run: the run stops, what it made on the
// disk goes, and the exit code is 128 + the signal; an interrupt is no fault.
TEST_F(WindowRun, HangUpWhileADriveIsMeasuredLeavesNoTestFolder) {
  start({{"QUORVALEN_TEST_MESSDAUER_MS", "300"}});
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  press("Return");
  wait_for_a_drive_test_file();
  if (HasFatalFailure()) return;
  program_->send_signal(SIGHUP);
  EXPECT_EQ(program_->wait_for_exit(60s), 129);
  expect_nothing_left();
  EXPECT_FALSE(fs::exists(store() / "reports"));
}

TEST_F(WindowRun, TerminatedOnTheReadyScreenLeavesNothing) {
  start();
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  program_->send_signal(SIGTERM);
  EXPECT_EQ(program_->wait_for_exit(60s), 143);
  expect_nothing_left();
  EXPECT_FALSE(fs::exists(store() / "reports"));
}

// Closed while the run is being sent: the run waits in the store, and nothing empty stays.
TEST_F(WindowRun, ClosedWhileSendingLeavesTheRunAndNoEmptyFolder) {
  // The task comes a byte a second: the send is still going when the window closes.
  test_support::FakeServer server(R"({"challenge": [{"status": 200, "fill": 1000, "trickle": 1}]})");
  start({{"QUORVALEN_TEST_SERVER_BASE", server.base()}});
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  press("Return");
  auto task_asked = [&] {
    for (const JsonValue& request : server.requests()) {
      if (request.find("path")->as_string() == "/api/challenge") return true;
    }
    return false;
  };
  bool sending = false;
  for (const Clock::time_point limit = Clock::now() + 900s; !sending && Clock::now() < limit;) {
    sending = task_asked();
    if (!sending) {
      if (auto code = program_->wait_for_exit(0ms)) FAIL() << "the program ended with " << *code << " before it sent";
      std::this_thread::sleep_for(100ms);
    }
  }
  ASSERT_TRUE(sending) << "the run was not sent";
  x_->request_close(window_);
  const test_support::ReferenceFrame asking =
      reference({ready(), message::Findings{}}, Dialog{DialogKind::ConfirmClose});
  ASSERT_TRUE(wait_for_control(asking, ControlId::CloseWhileSending)) << "the close was not asked for";
  click(asking, ControlId::CloseWhileSending);
  EXPECT_TRUE(program_->wait_for_exit(30s)) << "the window did not close";
  expect_nothing_left();
  bool run_kept = false;
  for (const auto& entry : fs::directory_iterator(store())) run_kept |= entry.path().extension() == ".json";
  EXPECT_TRUE(run_kept) << "the run that was being sent is not in the store";
}

// The console run that a start without a window goes on with: its first lines up to the start
// prompt, then Ctrl+C there, where no run exists yet.
std::string console_until_prompt(WindowProgram& program) {
  const std::string output = program.terminal_output_until("Press Enter", 60s);
  program.send_signal(SIGINT);
  EXPECT_TRUE(program.wait_for_exit(60s));
  return output;
}

std::vector<JsonValue> fault_reports(const fs::path& store) {
  std::vector<JsonValue> reports;
  std::error_code none;
  for (const auto& entry : fs::directory_iterator(store / "reports", none)) {
    auto parsed = parse_json(e2e::read_whole(entry.path()));
    EXPECT_TRUE(parsed.ok()) << entry.path();
    if (parsed.ok()) reports.push_back(std::move(parsed).value());
  }
  return reports;
}

TEST_F(WindowRun, WithoutADisplayTheConsoleRunsWithoutAWordAboutTheWindow) {
  start({}, false, true);  // neither DISPLAY nor WAYLAND_DISPLAY
  const std::string output = console_until_prompt(*program_);
  EXPECT_EQ(output.find("Quorvalen 1.1.2 (Messverfahren 23)"), 0u) << output;
  EXPECT_EQ(output.find("Fenster"), std::string::npos) << output;
  EXPECT_TRUE(fault_reports(store()).empty());
}

TEST_F(WindowRun, ADisplayThatCannotBeOpenedIsSaidAndReported) {
  const std::vector<std::pair<std::map<std::string, std::string>, bool>> named_but_unusable = {
      {{{"DISPLAY", xvfb_->display() + ".7"}}, true},            // the server has no such screen
      {{{"WAYLAND_DISPLAY", "wayland-quorvalen-test"}}, false},  // a desktop the window cannot use
  };
  for (const auto& [env, with_display] : named_but_unusable) {
    SCOPED_TRACE(env.begin()->first);
    start(env, with_display, true);
    const std::string output = console_until_prompt(*program_);
    const std::string opening = "Das Fenster laesst sich nicht oeffnen (";
    const std::size_t at = output.find(opening);
    ASSERT_EQ(at, 0u) << output;
    const std::string line = output.substr(0, output.find("\r\n"));
    EXPECT_NE(line.find(") - der Lauf geht in der Konsole."), std::string::npos) << line;
    EXPECT_NE(output.find("Quorvalen 1.1.2 (Messverfahren 23)", line.size()), std::string::npos) << output;

    const std::vector<JsonValue> reports = fault_reports(store());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].find("kind")->as_string(), "window");
    EXPECT_EQ(reports[0].find("chain")->as_string(), line);
    fs::remove_all(store() / "reports");
  }
}

// The X server goes away under a running program, as in a logout or a crash of the server.
class DisplayLoss : public WindowRun {
 protected:
  void lose_display() {
    x_.reset();  // the test's own connection first: Xlib ends a client whose server vanished
    xvfb_->stop(SIGKILL);
  }

  // Gone as a hang-up ends a run: within seconds, with 129, no crash, nothing left behind and
  // no fault report.
  void expect_ended_as_a_hang_up() {
    EXPECT_EQ(program_->wait_for_exit(10s * QUORVALEN_TEST_TIME_FACTOR), 128 + SIGHUP);
    expect_nothing_left();
    EXPECT_TRUE(fault_reports(store()).empty());
  }

  void start_measuring() {
    press("Return");
    ASSERT_TRUE(wait_for_screen({ready(), message::PartStarted{Section::Processor}}, 60s)) << "no measuring screen";
  }

  // The presenter has drawn a scene picture into the child window.
  bool scene_picture_shown() {
    const std::vector<std::uint64_t> children = x_->mapped_children(window_);
    if (children.empty()) return false;
    const auto main_box = x_->box(window_);
    const auto child_box = x_->box(children.front());
    if (!main_box || !child_box) return false;
    const std::vector<std::uint32_t> pixels =
        test_support::region(shown(), child_box->x - main_box->x, child_box->y - main_box->y,
                             static_cast<int>(child_box->width), static_cast<int>(child_box->height));
    return !pixels.empty() && !one_colour(pixels);
  }

  std::vector<fs::path> saved_runs() const {
    std::vector<fs::path> runs;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(store(), none)) {
      if (entry.path().extension() == ".json") runs.push_back(entry.path());
    }
    return runs;
  }
};

TEST_F(DisplayLoss, OnTheReadyScreen) {
  start();
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  lose_display();
  expect_ended_as_a_hang_up();
}

TEST_F(DisplayLoss, WhileTheProcessorIsMeasured) {
  start({{"QUORVALEN_TEST_MESSDAUER_MS", "300"}});  // the processor part takes a while
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  start_measuring();
  lose_display();
  expect_ended_as_a_hang_up();
  EXPECT_TRUE(saved_runs().empty());
}

TEST_F(DisplayLoss, WhileAGraphicsSceneIsPresented) {
  ASSERT_TRUE(ready_with_scenes());
  start_measuring();
  bool presented = false;
  for (const Clock::time_point limit = Clock::now() + 600s * QUORVALEN_TEST_TIME_FACTOR;
       !presented && Clock::now() < limit;) {
    ASSERT_FALSE(program_->wait_for_exit(0ms)) << "the program ended before a scene showed";
    presented = scene_picture_shown();
    if (!presented) std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(presented) << "no scene picture in the child window";
  lose_display();
  expect_ended_as_a_hang_up();
  EXPECT_TRUE(saved_runs().empty());
}

TEST_F(DisplayLoss, OnThePageAfterTheRunTheSavedRunStays) {
  start();
  window_ = window();
  ASSERT_TRUE(wait_for_ready()) << "the Ready screen did not show";
  click(reference({ready()}), ControlId::ToggleScenes);
  start_measuring();
  ASSERT_TRUE(wait_for_screen({ready(), not_sent_offline()}, 600s * QUORVALEN_TEST_TIME_FACTOR))
      << "the not-sent notice did not show; exit code " << program_->wait_for_exit(0ms).value_or(-1);
  const std::vector<fs::path> runs = saved_runs();
  ASSERT_EQ(runs.size(), 1u);
  const std::string saved = e2e::read_whole(runs.front());

  lose_display();
  expect_ended_as_a_hang_up();
  EXPECT_EQ(saved_runs(), runs);
  EXPECT_EQ(e2e::read_whole(runs.front()), saved);
}

}  // namespace
}  // namespace quorvalen::ui
