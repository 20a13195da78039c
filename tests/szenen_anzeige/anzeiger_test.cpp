#include "szenen/anzeige/anzeiger.h"

#include <gtest/gtest.h>

#include <thread>

#include "fenster_unter_xvfb.h"
#include "plattform/webgpu/bau.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen_gpu/software_device.h"

namespace quorvalen {
namespace {

using namespace std::chrono_literals;
using Groesse = std::pair<std::uint32_t, std::uint32_t>;

TEST(Bedeckend, SmallestSixteenByNineCoverAndItsOffset) {
  struct Case {
    Groesse fenster;
    std::uint32_t groesste;
    Groesse bild, versatz;
  };
  const Case cases[] = {
      {{1000, 1000}, 16384, {1778, 1000}, {389, 0}}, {{1920, 800}, 16384, {1920, 1080}, {0, 140}},
      {{1920, 1080}, 16384, {1920, 1080}, {0, 0}},   {{0, 0}, 16384, {2, 1}, {0, 0}},
      {{1000, 3000}, 2048, {2048, 2048}, {524, 0}},  // limited by the device
  };
  for (const Case& c : cases) {
    const Groesse fenster{std::max(c.fenster.first, 1u), std::max(c.fenster.second, 1u)};
    EXPECT_EQ(bedeckend(c.fenster.first, c.fenster.second, c.groesste), c.bild) << c.fenster.first;
    EXPECT_EQ(copy_offset(c.bild, fenster), c.versatz) << c.fenster.first;
  }
}

TEST(HandOverSlot, ANewerFrameReplacesOneNotYetTaken) {
  AnzeigerZustand zustand;
  auto erste = std::make_shared<const BildKopie>();
  auto zweite = std::make_shared<const BildKopie>();
  hand_frame_to_presenter(zustand, erste);
  hand_frame_to_presenter(zustand, zweite);
  EXPECT_EQ(zustand.wartend, zweite);
  EXPECT_EQ(erste.use_count(), 1);  // released unseen
  EXPECT_EQ(zustand.weckwort.load(), 2u);
  zustand.fehlschlaege_in_folge = 59;
  EXPECT_FALSE(presenter_stalled(zustand));
  zustand.fehlschlaege_in_folge = 60;
  EXPECT_TRUE(presenter_stalled(zustand));
}

TEST(StartWindowPresenter, WithoutASceneWindowThereIsNoSurface) {
  SzenenGeraet geraet;  // never touched: the missing window is found first
  auto anzeiger = start_window_presenter(geraet, nullptr);
  ASSERT_FALSE(anzeiger.ok());
  EXPECT_EQ(anzeiger.fehler(), "the window offers no surface");
}

bool near(std::array<int, 3> got, std::array<int, 3> want) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(got[i] - want[i]) > 2) return false;
  }
  return true;
}

