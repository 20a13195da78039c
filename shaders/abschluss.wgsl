// The last pass of every frame: the intermediate picture onto the output with exposure, a
// filmic tone curve, a vignette and gamma.

struct Abschluss {
  belichtung: f32,
  vignette: f32,
  koernung: f32,
  zeit: f32,
}

@group(0) @binding(0) var bild: texture_2d<f32>;
@group(0) @binding(1) var glatt: sampler;
@group(0) @binding(2) var<uniform> abschluss: Abschluss;

struct AAus {
  @builtin(position) pos: vec4f,
  @location(0) uv: vec2f,
}

@vertex
fn vs_abschluss(@builtin(vertex_index) i: u32) -> AAus {
  let x = select(-1.0, 3.0, i == 1u);
  let y = select(-1.0, 3.0, i == 2u);
  return AAus(vec4f(x, y, 0.0, 1.0), vec2f(x * 0.5 + 0.5, 0.5 - y * 0.5));
}

@fragment
fn fs_abschluss(e: AAus) -> @location(0) vec4f {
  var c = textureSampleLevel(bild, glatt, e.uv, 0.0).rgb * abschluss.belichtung;
  c = clamp(c * (2.51 * c + 0.03) / (c * (2.43 * c + 0.59) + 0.14), vec3f(0.0), vec3f(1.0));
  let r = length(e.uv - 0.5) * 1.41421;
  c *= 1.0 - abschluss.vignette * r * r;
  c = pow(max(c, vec3f(0.0)), vec3f(1.0 / 2.2));
  return vec4f(c, 1.0);
}
