// The gravel stones: one icosahedron per stone, placed between the two physics steps the
// display holds (szene.x blends them), squashed per stone so no two look alike.

struct Korn {
  ort: vec4f,   // centre, radius
  dreh: vec4f,  // rotation quaternion
}

@group(2) @binding(0) var<storage, read> koerner: array<Korn>;
@group(2) @binding(1) var<storage, read> naechste: array<Korn>;

struct KiesEin {
  @location(0) ort: vec3f,
  @location(1) normale: vec3f,
  @location(2) material: u32,
  @location(3) uv: vec2f,
}

struct KiesAus {
  @builtin(position) pos: vec4f,
  @location(0) ort: vec3f,
  @location(1) normale: vec3f,
  @location(2) @interpolate(flat) farbe: vec3f,
}

struct KiesBild {
  @location(0) farbe: vec4f,
  @location(1) geschw: vec2f,
}

fn drehen(q: vec4f, v: vec3f) -> vec3f {
  return v + 2.0 * cross(q.xyz, cross(q.xyz, v) + q.w * v);
}

struct Stein {
  mitte: vec3f,
  radius: f32,
  dreh: vec4f,
  form: vec3f,
}

fn stein(i: u32) -> Stein {
  let a = koerner[i];
  let b = naechste[i];
  let u = welt.szene.x;
  var qb = b.dreh;
  if (dot(a.dreh, qb) < 0.0) {
    qb = -qb;
  }
  let q = mix(a.dreh, qb, u);
  var s: Stein;
  let ort = mix(a.ort, b.ort, u);
  s.mitte = ort.xyz;
  s.radius = ort.w;
  s.dreh = q / max(length(q), 1e-6);
  s.form = vec3f(0.85 + 0.35 * streu(3u * i), 0.62 + 0.3 * streu(3u * i + 1u), 0.85 + 0.3 * streu(3u * i + 2u));
  return s;
}

fn stein_punkt(s: Stein, p: vec3f) -> vec3f {
  return s.mitte + drehen(s.dreh, p * s.form) * s.radius;
}

@vertex
fn vs_kies(e: KiesEin, @builtin(instance_index) i: u32) -> KiesAus {
  let s = stein(i);
  let w = stein_punkt(s, e.ort);
  var aus: KiesAus;
  aus.pos = welt.sicht_proj * vec4f(w, 1.0);
  aus.ort = w;
  aus.normale = normalize(drehen(s.dreh, e.normale / s.form));
  let z = streu(i * 7919u + 13u);
  var farbe = mix(vec3f(0.42, 0.40, 0.37), vec3f(0.46, 0.39, 0.30), streu(i * 104729u));
  if (z < 0.12) {
    farbe = vec3f(0.20, 0.19, 0.18);
  } else if (z > 0.93) {
    farbe = vec3f(0.42, 0.24, 0.16);
  }
  aus.farbe = farbe * (0.8 + 0.35 * streu(i * 31u + 5u));
  return aus;
}

@vertex
fn vs_kies_schatten(e: KiesEin, @builtin(instance_index) i: u32) -> @builtin(position) vec4f {
  return welt.schatten * vec4f(stein_punkt(stein(i), e.ort), 1.0);
}

@fragment
fn fs_kies(e: KiesAus) -> KiesBild {
  let n = normalize(e.normale);
  let sonne = schatten(e.ort, n);
  let c = licht(e.farbe, n, e.ort, 0.85, 0.0, sonne, 0.85, 0.0);
  return KiesBild(vec4f(nebeln(c, e.ort), 1.0), vec2f(0.0));
}
