// gpu_mem linear: neighbouring invocations read neighbouring vec4s; one dispatch reads the
// whole buffer once.
struct P { iters: u32, n: u32, maske: u32, rest: u32, k: f32, add: f32, start: f32, b: f32 }

@group(0) @binding(0) var<storage, read_write> aus: array<f32>;
@group(0) @binding(1) var<uniform> p: P;
@group(0) @binding(2) var<storage, read> daten: array<vec4<f32>>;

@compute @workgroup_size({WORKGROUP})
fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
  let i = gid.x;
  var s = vec4<f32>(0.0);
  var index = i;
  while (index < p.n) {
    s = s + daten[index];
    index = index + p.rest;
  }
  aus[i] = s.x + s.y + s.z + s.w;
}
