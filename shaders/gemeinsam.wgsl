// Shared by every scene and stage shader: the world uniform and what is computed from it
// without textures (depth, random numbers, value noise, sky, fog, lamps, motion).

const PI = 3.14159265;
const NAH = 0.05;
const FERN = 6000.0;
const SPUREN = 8u;

struct Spur {
  lage: vec4f,  // x start, x end, z of the centre line, half width
  art: vec4f,   // coverage, run-in length, soft end length, run-out length
}

struct Lampe {
  ort: vec4f,       // position, range
  farbe: vec4f,     // rgb strength, cosine of the half cone (-1.5 or below: point light)
  richtung: vec4f,  // beam direction, softness of the cone edge
}

struct Welt {
  sicht_proj: mat4x4f,
  vorher: mat4x4f,
  sicht: mat4x4f,
  schatten: mat4x4f,
  inv_sicht_proj: mat4x4f,
  kamera: vec4f,           // eye, scene time
  sonne: vec4f,            // direction towards the sun, strength
  sonnen_farbe: vec4f,     // rgb, cosine of the sun disc radius
  himmel_oben: vec4f,      // zenith rgb, clouds
  himmel_horizont: vec4f,  // horizon rgb, haze
  boden: vec4f,            // light from below, stars
  nebel: vec4f,            // fog rgb, density per m
  bild: vec4f,             // picture width, height and their inverses
  szene: vec4f,
  szene2: vec4f,           // xyz free, w number of lamps
  gummi: array<Spur, SPUREN>,
  lampen: array<Lampe, 8>,
}

@group(0) @binding(0) var<uniform> welt: Welt;

// Distance along the view axis of a reversed depth value; depth 0 lies on the far plane.
fn tiefe_linear(z: f32) -> f32 {
  let a = NAH / (FERN - NAH);
  let b = NAH * FERN / (FERN - NAH);
  return b / (z + a);
}

fn streu_u(n: u32) -> u32 {
  var h = n * 747796405u + 2891336453u;
  h = ((h >> ((h >> 28u) + 4u)) ^ h) * 277803737u;
  return (h >> 22u) ^ h;
}

fn streu(n: u32) -> f32 {
  return f32(streu_u(n)) * (1.0 / 4294967296.0);
}

fn streu3(p: vec3f) -> f32 {
  let q = bitcast<vec3u>(vec3i(floor(p)) + vec3i(4096));
  return streu((q.x * 73856093u) ^ (q.y * 19349663u) ^ (q.z * 83492791u));
}

fn rausch3(p: vec3f) -> f32 {
  let i = floor(p);
  let f = p - i;
  let u = f * f * (3.0 - 2.0 * f);
  let x00 = mix(streu3(i), streu3(i + vec3f(1.0, 0.0, 0.0)), u.x);
  let x10 = mix(streu3(i + vec3f(0.0, 1.0, 0.0)), streu3(i + vec3f(1.0, 1.0, 0.0)), u.x);
  let x01 = mix(streu3(i + vec3f(0.0, 0.0, 1.0)), streu3(i + vec3f(1.0, 0.0, 1.0)), u.x);
  let x11 = mix(streu3(i + vec3f(0.0, 1.0, 1.0)), streu3(i + vec3f(1.0, 1.0, 1.0)), u.x);
  return mix(mix(x00, x10, u.y), mix(x01, x11, u.y), u.z);
}

// Sky colour seen in the unit direction d; also what shiny surfaces reflect.
fn himmel(d: vec3f) -> vec3f {
  let h = d.y;
  let s = max(dot(d, welt.sonne.xyz), 0.0);
  let oben = welt.himmel_oben.rgb;
  let horizont = welt.himmel_horizont.rgb;
  let sonne = welt.sonnen_farbe.rgb;
  var c = mix(horizont, oben, pow(clamp(h, 0.0, 1.0), 0.42));
  if (h < 0.0) {
    c = mix(0.85 * horizont, 0.6 * welt.boden.rgb + 0.15 * horizont, clamp(-4.0 * h, 0.0, 1.0));
  }
  c += sonne * (0.30 * pow(s, 6.0) + 0.55 * pow(s, 48.0) + 1.6 * pow(s, 400.0)) * (0.4 + 0.6 * welt.himmel_horizont.w);
  let scheibe = smoothstep(welt.sonnen_farbe.w, welt.sonnen_farbe.w + 0.00015, s);
  c += sonne * scheibe * 60.0 * select(0.0, 1.0, h + 0.01 >= 0.0);
  if (welt.boden.w > 0.0 && h > 0.0) {
    c += vec3f(3.0 * smoothstep(0.9965, 1.0, streu3(420.0 * d)) * welt.boden.w * smoothstep(0.0, 0.25, h));
  }
  if (welt.himmel_oben.w > 0.0 && h > 0.02) {
    let e = d.xz / max(h, 0.05) * 0.0009;
    let n = 0.6 * rausch3(vec3f(2600.0 * e, 0.0)) + 0.4 * rausch3(vec3f(7800.0 * e, 3.0));
    let dichte = smoothstep(0.45, 0.85, n) * welt.himmel_oben.w * smoothstep(0.02, 0.2, h);
    let wolke = mix(1.1 * horizont, 0.9 * sonne + 0.3 * horizont, pow(s, 3.0));
    c = mix(c, wolke, 0.8 * dichte);
  }
  return c;
}

// The colour of a point after the air between it and the camera; thinner with height,
// warmer towards the sun.
fn nebeln(farbe: vec3f, ort: vec3f) -> vec3f {
  let v = ort - welt.kamera.xyz;
  let abstand = length(v);
  let richtung = v / max(abstand, 0.001);
  let dichte = welt.nebel.w * exp(-max(ort.y, 0.0) * 0.012);
  let anteil = 1.0 - exp(-abstand * dichte);
  let s = max(dot(richtung, welt.sonne.xyz), 0.0);
  let luft = welt.nebel.rgb + welt.sonnen_farbe.rgb * pow(s, 8.0) * 0.35;
  return mix(farbe, luft, clamp(anteil, 0.0, 1.0));
}

// Light of the frame's lamps arriving at a surface (no shadows).
fn lampenlicht(ort: vec3f, n: vec3f) -> vec3f {
  var summe = vec3f(0.0);
  let anzahl = min(u32(welt.szene2.w), 8u);
  for (var i = 0u; i < anzahl; i++) {
    let lampe = welt.lampen[i];
    let v = lampe.ort.xyz - ort;
    let d = length(v);
    let r = v / max(d, 0.001);
    var abfall = clamp(1.0 - d / lampe.ort.w, 0.0, 1.0);
    abfall = abfall * abfall / (1.0 + 0.02 * d * d);
    var kegel = 1.0;
    if (lampe.farbe.w > -1.5) {
      kegel = smoothstep(lampe.farbe.w, lampe.farbe.w + lampe.richtung.w, dot(-r, lampe.richtung.xyz));
    }
    summe += lampe.farbe.rgb * abfall * kegel * max(dot(n, r), 0.0);
  }
  return summe;
}

// Motion of a point on the picture since the previous frame, in pixels (y down).
fn bewegung(jetzt: vec4f, vorher: vec4f) -> vec2f {
  let a = jetzt.xy / jetzt.w;
  let b = vorher.xy / vorher.w;
  return (a - b) * vec2f(0.5, -0.5) * welt.bild.xy;
}
