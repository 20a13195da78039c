// gpu_raster: every three vertices make one triangle over the whole target; each fragment
// takes a few dependent steps with a factor from the uniform so nothing is precomputed.
struct P { iters: u32, n: u32, maske: u32, rest: u32, k: f32, add: f32, start: f32, b: f32 }

@group(0) @binding(0) var<uniform> p: P;

@vertex
fn vs(@builtin(vertex_index) vi: u32) -> @builtin(position) vec4<f32> {
  let e = vi % 3u;
  var x = -1.0;
  var y = -1.0;
  if (e == 1u) { x = 3.0; }
  if (e == 2u) { y = 3.0; }
  return vec4<f32>(x, y, 0.0, 1.0);
}

@fragment
fn fs(@builtin(position) pos: vec4<f32>) -> @location(0) vec4<f32> {
  var v = pos.x * p.k + pos.y * p.add;
  v = fma(v, p.k, p.start);
  v = fma(v, p.k, p.start);
  v = fma(v, p.k, p.start);
  let c = fract(v * 0.001) + 0.25;
  return vec4<f32>(c, 1.0 - c, 0.5, 1.0);
}
