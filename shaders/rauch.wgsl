// The burnout's smoke: soft, half-transparent faces blended over each other into the 16-bit
// picture, the load of the scene's measured pass. Every face follows from its number and the
// time; the vertex shader does the per-face work, the fragment shader one noise sample, one
// depth load and a few operations.

struct Rauch {
  wagen: vec4f,    // car x at the start, car z, launch time, acceleration
  zeit: vec4f,     // t, lifetime of a face, end of the smoke, face count
  wind: vec4f,     // wind in m/s, largest face size
  reifen: vec4f,   // rear-left tyre along and across the car, rear-right tyre the same
  rueck_l: vec4f,  // left tail light: position, strength
  rueck_r: vec4f,
  erster: vec4u,   // number of the oldest face, count, reference count for opacity
}

@group(2) @binding(0) var<uniform> rauch: Rauch;
@group(2) @binding(1) var tiefe_bild: texture_depth_2d;

const DRAG = 1.7;
const NACHLASSEN = 0.3;  // after the smoke ends it fades at 30 % of its earlier speed

struct RauchEcke {
  @builtin(position) pos: vec4f,
  @location(0) @interpolate(flat) farbe: vec4f,  // colour, opacity
  @location(1) uv: vec2f,
  @location(2) hoehe: f32,                        // world height of the corner
  @location(3) versatz: vec2f,                    // where the face reads the noise
  @location(4) abstand: f32,                      // distance along the view axis
  @location(5) @interpolate(flat) sonne: vec4f,   // sun direction in view space, rim strength
}

fn wagen_x(u: f32) -> f32 {
  let s = max(u - rauch.wagen.z, 0.0);
  return rauch.wagen.x + 0.5 * rauch.wagen.w * s * s;
}

// Red light of a tail light on the smoke.
fn rueck_licht(lampe: vec4f, ort: vec3f) -> vec3f {
  let d = lampe.xyz - ort;
  return vec3f(1.0, 0.05, 0.02) * lampe.w / (1.0 + 5.0 * dot(d, d));
}

