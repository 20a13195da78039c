// gpu_mem scattered: every invocation follows its own chain of jumps through the buffer; the
// power-of-two length lets the mask stand for the modulo.
struct P { iters: u32, n: u32, maske: u32, rest: u32, k: f32, add: f32, start: f32, b: f32 }

@group(0) @binding(0) var<storage, read_write> aus: array<f32>;
@group(0) @binding(1) var<uniform> p: P;
@group(0) @binding(2) var<storage, read> daten: array<vec4<f32>>;

@compute @workgroup_size({WORKGROUP})
fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
  let i = gid.x;
  var s = vec4<f32>(0.0);
  var index = i & p.maske;
  for (var r = 0u; r < p.iters; r = r + 1u) {
    s = s + daten[index];
    index = (index * 2654435761u + 12345u) & p.maske;
  }
  aus[i] = s.x + s.y + s.z + s.w;
}