// A real X11 window under a private Xvfb with a child window the presenter shows frames in.
class PresenterUnderXvfb : public SoftwareSceneGpu {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fenster_.open()) << "no window under Xvfb";

    SoftwareSceneGpu::SetUp();
    geraet_ = device();
    ASSERT_TRUE(geraet_);
  }
  // A frame copy painted in one colour, handed to the presenter.
  void hand_frame(Anzeiger& a, WGPUColor farbe) {
    std::shared_ptr<BildKopie> kopie = make_frame_copy(a);
    gpu::CommandEncoder encoder = geraet_->device->create_encoder();
    const WGPURenderPassColorAttachment f = cleared_attachment(kopie->sicht.get(), farbe);
    WGPURenderPassDescriptor d{};
    d.colorAttachmentCount = 1;
    d.colorAttachments = &f;
    gpu::RenderPass pass(wgpu().wgpuCommandEncoderBeginRenderPass(encoder.get(), &d));
    wgpu().wgpuRenderPassEncoderEnd(pass.get());
    geraet_->device->submit(gpu::finish(encoder));
    hand_frame_to_presenter(*a.zustand, kopie);
  }

  // Waits (at most 10 s) until the presenter has presented more than `bisher` frames.
  bool wait_presented(Anzeiger& a, std::uint64_t bisher) {
    for (int i = 0; i < 1000; ++i) {
      if (presented_count(*a.zustand) > bisher) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  // The X server shows a presented picture a little after the present returns: polls (at
  // most 5 s) until the window shows the colour at the point.
  bool window_shows(int x, int y, std::array<int, 3> farbe) {
    for (int i = 0; i < 500; ++i) {
      if (near(fenster_.x11().pixel(x, y), farbe)) return true;
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "the window shows " << fenster_.x11().pixel(x, y)[0] << "," << fenster_.x11().pixel(x, y)[1] << ","
                  << fenster_.x11().pixel(x, y)[2] << " at " << x << "," << y;
    return false;
  }

  FensterUnterXvfb fenster_;
  std::shared_ptr<SzenenGeraet> geraet_;
};

TEST_F(PresenterUnderXvfb, FramesReachTheWindowAndTheRunnerGetsThemBack) {
  auto gestartet = start_window_presenter(*geraet_, fenster_.fenster());
  ASSERT_TRUE(gestartet.ok()) << gestartet.fehler();
  Anzeiger& a = **gestartet;
  EXPECT_NE(a.protokoll.find("groesse=320x180 bild=320x180 darstellung="), std::string::npos) << a.protokoll;
  EXPECT_EQ(a.protokoll.find("Srgb"), std::string::npos) << a.protokoll;

  // 0.2 and 0.6 in an 8-bit picture: 51 and 153.
  hand_frame(a, {0.2, 0.6, 1.0, 1});
  // The runner's own patience is 2 s; the first present on a busy machine's software device
  // may take longer, so the test waits generously for the frame to come back.
  EXPECT_TRUE(wait_for_hand_back(*a.zustand, 30s));
  ASSERT_TRUE(wait_presented(a, 0));
  EXPECT_TRUE(window_shows(160, 90, {51, 153, 255}));

  for (int i = 0; i < 5; ++i) {
    const std::uint64_t bisher = presented_count(*a.zustand);
    hand_frame(a, {1, 0.2, 0.2 * i, 1});
    ASSERT_TRUE(wait_presented(a, bisher)) << i;
  }
  EXPECT_GE(presented_count(*a.zustand), 6u);
  EXPECT_TRUE(window_shows(5, 5, {255, 51, 204}));
  EXPECT_FALSE(presenter_stalled(*a.zustand));
  EXPECT_FALSE(fmt_frame_size(a).has_value());
  EXPECT_FALSE(take_gpu_error(*geraet_).has_value());
}

// Between two scenes the presenter itself covers the last frame with the scene area's colour,
// after every frame it took, and does not count that as a frame.
TEST_F(PresenterUnderXvfb, BlankingShowsTheSceneAreaColourAfterTheLastFrame) {
  auto gestartet = start_window_presenter(*geraet_, fenster_.fenster());
  ASSERT_TRUE(gestartet.ok()) << gestartet.fehler();
  Anzeiger& a = **gestartet;
  hand_frame(a, {1, 0, 0, 1});
  ASSERT_TRUE(wait_presented(a, 0));
  hand_frame(a, {0, 1, 0, 1});  // not taken yet: the blank replaces it
  const std::uint64_t bisher = presented_count(*a.zustand);
  EXPECT_TRUE(blank_scene_area(*a.zustand, 30s));
  EXPECT_TRUE(window_shows(160, 90, {0x0B, 0x0F, 0x16}));
  EXPECT_TRUE(window_shows(2, 177, {0x0B, 0x0F, 0x16}));
  EXPECT_LE(presented_count(*a.zustand), bisher + 1);  // at most the green one already taken
  EXPECT_FALSE(take_gpu_error(*geraet_).has_value());
}

TEST_F(PresenterUnderXvfb, AResizeInTheMiddleOfASceneKeepsFramesComing) {
  auto gestartet = start_window_presenter(*geraet_, fenster_.fenster());
  ASSERT_TRUE(gestartet.ok()) << gestartet.fehler();
  Anzeiger& a = **gestartet;
  hand_frame(a, {0, 1, 0, 1});
  ASSERT_TRUE(wait_presented(a, 0));

  fenster_.x11().resize_child(480, 200);
  fenster_.fenster()->set_window_size(480, 200);
  for (int i = 0; i < 5; ++i) {
    const std::uint64_t bisher = presented_count(*a.zustand);
    hand_frame(a, {0, 1, 0, 1});
    ASSERT_TRUE(wait_presented(a, bisher)) << "frame " << i << " after the resize";
  }
  EXPECT_FALSE(presenter_stalled(*a.zustand));
  {
    std::lock_guard lock(a.kontext->lock);
    EXPECT_EQ(a.kontext->konfiguration.width, 480u);
  }

  // Before the next scene the copies follow the window.
  EXPECT_TRUE(follow_window_size(a));
  EXPECT_FALSE(follow_window_size(a));
  EXPECT_EQ(fmt_frame_size(a).value_or(""), "umgestellt=1 groesse=480x200 bild=480x270");
  const std::uint64_t bisher = presented_count(*a.zustand);
  hand_frame(a, {1, 1, 0, 1});
  ASSERT_TRUE(wait_presented(a, bisher));
  EXPECT_EQ(a.kopien.front()->breite, 480u);
  EXPECT_TRUE(window_shows(470, 190, {255, 255, 0}));
  EXPECT_FALSE(take_gpu_error(*geraet_).has_value());
}

}  // namespace
}  // namespace quorvalen
