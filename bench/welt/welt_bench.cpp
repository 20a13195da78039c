// Prints how long the shared world takes to build on one processor and how much memory it
// holds: unpacking the car, the whole world build (car corrections, track layout with the
// gravel trap, chicane drive), the track mesh and the car textures' mip chains (computed on the
// processor; their upload to a device is not counted). Each step runs five times, pinned to
// one processor; the figures are the fastest and the median run.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "plattform/affinity.h"
#include "szenen/strecke/strecken_netz.h"
#include "szenen/wagen/textur.h"
#include "szenen/wagen/wagen_datei.h"
#include "szenen/welt/welt.h"

using namespace quorvalen;

namespace {

constexpr int RUNS = 5;

double thread_cpu_s() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Zeiten {
  double fastest = 0, median = 0;
};

Zeiten measure(const std::function<void()>& step) {
  std::vector<double> seconds;
  for (int i = 0; i < RUNS; ++i) {
    const double start = thread_cpu_s();
    step();
    seconds.push_back(thread_cpu_s() - start);
  }
  std::sort(seconds.begin(), seconds.end());
  return {seconds.front(), seconds[RUNS / 2]};
}

void print(const char* what, Zeiten z) {
  std::printf("  %-44s %8.3f s   (median %.3f s)\n", what, z.fastest, z.median);
}

// The car textures' chains as the stage makes them: shrunk to the width limit, then every level.
void mip_chains(const WagenModell& car) {
  const auto table = srgb_decoding_table();
  const std::uint32_t limits[2] = {2048, 1024};
  for (int k = 0; k < 2; ++k) {
    const WagenTextur& t = car.texturen[k];
    MipBild bild{t.breite, t.hoehe, t.pixel};
    while (bild.breite > limits[k]) bild = downsample_mip_level(bild.breite, bild.hoehe, bild.pixel, table);
    while (bild.breite > 1 || bild.hoehe > 1) bild = downsample_mip_level(bild.breite, bild.hoehe, bild.pixel, table);
  }
}

std::size_t car_bytes(const WagenModell& car) {
  std::size_t bytes = car.ecken.size() * sizeof(WagenEcke) + car.indizes.size() * 4;
  for (const WagenTextur& t : car.texturen) bytes += t.pixel.size();
  return bytes;
}

}  // namespace

int main() {
  const std::vector<std::uint32_t> allowed = allowed_processors();
  const auto pin = allowed.empty()
                       ? std::nullopt
                       : bind_current_thread(static_cast<std::uint16_t>(allowed.front() / 64), allowed.front() % 64);
  std::printf("World build on one processor (%s), %d runs each, processor time of the thread:\n",
              pin ? "pinned" : "not pinned", RUNS);

  print("car file: inflate, check, expand", measure([] { (void)read_car_model(); }));
  Ergebnis<WorldAssets> welt = fehler("");
  const Zeiten whole = measure([&] { welt = build_world_assets(); });
  if (!welt.ok()) {
    std::fprintf(stderr, "world build failed: %s\n", welt.fehler().c_str());
    return 1;
  }
  print("world assets (car, rims, track, chicane)", whole);
  std::printf("  %-44s %8.3f s   (of the last run)\n", "  of it: chicane drive and suspension table",
              welt->suspension->build_seconds);
  Netz mesh;
  const Zeiten track = measure([&] { mesh = build_track_mesh(welt->track); });
  print("track mesh", track);
  const Zeiten textures = measure([&] { mip_chains(welt->car); });
  print("car texture mip chains (lack, fluegel)", textures);
  const double total = whole.fastest + track.fastest + textures.fastest;
  std::printf("  %-44s %8.3f s   target under 1.5 s\n", "whole world (assets + mesh + mip chains)", total);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double mib = 1.0 / (1024.0 * 1024.0);
  std::printf("Memory:\n");
  std::printf("  %-44s %8.1f MiB\n", "car (vertices, indices, RGBA textures)",
              static_cast<double>(car_bytes(welt->car)) * mib);
  std::printf("  %-44s %8.1f MiB  (%zu vertices, %zu indices)\n", "track mesh",
              static_cast<double>(mesh.ecken.size() * sizeof(Ecke) + mesh.indizes.size() * 4) * mib, mesh.ecken.size(),
              mesh.indizes.size());
  std::printf("  %-44s %8.1f MiB  (%zu samples)\n", "suspension table",
              static_cast<double>(welt->suspension->samples.size() * sizeof(SuspensionSample)) * mib,
              welt->suspension->samples.size());
  std::printf("  %-44s %8.1f MiB\n", "peak resident set of this process",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
