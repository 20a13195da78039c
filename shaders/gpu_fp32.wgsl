// gpu_fp32: eight independent chains of fused multiply-adds per invocation; also the probe.
struct P { iters: u32, n: u32, maske: u32, rest: u32, k: f32, add: f32, start: f32, b: f32 }

@group(0) @binding(0) var<storage, read_write> aus: array<f32>;
@group(0) @binding(1) var<uniform> p: P;

@compute @workgroup_size({WORKGROUP})
fn main(@builtin(global_invocation_id) gid: vec3<u32>) {
  let i = gid.x;
  var a0 = p.start + f32(i) * 0.000001;
  var a1 = a0 + 1.0;
  var a2 = a0 + 2.0;
  var a3 = a0 + 3.0;
  var a4 = a0 + 4.0;
  var a5 = a0 + 5.0;
  var a6 = a0 + 6.0;
  var a7 = a0 + 7.0;
  for (var r = 0u; r < p.iters; r = r + 1u) {
    a0 = fma(a0, p.k, p.add);
    a1 = fma(a1, p.k, p.add);
    a2 = fma(a2, p.k, p.add);
    a3 = fma(a3, p.k, p.add);
    a4 = fma(a4, p.k, p.add);
    a5 = fma(a5, p.k, p.add);
    a6 = fma(a6, p.k, p.add);
    a7 = fma(a7, p.k, p.add);
  }
  aus[i] = a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7;
}
