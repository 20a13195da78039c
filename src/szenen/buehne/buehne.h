// The stage: the GPU state every scene on one scene device shares. The fixed-size
// intermediate picture with its motion and depth targets, the sun's shadow map, the bind group
// layouts and samplers, the world uniform buffer, the track and the car on the GPU, six render
// pipelines and what the final pass needs. Built once per scene device, right after the device.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "netz/netz.h"
#include "plattform/webgpu/gpu.h"
#include "szenen/buehne/welt_uniform.h"

namespace quorvalen {

struct WagenModell;
struct SzenenGeraet;
struct WorldAssets;

inline constexpr std::uint32_t FARBE_BREITE = 2560;
inline constexpr std::uint32_t FARBE_HOEHE = 1440;
inline constexpr std::uint32_t SCHATTENKARTE_SEITE = 2048;
inline constexpr WGPUTextureFormat FARBE_FORMAT = WGPUTextureFormat_RGBA16Float;
inline constexpr WGPUTextureFormat GESCHW_FORMAT = WGPUTextureFormat_RG16Float;
inline constexpr WGPUTextureFormat TIEFE_FORMAT = WGPUTextureFormat_Depth32Float;
inline constexpr std::uint32_t WAGEN_TEIL_PLAETZE = 13;  // nine parts, four wheels drawn again

// A drawn index range: first index, index count, base vertex.
struct TeilBereich {
  std::uint32_t erster_index = 0;
  std::uint32_t anzahl = 0;
  std::int32_t basis_ecke = 0;
  bool operator==(const TeilBereich&) const = default;
};

struct EckBereich {
  std::uint32_t erste = 0;
  std::uint32_t anzahl = 0;
};

// A placement of a mesh drawn with the track pipelines (group 2, "lagen").
struct Lage {
  Mat4 modell;
  Mat4 vorher;  // the placement of the previous frame
};
static_assert(sizeof(Lage) == 128);

// A car material as the car shader reads it.
struct Material {
  Vec4f farbe;
  Vec4f werte;     // metallic, roughness, texture (-1 none, 0 "lack", 1 "fluegel"), role
  Vec4f leuchten;  // emitted rgb, 0
};
static_assert(sizeof(Material) == 48);

// The car's light switches.
struct Lichter {
  Vec4f a;  // dipped beam, daytime lights, rear lights, brake lights
  Vec4f b;  // rain light, clear coat of the paint, free, free
};
static_assert(sizeof(Lichter) == 32);

struct StreckenTeile {
  gpu::Buffer ecken;    // "strecke ecken"
  gpu::Buffer indizes;  // "strecke indizes", u32
  gpu::Buffer lage;     // "strecke lage": one identity placement
  gpu::BindGroup lage_gruppe;
  std::uint32_t indexzahl = 0;
  std::uint32_t eckenzahl = 0;
};

struct WagenTeile {
  gpu::Buffer ecken;        // "wagen ecken"
  gpu::Buffer indizes;      // "wagen indizes", reordered so the headlight glass comes last
  gpu::Buffer teile;        // "wagen teile": 13 Teil records
  gpu::Buffer materialien;  // "wagen materialien"
  gpu::Buffer lichter;      // "wagen lichter"
  gpu::BindGroup gruppe;    // "wagen"
  std::array<TeilBereich, 9> bereiche{};
  TeilBereich glas;
  std::vector<EckBereich> ecken_bereiche;  // per part
  std::array<float, 4> radradien{};
  gpu::TextureView lack;  // the paint livery
};

struct Buehne {
  WGPUDevice device = nullptr;  // borrowed from the scene device, which outlives the stage
  WGPUQueue queue = nullptr;

  gpu::BindGroupLayout welt_layout;      // group 0
  gpu::BindGroupLayout umgebung_layout;  // group 1 of lit passes
  gpu::BindGroupLayout leer_layout;      // group 1 of shadow passes
  gpu::BindGroupLayout lagen_layout;     // group 2 of track-shaded meshes
  gpu::BindGroupLayout wagen_layout;     // group 2 of the car

  gpu::Texture farbe;  // linear colour, 2560 x 1440
  gpu::TextureView farbe_sicht;
  gpu::Texture geschw;  // motion in pixels
  gpu::TextureView geschw_sicht;
  gpu::Texture tiefe;  // reversed depth
  gpu::TextureView tiefe_sicht;
  gpu::TextureView schattenkarte;

  gpu::Buffer welt;  // the world uniform, written once per frame
  gpu::BindGroup welt_gruppe;
  gpu::BindGroup umgebung_gruppe;
  gpu::BindGroup leer_gruppe;
  gpu::Sampler glatt;

  StreckenTeile strecke;
  WagenTeile wagen;
  std::vector<std::uint32_t> extra_raeder;  // wheels 0..3 drawn once more, as instances 9, 10, ...

  gpu::RenderPipeline strecke_pipeline;
  gpu::RenderPipeline strecke_schatten_pipeline;
  gpu::RenderPipeline wagen_pipeline;
  gpu::RenderPipeline wagen_schatten_pipeline;
  gpu::RenderPipeline wagen_glas_pipeline;
  gpu::RenderPipeline himmel_pipeline;

  gpu::BindGroupLayout abschluss_layout;
  gpu::Buffer abschluss;  // the final pass's 16-byte uniform
  // Made once: the stage's picture, the sampler and the uniform it binds stay for the stage's life.
  gpu::BindGroup abschluss_gruppe;
  std::array<float, 4> abschluss_werte{};  // what the uniform holds, written again only when they change
  std::vector<std::pair<WGPUTextureFormat, gpu::RenderPipeline>> abschluss_pipelines;
  float belichtung = 0.62f;
  float vignette = 0.25f;
};

// Builds the stage from the shared world assets: the car and the circuit. The device should
// offer implicit device synchronisation: the build threads then create objects on it at the
// same time; without it they run one after another. GPU errors surface through the device's
// error handling; a build thread that breaks ends the program.
Buehne build_stage(const SzenenGeraet& geraet, const WorldAssets& welt);

// The same from a car model and a function that builds the track mesh (called on a build
// thread); tests and the benchmark build small stages this way.
Buehne build_stage(const SzenenGeraet& geraet, const WagenModell& wagen, const std::function<Netz()>& strecke);

// A pipeline of a scene's own mesh of Ecke vertices, drawn like the track: into the main pass's
// colour and motion targets with `fragment`, into the shadow map without it.
gpu::RenderPipeline make_mesh_pipeline(WGPUDevice device, const char* label, WGPUPipelineLayout layout,
                                       WGPUShaderModule module, const char* vertex, const char* fragment);

// Computes the frame's world uniform, writes it into the stage's buffer and keeps the frame's
// exposure for the final pass.
void fill_world_uniform(Buehne& buehne, const Aufnahme& aufnahme);

}  // namespace quorvalen