@vertex
fn vs_rauch(@builtin(vertex_index) v: u32, @builtin(instance_index) k: u32) -> RauchEcke {
  // Instance 0 is the oldest face: drawn from the oldest to the youngest.
  let n = rauch.erster.y;
  let j = (rauch.erster.x + k) % n;
  let t = rauch.zeit.x;
  let lebensdauer = rauch.zeit.y;

  // Every face was born before time 0 already: the smoke is as dense at the start as later.
  let phase = (f32(j) / f32(n) - 1.0) * lebensdauer;
  let generation = floor((min(t, rauch.zeit.z) - phase) / lebensdauer);
  let geboren = phase + generation * lebensdauer;
  let a = t - geboren;

  let m = j * 9781u + u32(generation + 4096.0) * 6271u;
  let z1 = streu(m);
  let z2 = streu(m + 1u);
  let z3 = streu(m + 2u);
  let z4 = streu(m + 3u);
  let z5 = streu(m + 4u);
  let z6 = streu(m + 5u);
  let z7 = streu(m + 6u);
  let z8 = streu(m + 7u);

  let links = (j & 1u) == 0u;
  let seite = select(-1.0, 1.0, links);
  let reifen = select(rauch.reifen.zw, rauch.reifen.xy, links);
  let quelle = vec3f(wagen_x(geboren) + reifen.x - 0.10, 0.16, rauch.wagen.y + reifen.y);
  // Thrown back (the car faces +x), rising quickly, then hanging at about 2.2 m.
  let start = vec3f(-(3.0 + 5.5 * z1), 0.2 + z2, (z3 - 0.5) * 2.6 - seite * 0.9);
  let weg = start * (1.0 - exp(-DRAG * a)) / DRAG;
  let hub = vec3f(0.0, 2.2 * (1.0 - exp(-a / 3.0)), 0.0);
  let wirbel = vec3f(0.45 * sin(1.3 * a + 6.283 * z4), 0.18 * sin(0.9 * a + 6.283 * z5),
                     0.45 * cos(1.1 * a + 6.283 * z6)) * (1.0 - exp(-a));
  var mitte = quelle + weg + hub + wirbel + rauch.wind.xyz * a;
  let groesse = (0.30 + (rauch.wind.w - 0.30) * (1.0 - exp(-0.9 * a))) * (0.7 + 0.6 * z7);
  mitte.y = max(mitte.y, 0.38 * groesse);

  // Fewer faces are each more opaque, so the smoke stays equally dense.
  let a_f = a - max(t - rauch.zeit.z, 0.0) * (1.0 - NACHLASSEN);
  let deckung = 0.045 * (f32(rauch.erster.z) / f32(n)) * clamp(1.1 / (groesse + 0.2), 0.0, 2.2) *
                smoothstep(0.0, 0.15, a) * (1.0 - smoothstep(0.5 * lebensdauer, 1.35 * lebensdauer, a_f));

  let blick = normalize(mitte - welt.kamera.xyz);
  let g = 0.55;
  let cos_winkel = dot(blick, welt.sonne.xyz);
  let streuung = 0.25 * (1.0 - g * g) / pow(1.0 + g * g - 2.0 * g * cos_winkel, 1.5);
  let rand = smoothstep(0.1, 2.4, a);
  let sonne = welt.sonnen_farbe.rgb * welt.sonne.w * streuung * mix(0.12, 0.85, rand);
  let himmelslicht = 0.5 * (welt.himmel_oben.rgb + welt.himmel_horizont.rgb) * mix(0.55, 0.95, rand);
  let rot = rueck_licht(rauch.rueck_l, mitte) + rueck_licht(rauch.rueck_r, mitte);
  let farbe = nebeln((0.62 + 0.18 * z8) * (himmelslicht + sonne + rot), mitte);

  // Two triangles that cover the square once each.
  var ecken = array<vec2f, 6>(vec2f(-1.0, -1.0), vec2f(1.0, -1.0), vec2f(1.0, 1.0), vec2f(1.0, 1.0), vec2f(-1.0, -1.0),
                              vec2f(-1.0, 1.0));
  let e = ecken[v % 6u];
  let winkel = 6.283 * z8 + a * (z5 - 0.5) * 0.8;
  let c = cos(winkel);
  let s = sin(winkel);
  let ecke = vec2f(c * e.x - s * e.y, s * e.x + c * e.y);
  let rechts = vec3f(welt.sicht[0].x, welt.sicht[1].x, welt.sicht[2].x);
  let oben = vec3f(welt.sicht[0].y, welt.sicht[1].y, welt.sicht[2].y);
  let ort = mitte + (rechts * ecke.x + oben * ecke.y) * (0.5 * groesse);

  var aus: RauchEcke;
  aus.pos = welt.sicht_proj * vec4f(ort, 1.0);
  aus.farbe = vec4f(farbe, deckung);
  aus.uv = e;
  aus.hoehe = ort.y;
  aus.versatz = vec2f(z1, z2) + vec2f(0.04 * a, -0.07 * a);
  aus.abstand = aus.pos.w;
  aus.sonne = vec4f((welt.sicht * vec4f(welt.sonne.xyz, 0.0)).xyz, mix(0.3, 1.0, rand));
  return aus;
}

@fragment
fn fs_rauch(e: RauchEcke) -> @location(0) vec4f {
  let d = length(e.uv);
  let maske = 1.0 - smoothstep(0.2, 1.0, d);
  let q = rauschen(e.uv * 0.30 + e.versatz);
  let wolke = smoothstep(0.40, 0.72, 0.62 * q.x + 0.38 * q.y);
  // Soft edges instead of a depth test: a face fades where it enters the car or the ground
  // and vanishes behind them.
  let szene = tiefe_linear(textureLoad(tiefe_bild, vec2i(e.pos.xy), 0));
  let weich = clamp((szene - e.abstand) / 0.45, 0.0, 1.0);
  let boden = smoothstep(0.0, 0.35, e.hoehe);
  // Few faces are each very opaque; coverage beyond 1 would turn the blending negative.
  let alpha = min(e.farbe.a * maske * (0.08 + 2.3 * wolke) * weich * boden, 1.0);
  // Lit like a sphere bulging out of the face, with a rim when the sun is behind it.
  let n = normalize(vec3f(e.uv * 0.95, sqrt(max(1.0 - d * d, 0.0)) + 0.15));
  let vorn = 0.55 + 0.45 * dot(n, e.sonne.xyz);
  let gegenlicht = max(-e.sonne.z, 0.0);
  let saum = gegenlicht * d * d * 1.6 * e.sonne.w;
  let licht = mix(vorn, 0.35 + saum, gegenlicht);
  let himmelsanteil = 0.70 + 0.30 * n.y;
  let farbe = e.farbe.rgb * (0.78 + 0.44 * q.z) * (0.45 + licht) * himmelsanteil;
  return vec4f(farbe * alpha, alpha);
}
