// gpu_q4: matrix of 4-bit weights (blocks of 32 with a 16-bit float scale) times a float
// vector. {T} threads share a group of four rows and add up their parts in workgroup memory.
struct P { bc: u32, offs: u32, offx: u32, zeilen: u32, k: f32, add: f32, start: f32, b: f32 }

@group(0) @binding(0) var<storage, read_write> aus: array<f32>;
@group(0) @binding(1) var<uniform> p: P;
@group(0) @binding(2) var<storage, read> d: array<vec4<u32>>;

var<workgroup> teil: array<vec4<f32>, {WORKGROUP}>;

fn skala(g: u32) -> f32 {
  let einheit = d[p.offs + (g >> 3u)];
  let halbe = unpack2x16float(einheit[(g >> 1u) & 3u]);
  return halbe[g & 1u];
}

// Two vector shifts instead of an indexed local array, which some compilers put in slow memory.
fn wort(w: u32, xa: vec4<f32>, xb: vec4<f32>) -> f32 {
  let unten = (vec4<u32>(w) >> vec4<u32>(0u, 4u, 8u, 12u)) & vec4<u32>(15u);
  let oben = (vec4<u32>(w) >> vec4<u32>(16u, 20u, 24u, 28u)) & vec4<u32>(15u);
  return dot(vec4<f32>(unten) - vec4<f32>(8.0), xa) + dot(vec4<f32>(oben) - vec4<f32>(8.0), xb);
}

fn block(g: u32, x0: vec4<f32>, x1: vec4<f32>, x2: vec4<f32>, x3: vec4<f32>,
         x4: vec4<f32>, x5: vec4<f32>, x6: vec4<f32>, x7: vec4<f32>) -> f32 {
  let w = d[g];
  return (wort(w.x, x0, x1) + wort(w.y, x2, x3) + wort(w.z, x4, x5) + wort(w.w, x6, x7)) * skala(g);
}

@compute @workgroup_size({WORKGROUP})
fn main(@builtin(workgroup_id) wid: vec3<u32>, @builtin(local_invocation_index) lid: u32) {
  let t = lid % {T}u;
  let zeile0 = (wid.x * ({WORKGROUP}u / {T}u) + lid / {T}u) * 4u;
  var summe = vec4<f32>(0.0);
  if (zeile0 + 4u <= p.zeilen) {
    for (var b = t; b < p.bc; b = b + {T}u) {
      // The inputs of a block are loaded once and used for all four rows.
      let xb = p.offx + 8u * b;
      let x0 = bitcast<vec4<f32>>(d[xb]);
      let x1 = bitcast<vec4<f32>>(d[xb + 1u]);
      let x2 = bitcast<vec4<f32>>(d[xb + 2u]);
      let x3 = bitcast<vec4<f32>>(d[xb + 3u]);
      let x4 = bitcast<vec4<f32>>(d[xb + 4u]);
      let x5 = bitcast<vec4<f32>>(d[xb + 5u]);
      let x6 = bitcast<vec4<f32>>(d[xb + 6u]);
      let x7 = bitcast<vec4<f32>>(d[xb + 7u]);
      let g = zeile0 * p.bc + b;
      summe = summe + vec4<f32>(block(g, x0, x1, x2, x3, x4, x5, x6, x7),
                                block(g + p.bc, x0, x1, x2, x3, x4, x5, x6, x7),
                                block(g + 2u * p.bc, x0, x1, x2, x3, x4, x5, x6, x7),
                                block(g + 3u * p.bc, x0, x1, x2, x3, x4, x5, x6, x7));
    }
  }
  teil[lid] = summe;
  workgroupBarrier();
  for (var step = {T}u / 2u; step > 0u; step = step / 2u) {
    if (t < step) {
      teil[lid] = teil[lid] + teil[lid + step];
    }
    workgroupBarrier();
  }
  if (t == 0u && zeile0 + 4u <= p.zeilen) {
    aus[zeile0] = teil[lid].x;
    aus[zeile0 + 1u] = teil[lid].y;
    aus[zeile0 + 2u] = teil[lid].z;
    aus[zeile0 + 3u] = teil[lid].w;
  }
}
