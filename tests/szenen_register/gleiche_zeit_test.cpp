// Every GPU scene, built through its registry row with a small load, draws its picture from the
// scene time alone: a frame at another time in between leaves the picture at t as it was. The
// physics scenes show what their physics thread has reached, which no frame rewinds.
#include <gtest/gtest.h>

#include "szenen/register/szenen_register.h"
#include "szenen_gemeinsam/szenen_fixture.h"

namespace quorvalen {
namespace {

class EveryGpuScene : public SceneOnSoftwareGpu {};

TEST_F(EveryGpuScene, TheSameTimeGivesTheSamePicture) {
  struct Fall {
    const char* szene;
    float t, dazwischen, anteil;
  };
  const Fall faelle[] = {
      {"burnout", 2.5f, 5.0f, 1.0f / 30}, {"boxenstopp", 7.4f, 3.0f, 0.02f}, {"schikane", 3.2f, 1.0f, 0.1f},
      {"ziel", 3.1f, 1.0f, 0.01f},        {"jet", 4.6f, 2.0f, 0.01f},
  };
  std::vector<std::string_view> geprueft;
  for (const Fall& f : faelle) {
    const SzenenInfo* info = find_scene(f.szene);
    ASSERT_NE(info, nullptr) << f.szene;
    std::unique_ptr<Szene> szene = scene_built_for(info->name).bauen(*geraet_, *buehne_, world(), reduced(f.anteil));
    EXPECT_EQ(szene->szenen_info().name, info->name);
    const auto erstes = render(*szene, f.t);
    render(*szene, f.dazwischen);
    EXPECT_EQ(render(*szene, f.t), erstes) << f.szene;
    EXPECT_FALSE(gpu_error().has_value()) << f.szene;
    geprueft.push_back(info->name);
  }
  std::vector<std::string_view> gpu;
  for (const SzenenEintrag* row : gpu_scenes()) gpu.push_back(row->info.name);
  EXPECT_EQ(geprueft, gpu) << "a GPU scene without a case";
}

}  // namespace
}  // namespace quorvalen
