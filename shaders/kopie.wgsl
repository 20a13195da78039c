// Carries a finished frame copy onto the window, pixel for pixel; the window shows the centre
// of the 16:9 copy.

@group(0) @binding(0) var bild: texture_2d<f32>;
@group(0) @binding(1) var<uniform> versatz: vec4u;  // x and y offset of the window in the copy

@vertex
fn vs_kopie(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  let x = select(-1.0, 3.0, i == 1u);
  let y = select(-1.0, 3.0, i == 2u);
  return vec4f(x, y, 0.0, 1.0);
}

@fragment
fn fs_kopie(@builtin(position) pos: vec4f) -> @location(0) vec4f {
  // A copy made for an older window size is still read inside its bounds.
  let p = min(vec2u(pos.xy) + versatz.xy, textureDimensions(bild) - vec2u(1u));
  return vec4f(textureLoad(bild, p, 0).rgb, 1.0);
}
