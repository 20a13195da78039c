// gpu_atomic: atomic additions on a small table of counters. The result uses the last value
// so the loop cannot be removed; + 1.0 keeps a zero from standing in the result.
struct P { iters: u32, n: u32, maske: u32, rest: u32, k: f32, add: f32, start: f32, b: f32 }

@group(0) @binding(0) var<storage, read_write> aus: array<f32>;
@group(0) @binding(1) var<uniform> p: P;
@group(0) @binding(2) var<storage, read_write> zaehler: array<atomic<u32>>;

@compute @workgroup_size({WORKGROUP})
fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
  let i = gid.x;
  var index = i & p.maske;
  var last = 0u;
  for (var r = 0u; r < p.iters; r = r + 1u) {
    last = atomicAdd(&zaehler[index], 1u);
    index = (index + 1u) & p.maske;
  }
  aus[i] = f32(last) + 1.0;
}
