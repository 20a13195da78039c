// The chicane's post-processing chain: twenty full-resolution passes over 16-bit pictures.
// Every pass reads whole pictures with plain texel loads and writes one, so the load is memory
// traffic; nothing is sampled, filtered or downscaled.

struct Nach {
  fokus: vec4f,    // distance in focus, depth range factor, largest blur radius in pixels, scene time
  schritt: vec4f,  // direction and spacing of a blur in pixels, shutter share, bright-pass threshold
  bild: vec4f,     // width, height
}

@group(1) @binding(0) var<uniform> n: Nach;
@group(1) @binding(1) var bild_a: texture_2d<f32>;
@group(1) @binding(2) var bild_b: texture_2d<f32>;
@group(1) @binding(3) var geschw: texture_2d<f32>;
@group(1) @binding(4) var tiefe: texture_depth_2d;
@group(1) @binding(5) var aus: texture_storage_2d<rgba16float, write>;

// Texels outside the picture repeat its edge.
fn am_rand(p: vec2i) -> vec2i {
  return clamp(p, vec2i(0), vec2i(n.bild.xy) - vec2i(1));
}

fn lies_a(p: vec2i) -> vec4f {
  return textureLoad(bild_a, am_rand(p), 0);
}

fn lies_b(p: vec2i) -> vec4f {
  return textureLoad(bild_b, am_rand(p), 0);
}

fn helligkeit(c: vec3f) -> f32 {
  return dot(c, vec3f(0.2126, 0.7152, 0.0722));
}

fn ausserhalb(p: vec2i) -> bool {
  return any(p >= vec2i(n.bild.xy));
}

// The colour, clamped (one overbright point would overflow 16 bits and blur into a black
// square), with the circle of confusion in alpha.
@compute @workgroup_size(8, 8)
fn vorbereiten(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  let c = clamp(lies_a(p).rgb, vec3f(0.0), vec3f(4000.0));
  let d = tiefe_linear(textureLoad(tiefe, am_rand(p), 0));
  let coc = clamp(abs(d - n.fokus.x) / max(d, 0.1) * n.fokus.y, 0.0, 1.0);
  textureStore(aus, p, vec4f(c, coc));
}

// Motion blur along each pixel's motion, times the shutter share.
@compute @workgroup_size(8, 8)
fn verwischen(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  let v = textureLoad(geschw, am_rand(p), 0).xy * n.schritt.z;
  var summe = vec3f(0.0);
  for (var i = 0; i < 10; i++) {
    summe += lies_a(p + vec2i(round(v * ((f32(i) + 0.5) / 10.0 - 0.5)))).rgb;
  }
  textureStore(aus, p, vec4f(summe / 10.0, lies_a(p).a));
}

// One direction of the depth-of-field blur; sharp neighbours do not bleed into blurred areas.
@compute @workgroup_size(8, 8)
fn schaerfe(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  let r = lies_b(p).a * n.fokus.z / 4.0;
  var summe = vec3f(0.0);
  var gewichte = 0.0;
  for (var i = -4; i <= 4; i++) {
    let q = p + vec2i(round(n.schritt.xy * f32(i) * r));
    let w = clamp(lies_b(q).a * 2.0, 0.05, 1.0);
    summe += lies_a(q).rgb * w;
    gewichte += w;
  }
  textureStore(aus, p, vec4f(summe / gewichte, lies_a(p).a));
}

@compute @workgroup_size(8, 8)
fn schaerfe_mischen(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  let scharf = lies_a(p);
  let weich = lies_b(p);
  textureStore(aus, p, vec4f(mix(scharf.rgb, weich.rgb, smoothstep(0.05, 0.6, scharf.a)), scharf.a));
}

// What is brighter than the threshold, for the glow.
@compute @workgroup_size(8, 8)
fn hell(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  let c = lies_a(p).rgb;
  let l = helligkeit(c);
  let k = max(l - n.schritt.w, 0.0) / max(l, 1e-4);
  textureStore(aus, p, vec4f(c * k, 1.0));
}

// One direction of the glow blur, nine taps at the pass's spacing.
@compute @workgroup_size(8, 8)
fn glanz(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  var gewicht = array<f32, 5>(0.2270, 0.1945, 0.1216, 0.0541, 0.0162);
  var summe = lies_a(p).rgb * gewicht[0];
  for (var i = 1; i <= 4; i++) {
    let d = vec2i(round(n.schritt.xy * f32(i)));
    summe += (lies_a(p + d).rgb + lies_a(p - d).rgb) * gewicht[i];
  }
  textureStore(aus, p, vec4f(summe, 1.0));
}

// The picture plus its glow.
@compute @workgroup_size(8, 8)
fn mischen(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  textureStore(aus, p, vec4f(lies_a(p).rgb + lies_b(p).rgb * 0.55, 1.0));
}

// Colour fringes towards the edges, a veil of the glow and film grain that changes 60 times a
// scene second.
@compute @workgroup_size(8, 8)
fn linse(@builtin(global_invocation_id) id: vec3u) {
  let p = vec2i(id.xy);
  if (ausserhalb(p)) {
    return;
  }
  let m = n.bild.xy * 0.5;
  let r = (vec2f(p) - m) / m.y;
  let s = vec2i(round(r * 2.5));
  let farbe = vec3f(lies_a(p + s).r, lies_a(p).g, lies_a(p - s).b);
  let schleier = lies_b(p).rgb * 0.06;
  let bildnummer = u32(max(n.fokus.w * 60.0, 0.0));
  let korn = (streu(u32(p.x) * 1973u + u32(p.y) * 9277u + bildnummer * 26699u) - 0.5) * 0.012;
  textureStore(aus, p, vec4f(max(farbe + schleier + korn * helligkeit(farbe), vec3f(0.0)), 1.0));
}
