/*
 * Runs the stage renderer end to end on a software GPU. The tests check shader compilation,
 * pipeline building from the probe world, pixel colours of rendered frames at projected world
 * points, the final pass's cache of one pipeline per format, building on a device without implicit
 * synchronisation, and the match between the track shader's material constants and the C++ table.
 * The frame tests follow a fixed order: build, fill_world_uniform, write car poses,
 * encode_stage_frame, encode_final_pass, read_output. Validation errors are caught with error
 * scopes or with gpu_error, which waits for the device to go idle first.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "ausgabe_bild.h"
#include "buehne_fixture.h"
#include "probe_welt.h"
#include "szenen/buehne/abschluss.h"
#include "szenen/buehne/buehne.h"
#include "szenen/buehne/buehnen_bild.h"
#include "szenen/buehne/gpu_bau.h"
#include "szenen/buehne/wagen_pose.h"
#include "szenen/geraet/szenen_geraet.h"
#include "szenen/geraet/zeitmessung.h"
#include "szenen/szenen_shader.h"

namespace quorvalen {
namespace {

TEST_F(StageOnSoftwareGpu, EveryShaderModuleCompiles) {
  for (const char* modul : {"strecke", "wagen", "himmel", "abschluss", "kopie"}) {
    // Each module gets its own scope, so an error is reported together with the name of the module
    // that raised it.
    geraet_->device->push_error_scope(WGPUErrorFilter_Validation);
    const gpu::ShaderModule m = make_scene_module(*geraet_->device, modul, modul);
    const auto fehler = geraet_->device->pop_error_scope();
    EXPECT_TRUE(m) << modul;
    EXPECT_FALSE(fehler.has_value()) << modul << ": " << fehler.value_or("");
  }
}

TEST_F(StageOnSoftwareGpu, BuildsEveryPipelineWithoutAnError) {
  // The scope covers the whole build, and pop returns the first validation error raised inside it.
  geraet_->device->push_error_scope(WGPUErrorFilter_Validation);
  Buehne b = build();
  const auto fehler = geraet_->device->pop_error_scope();
  EXPECT_FALSE(fehler.has_value()) << fehler.value_or("");
  for (const gpu::RenderPipeline* p : {&b.strecke_pipeline, &b.strecke_schatten_pipeline, &b.wagen_pipeline,
                                       &b.wagen_schatten_pipeline, &b.wagen_glas_pipeline, &b.himmel_pipeline}) {
    EXPECT_TRUE(*p);
  }
  EXPECT_EQ(b.belichtung, 0.62f);
  EXPECT_EQ(b.vignette, 0.25f);
  EXPECT_TRUE(b.extra_raeder.empty());
  EXPECT_TRUE(b.abschluss_pipelines.empty());
  // 18 matches the three quads of make_probe_track at six indices each. 12 matches the two glass
  // quads of make_probe_car.
  EXPECT_EQ(b.strecke.indexzahl, 18u);
  EXPECT_EQ(b.wagen.glas.anzahl, 12u);
  // These are the front cylinder radius (0.33) and the rear one (0.35) from make_probe_car.
  EXPECT_NEAR(b.wagen.radradien[0], 0.33f, 1e-6f);
  EXPECT_NEAR(b.wagen.radradien[3], 0.35f, 1e-6f);
  EXPECT_FALSE(gpu_error().has_value());
}

Aufnahme probe_frame() {
  Aufnahme a;
  // clang-format off
  a.wetter = Wetter{40, 125, 3, {1, 0.95f, 0.9f}, {0.15f, 0.35f, 0.75f}, {0.6f, 0.7f, 0.85f}, {0.2f, 0.2f, 0.2f},
                    {0.6f, 0.7f, 0.85f}, 0.0005f, 0, 0, 0.62f};
  // clang-format on
  a.kamera = {{6, 2, 5}, {0, 0.7f, -1}, 50};
  // kamera_vorher is set equal to kamera, so the previous camera and the current one agree.
  a.kamera_vorher = a.kamera;
  a.zeit = 2;
  // The shadow area is centred where place_car stands the car, and its half size of 12 covers the
  // car and its surroundings.
  a.schatten_mitte = {0, 0, -1};
  a.schatten_halbe_groesse = 12;
  return a;
}

// Writes the car's poses at the finish drive's t = 2 s: the car stands on x = 0, z = -1, facing +x.
void place_car(const Buehne& b) {
  // These are the same hub positions that make_probe_car uses for its wheels.
  const std::array<Vec3, RAEDER> naben{
      {{0.95f, 0.33f, 1.5f}, {-0.95f, 0.33f, 1.5f}, {0.95f, 0.35f, -1.4f}, {-0.95f, 0.35f, -1.4f}}};
  const auto teile = car_part_poses(b.wagen.radradien, finish_car_pose(naben, 0.33f, 2));
  // sizeof(teile) covers the whole array, so the records of every part are written from instance 0
  // upward.
  wgpu().wgpuQueueWriteBuffer(b.queue, b.wagen.teile.get(), 0, teile.data(), sizeof(teile));
  const Lichter lichter{{1, 1, 1, 0}, {0, 1, 0, 0}};
  wgpu().wgpuQueueWriteBuffer(b.queue, b.wagen.lichter.get(), 0, &lichter, sizeof(lichter));
}

TEST_F(StageOnSoftwareGpu, OneFrameShowsTrackCarAndSky) {
  Buehne b = build();
  const Ausgabe ausgabe = make_output(*geraet_->device, WGPUTextureFormat_RGBA8Unorm);
  ZeitstempelStand zeit = make_timestamp_state(*geraet_);
  const Aufnahme aufnahme = probe_frame();
  fill_world_uniform(b, aufnahme);
  place_car(b);
  Bildziel ziel{ausgabe.sicht.get(),
                WGPUTextureFormat_RGBA8Unorm,
                BREITE,
                HOEHE,
                *geraet_,
                b,
                geraet_->timestamps ? &zeit : nullptr};
  encode_stage_frame(ziel, 0, BuehnenBild{});
  encode_final_pass(ziel, 0);
  const auto bild = read_output(*geraet_->device, ausgabe);
  // This check also catches a failed read, because read_output returns an empty list in that case.
  ASSERT_EQ(bild.size(), BREITE * HOEHE * 4u);
  save_picture(bild, "buehne.png");
  EXPECT_FALSE(gpu_error().has_value());

  std::set<std::uint32_t> farben;
  // Packs R, G and B into one 24-bit key, ignoring alpha, so the set counts distinct colours.
  for (std::size_t i = 0; i < bild.size(); i += 4) farben.insert(bild[i] << 16 | bild[i + 1] << 8 | bild[i + 2]);
  EXPECT_GT(farben.size(), 200u) << "the picture is (nearly) blank";

  // Sky at the top: blue over red, and bright.
  for (std::uint32_t x : {20u, BREITE / 2, BREITE - 20}) {
    // Row 4 lies near the top edge. The x values are 20, 192 and 364 at a width of 384.
    const auto himmel = pixel_at(bild, x, 4);
    EXPECT_GT(himmel[2], himmel[0] + 20) << "x " << x;
    EXPECT_GT(himmel[2], 120) << "x " << x;
  }
  // The red paint where the car's body stands.
  const auto [cx, cy] = project(aufnahme.kamera, {0, 0.9f, -1});
  const auto lack = pixel_at(bild, cx, cy);
  EXPECT_GT(lack[0], 2 * lack[1]) << cx << "," << cy;
  EXPECT_GT(lack[0], 2 * lack[2]) << cx << "," << cy;
  // Grass beyond the strip of asphalt: green over red and blue; asphalt: grey, a little blue.
  const auto [gx, gy] = project(aufnahme.kamera, {-5, 0, -20});
  const auto gras = pixel_at(bild, gx, gy);
  EXPECT_GT(gras[1], gras[0] + 10) << gx << "," << gy;
  EXPECT_GT(gras[1], gras[2] + 10) << gx << "," << gy;
  const auto [ax, ay] = project(aufnahme.kamera, {-4, 0, 2});
  const auto asphalt = pixel_at(bild, ax, ay);
  EXPECT_GE(asphalt[2], asphalt[0]) << ax << "," << ay;
  // The bytes are promoted to int, so the difference can be negative before std::abs is applied.
  EXPECT_LT(std::abs(asphalt[0] - asphalt[1]), 12) << ax << "," << ay;

  if (geraet_->timestamps) {
    const auto zeiten = read_pass_times(zeit, *geraet_, 1, 0, std::nullopt);
    ASSERT_EQ(zeiten.size(), 1u);
    EXPECT_TRUE(zeiten[0].has_value()) << "the stage's pair 0 and 1 was not written";
  }
}

// A wheel off the car is drawn again as instance 9 from its own Teil record; a hidden car draws
// none of its parts and no extra wheel.
TEST_F(StageOnSoftwareGpu, ExtraWheelsAndTheHiddenCar) {
  Buehne b = build();
  const Ausgabe ausgabe = make_output(*geraet_->device, WGPUTextureFormat_RGBA8Unorm);
  const Aufnahme aufnahme = probe_frame();
  fill_world_uniform(b, aufnahme);
  place_car(b);
  const Vec3 frei{2.5f, 0.33f, 2.5f};  // on the asphalt between camera and car
  const Mat4 lage = translation(frei);
  const Teil rad{lage, lage, {0, 0, 0.33f, 0}, {}};
  // Offset 9 places the record just past the probe car's nine parts (one body, four wheels and
  // four calipers at instances 0 to 8).
  wgpu().wgpuQueueWriteBuffer(b.queue, b.wagen.teile.get(), 9 * sizeof(Teil), &rad, sizeof(rad));
  Bildziel ziel{ausgabe.sicht.get(), WGPUTextureFormat_RGBA8Unorm, BREITE, HOEHE, *geraet_, b, nullptr};
  // Each call renders into and reads back the same output texture. Each returned vector holds its
  // own copy of the bytes, so the three results can be compared with one another.
  const auto render = [&](bool wagen, std::vector<std::uint32_t> extra) {
    b.extra_raeder = std::move(extra);
    BuehnenBild bild;
    bild.wagen = wagen;
    encode_stage_frame(ziel, 0, bild);
    encode_final_pass(ziel, 0);
    return read_output(*geraet_->device, ausgabe);
  };
  // 0.15 is half the wheel cylinder's x extent, which reaches from -0.15 to 0.15, so this point
  // lands on the tyre's flank.
  const auto [rx, ry] = project(aufnahme.kamera, frei + Vec3{0.15f, 0, 0});  // the tyre's flank
  const auto [cx, cy] = project(aufnahme.kamera, {0, 0.9f, -1});
  const auto ohne = render(true, {});
  const auto mit = render(true, {0});
  const auto versteckt = render(false, {0});
  save_picture(mit, "extra_rad.png");
  EXPECT_FALSE(gpu_error().has_value());
  const auto sum = [](std::array<std::uint8_t, 3> p) { return p[0] + p[1] + p[2]; };
  // The 30-step margin makes the tyre count only when it is clearly darker than the asphalt shown
  // without it.
  EXPECT_LT(sum(pixel_at(mit, rx, ry)) + 30, sum(pixel_at(ohne, rx, ry)))
      << "no dark tyre where the extra wheel stands";
  // A hidden car draws no extra wheel even when one is listed, so the pixel matches the frame that
  // has no extra wheel at all.
  EXPECT_EQ(pixel_at(versteckt, rx, ry), pixel_at(ohne, rx, ry));
  const auto lack = pixel_at(versteckt, cx, cy);
  EXPECT_LT(lack[0], 2 * lack[1]) << "the hidden car's paint shows";
}

// Every track material on a tile of its own, seen from above in the sun: none may come out
// black (a NaN or a broken branch), and the picture shows the whole table to a person.
TEST_F(StageOnSoftwareGpu, EveryTrackMaterialLightsItsTile) {
  // Tiles are 1.5 wide on a 1.7 pitch. For example, material 9 sits in column 2, row 1, with its
  // corner at x = 3.4, z = 1.7.
  constexpr int SPALTEN = 7;
  const auto tafel = [] {
    Netz netz;
    for (std::uint32_t m = 0; m < mat::M_ANZAHL; ++m) {
      const float x = (m % SPALTEN) * 1.7f, z = (m / SPALTEN) * 1.7f;
      add_quad(netz, {x, 0, z + 1.5f}, {x + 1.5f, 0, z + 1.5f}, {x + 1.5f, 0, z}, {x, 0, z}, m,
               {Vec2{0, 0}, Vec2{1.5f, 0}, Vec2{1.5f, 1.5f}, Vec2{0, 1.5f}});
    }
    return netz;
  };
  const WagenModell wagen = make_probe_car();
  Buehne b = build_stage(*geraet_, wagen, tafel);
  const Ausgabe ausgabe = make_output(*geraet_->device, WGPUTextureFormat_RGBA8Unorm);
  Aufnahme a = probe_frame();
  a.wetter.sonne_hoehe = 70;
  // The camera looks down from above onto the middle of the tile table.
  a.kamera = {{5.9f, 9.5f, 12.5f}, {5.9f, 0, 4.6f}, 55};
  a.kamera_vorher = a.kamera;
  a.schatten_mitte = {5.9f, 0, 5};
  a.szene = {0, 0, 1, 1};                                        // hose marks and nozzle glow on
  a.szene2 = {1, 3, 0};                                          // floodlights on, three start-light columns lit
  a.gummi[0] = Spur{{-1, 20, 0.75f, 0.4f}, {1, 0.5f, 0.5f, 0}};  // rubber across the first row
  fill_world_uniform(b, a);
  Bildziel ziel{ausgabe.sicht.get(), WGPUTextureFormat_RGBA8Unorm, BREITE, HOEHE, *geraet_, b, nullptr};
  BuehnenBild ohne_wagen;
  ohne_wagen.wagen = false;
  encode_stage_frame(ziel, 0, ohne_wagen);
  encode_final_pass(ziel, 0);
  const auto bild = read_output(*geraet_->device, ausgabe);
  ASSERT_EQ(bild.size(), BREITE * HOEHE * 4u);
  save_picture(bild, "materialien.png");
  EXPECT_FALSE(gpu_error().has_value());
  for (std::uint32_t m = 0; m < mat::M_ANZAHL; ++m) {
    // Adding 0.75 moves the point from the tile's corner to its centre.
    const auto [x, y] = project(a.kamera, {(m % SPALTEN) * 1.7f + 0.75f, 0, (m / SPALTEN) * 1.7f + 0.75f});
    const auto p = pixel_at(bild, x, y);
    // A sum of zero means the tile came out fully black.
    EXPECT_GT(p[0] + p[1] + p[2], 0) << "material " << m;
  }
}

TEST_F(StageOnSoftwareGpu, FinalPassKeepsOnePipelinePerFormat) {
  Buehne b = build();
  fill_world_uniform(b, probe_frame());
  const Ausgabe rgba = make_output(*geraet_->device, WGPUTextureFormat_RGBA8Unorm);
  const Ausgabe bgra = make_output(*geraet_->device, WGPUTextureFormat_BGRA8Unorm);
  const auto frame = [&](const Ausgabe& a, std::optional<WGPUTextureFormat> format) {
    Bildziel ziel{a.sicht.get(), format, BREITE, HOEHE, *geraet_, b, nullptr};
    encode_final_pass(ziel, 0);
  };
  frame(rgba, WGPUTextureFormat_RGBA8Unorm);
  // The second identical call has to reuse the cached pipeline instead of adding another one.
  frame(rgba, WGPUTextureFormat_RGBA8Unorm);
  EXPECT_EQ(b.abschluss_pipelines.size(), 1u);
  frame(bgra, WGPUTextureFormat_BGRA8Unorm);
  EXPECT_EQ(b.abschluss_pipelines.size(), 2u);
  frame(rgba, std::nullopt);  // no picture: nothing drawn, no pipeline made
  EXPECT_EQ(b.abschluss_pipelines.size(), 2u);
  EXPECT_FALSE(gpu_error().has_value());
}

TEST_F(StageOnSoftwareGpu, BuildsOneByOneOnADeviceWithoutImplicitSynchronisation) {
  gpu::Device::Request anfrage;
  anfrage.label = "ohne-synchronisation";
  // A fresh device is created on the fixture's instance and first adapter, with no features
  // requested.
  auto device = gpu::Device::create(instance_, adapters_[0].adapter.get(), std::move(anfrage));
  ASSERT_TRUE(device.ok()) << device.fehler();
  // This asserts that the feature is absent, so the build below really runs without implicit
  // synchronisation.
  ASSERT_FALSE(wgpu().wgpuDeviceHasFeature((*device)->get(), WGPUFeatureName_ImplicitDeviceSynchronization));
  SzenenGeraet geraet;
  geraet.instance = instance_;
  geraet.device = std::move(*device);
  geraet.device->push_error_scope(WGPUErrorFilter_Validation);
  const WagenModell wagen = make_probe_car();
  Buehne b = build_stage(geraet, wagen, [] { return make_probe_track(); });
  const auto fehler = geraet.device->pop_error_scope();
  EXPECT_FALSE(fehler.has_value()) << fehler.value_or("");
  EXPECT_TRUE(b.himmel_pipeline);
  EXPECT_TRUE(b.wagen.gruppe);
}

TEST(StageShaders, TrackShaderCarriesTheMaterialTable) {
  // Dereferences the optional directly, so the test relies on assembly succeeding.
  const std::string text = *assemble_scene_shader("strecke");
  std::map<std::string, std::uint32_t> im_shader;
  // Captures the name and the decimal value of every `const M_… = Nu;` line in the assembled WGSL
  // text.
  const std::regex konstante(R"(const (M_[A-Z_]+) = (\d+)u;)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), konstante); it != std::sregex_iterator(); ++it) {
    // If a constant appears twice, the later value overwrites the earlier one.
    im_shader[(*it)[1]] = static_cast<std::uint32_t>(std::stoul((*it)[2]));
  }
  // clang-format off
  const std::map<std::string, std::uint32_t> im_programm = {
      {"M_GRAS", mat::M_GRAS}, {"M_ASPHALT", mat::M_ASPHALT}, {"M_LINIE", mat::M_LINIE}, {"M_CURB", mat::M_CURB},
      {"M_WURST", mat::M_WURST}, {"M_KIES", mat::M_KIES}, {"M_BETON", mat::M_BETON},
      {"M_LEITPLANKE", mat::M_LEITPLANKE}, {"M_REIFENSTAPEL", mat::M_REIFENSTAPEL}, {"M_TRIBUENE", mat::M_TRIBUENE},
      {"M_DACH", mat::M_DACH}, {"M_FASSADE", mat::M_FASSADE}, {"M_GARAGE", mat::M_GARAGE}, {"M_STAMM", mat::M_STAMM},
      {"M_KRONE", mat::M_KRONE}, {"M_HUEGEL", mat::M_HUEGEL}, {"M_ZIELLINIE", mat::M_ZIELLINIE},
      {"M_PODIUM", mat::M_PODIUM}, {"M_LEUCHTE", mat::M_LEUCHTE}, {"M_BLAU", mat::M_BLAU}, {"M_ORANGE", mat::M_ORANGE},
      {"M_STAHL", mat::M_STAHL}, {"M_ROTLICHT", mat::M_ROTLICHT}, {"M_RUMPF", mat::M_RUMPF},
      {"M_GARAGENBODEN", mat::M_GARAGENBODEN}, {"M_BOXENGASSE", mat::M_BOXENGASSE}, {"M_SCHWARZ", mat::M_SCHWARZ},
      {"M_JETLACK", mat::M_JETLACK}, {"M_JETGLAS", mat::M_JETGLAS}, {"M_DUESE", mat::M_DUESE},
      {"M_ANZUG", mat::M_ANZUG}, {"M_HELM", mat::M_HELM}, {"M_HAUT", mat::M_HAUT}, {"M_FLASCHE", mat::M_FLASCHE},
      {"M_SCHLAUCH", mat::M_SCHLAUCH}, {"M_FOLIE", mat::M_FOLIE}, {"M_JETLOGO_OBEN", mat::M_JETLOGO_OBEN},
      {"M_JETLOGO_UNTEN", mat::M_JETLOGO_UNTEN}, {"M_JETLICHT", mat::M_JETLICHT},
      {"M_HANDSCHUH", mat::M_HANDSCHUH}, {"M_STIEFEL", mat::M_STIEFEL}, {"M_HAUBE", mat::M_HAUBE},
      {"M_ANZAHL", mat::M_ANZAHL}};
  // clang-format on
  EXPECT_EQ(im_shader, im_programm);
}

}  // namespace
}  // namespace quorvalen
