// Results of the racing scenes of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvalen {

// Every timing is optional, while frames is a plain count starting at 0 and status a plain string,
// so a pass with no timings can still be recorded.
struct ScenePass {
  std::string id;
  std::optional<double> ms;
  std::optional<double> fps;
  std::optional<double> mad_pct;
  std::optional<double> p5_ms;
  std::optional<double> p95_ms;
  std::uint32_t frames = 0;
  std::optional<double> control_ms;
  std::optional<double> frame_ms;
  std::optional<double> longest_job_ms;
  std::string status;

  bool operator==(const ScenePass&) const = default;
};

struct SceneDropped {
  std::string scene;
  std::string reason;
  // Unlike scene and reason, detail may be absent.
  std::optional<std::string> detail;

  bool operator==(const SceneDropped&) const = default;
};

// gpu is an optional number, so an entry can carry no card number; passes and dropped are separate
// lists for each entry.
struct SceneGpu {
  std::optional<std::uint32_t> gpu;
  std::string compiler;
  bool ray_query = false;
  std::optional<double> prep_s;
  std::vector<ScenePass> passes;
  std::vector<SceneDropped> dropped;

  bool operator==(const SceneGpu&) const = default;
};

struct SceneCpu {
  std::string id;
  double physics_fps = 0.0;
  std::uint32_t frames = 0;
  std::uint32_t threads = 0;
  std::string bound;
  std::string priority;
  std::string checksum;
  double sleeps_per_frame = 0.0;

  bool operator==(const SceneCpu&) const = default;
};

struct Scenes {
  // Starts true, so a default-constructed Scenes counts as enabled, with both lists empty.
  bool enabled = true;
  std::vector<SceneGpu> gpu;
  std::vector<SceneCpu> cpu;

  bool operator==(const Scenes&) const = default;
};

}  // namespace quorvalen
