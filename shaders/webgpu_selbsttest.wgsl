// Self-test of the GPU interface: a known buffer and a known pixel.
@group(0) @binding(0) var<storage, read_write> aus: array<f32>;

@compute @workgroup_size(64)
fn rechne(@builtin(global_invocation_id) id: vec3<u32>) {
  aus[id.x] = f32(id.x) * 2.0 + 1.0;
}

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
fn fs() -> @location(0) vec4<f32> {
  return vec4<f32>(1.0, 0.5, 0.25, 1.0);
}
