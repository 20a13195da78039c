// The sky behind everything: one triangle over the picture at the far depth, drawn after
// everything that covers it.

struct HAus {
  @builtin(position) pos: vec4f,
  @location(0) ndc: vec2f,
}

struct BAus {
  @location(0) farbe: vec4f,
  @location(1) geschw: vec2f,
}

@vertex
fn vs_himmel(@builtin(vertex_index) i: u32) -> HAus {
  let x = select(-1.0, 3.0, i == 1u);
  let y = select(-1.0, 3.0, i == 2u);
  return HAus(vec4f(x, y, 0.0, 1.0), vec2f(x, y));
}

@fragment
fn fs_himmel(e: HAus) -> BAus {
  let p = welt.inv_sicht_proj * vec4f(e.ndc, 0.5, 1.0);
  let d = normalize(p.xyz / p.w - welt.kamera.xyz);
  // The sky moves only with the camera's turning.
  let fern = vec4f(welt.kamera.xyz + 10000.0 * d, 1.0);
  return BAus(vec4f(himmel(d), 1.0), bewegung(welt.sicht_proj * fern, welt.vorher * fern));
}
