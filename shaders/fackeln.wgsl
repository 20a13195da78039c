// The flares: white-glowing heads braked out of the climb, falling in arcs, each trailing white
// smoke that glows in the head's light near the head and grows wider and paler further back.
// Every flare is a closed-form function of its launch data and the time.

struct Fackel {
  start: vec4f,  // launch point, launch time
  v0: vec4f,     // start velocity, burn time
}

struct Fackeln {
  zeit: vec4f,  // t, flares, smoke quads per flare, drag
  wind: vec4f,
  fackel: array<Fackel, 16>,
}

@group(2) @binding(6) var<uniform> fk: Fackeln;

struct RauchAus {
  @builtin(position) pos: vec4f,
  @location(0) farbe: vec3f,
  @location(1) uv: vec2f,
  @location(2) @interpolate(flat) deckung: f32,
  @location(3) @interpolate(flat) saat: f32,
}

struct KopfAus {
  @builtin(position) pos: vec4f,
  @location(0) werte: vec4f,  // brightness, share of the quad the motion takes
  @location(1) uv: vec2f,
}

const VERSTECKT = vec4f(0.0, 0.0, -1.0, 1.0);  // outside the clip volume

fn fackel_ort(f: Fackel, a: f32) -> vec3f {
  let g = vec3f(0.0, -9.81, 0.0);
  let k = fk.zeit.w;
  return f.start.xyz + (f.v0.xyz - g / k) * (1.0 - exp(-k * a)) / k + (g / k) * a;
}

// Lights at once, flickers, goes out at the end of its burn time.
fn fackel_hell(a: f32, brenndauer: f32, saat: f32) -> f32 {
  if (a < 0.0 || a > brenndauer) {
    return 0.0;
  }
  return smoothstep(0.0, 0.05, a) * (1.0 - smoothstep(brenndauer - 0.55, brenndauer, a)) *
         (0.86 + 0.14 * sin(53.0 * a + 6.28 * saat) * sin(31.0 * a + 3.1 * saat));
}

// The flare's age at which smoke sample s (0..1) lies, spreading the samples evenly over the
// path flown up to a_ende. Path length L(tau) = A (1 - e^(-k tau)) / k + B tau.
fn spur_tau(f: Fackel, s: f32, a_ende: f32) -> f32 {
  let k = fk.zeit.w;
  let b = 9.81 / k;
  let a = max(length(f.v0.xyz) - b, 0.0);
  let ziel = (a * (1.0 - exp(-k * a_ende)) / k + b * a_ende) * s;
  var tau = -log(1.0 - s * (1.0 - exp(-k * a_ende))) / k;
  for (var i = 0; i < 4; i++) {
    let l = a * (1.0 - exp(-k * tau)) / k + b * tau;
    tau = clamp(tau - (l - ziel) / (a * exp(-k * tau) + b), 0.0, a_ende);
  }
  return tau;
}

@vertex
fn vs_fackel_rauch(@builtin(vertex_index) v: u32, @builtin(instance_index) ii: u32) -> RauchAus {
  let m = u32(fk.zeit.z);
  let nf = ii / m;
  let j = ii % m;
  var aus: RauchAus;
  aus.pos = VERSTECKT;
  aus.farbe = vec3f(0.0);
  aus.uv = vec2f(0.0);
  aus.deckung = 0.0;
  aus.saat = 0.0;
  if (f32(nf) >= fk.zeit.y) {
    return aus;
  }
  let f = fk.fackel[nf];
  let a = fk.zeit.x - f.start.w;
  if (a <= 0.0) {
    return aus;
  }
  // Smoke comes out while the flare burns.
  let brenndauer = f.v0.w;
  let tau = spur_tau(f, (f32(j) + 0.5) / f32(m), min(a, brenndauer));
  let alter = a - tau;
  let saat = streu(977u * nf + 131u * j);
  let streuung = vec3f(saat - 0.5, streu(31u * nf + 7u * j) - 0.5, streu(13u * nf + 5u * j + 3u) - 0.5);
  let mitte = fackel_ort(f, tau) + fk.wind.xyz * alter + vec3f(0.0, 0.35 * alter, 0.0) +
              streuung * (0.25 + 0.5 * sqrt(alter));
  // Young smoke dense, old smoke wide and thin, gone after about six seconds.
  let groesse = 1.5 + 2.9 * sqrt(alter);
  let deckung = 0.42 * pow(1.5 / groesse, 0.7) * exp(-alter / 6.0) * smoothstep(0.0, 0.08, alter + 0.02);

  let himmel_licht = 0.9 * welt.himmel_oben.rgb + 0.35 * welt.himmel_horizont.rgb;
  let d = distance(mitte, fackel_ort(f, a));
  let h = fackel_hell(a, brenndauer, 0.37 * f32(nf));
  let glut = h * (3.2 * exp(-d / 9.0) + 0.5 * exp(-d / 40.0));

  let e = quad_ecke(v);
  let w = 6.283 * saat;
  let gedreht = vec2f(e.x * cos(w) - e.y * sin(w), e.x * sin(w) + e.y * cos(w));
  let ort = mitte + (kamera_rechts() * gedreht.x + kamera_oben() * gedreht.y) * (0.5 * groesse);
  aus.pos = welt.sicht_proj * vec4f(ort, 1.0);
  aus.farbe = nebeln(0.82 * (himmel_licht + vec3f(1.0, 0.70, 0.42) * glut), mitte);
  aus.uv = e;
  aus.deckung = deckung;
  aus.saat = saat;
  return aus;
}

@fragment
fn fs_fackel_rauch(e: RauchAus) -> @location(0) vec4f {
  let d = length(e.uv);
  let w = atan2(e.uv.y, e.uv.x);
  let rand = 0.78 + 0.12 * sin(3.0 * w + 9.0 * e.saat) + 0.08 * sin(5.0 * w - 4.0 * e.saat);
  let alpha = e.deckung * (1.0 - smoothstep(0.25 * rand, rand, d));
  return vec4f(e.farbe * alpha, alpha);
}

@vertex
fn vs_fackel_kopf(@builtin(vertex_index) v: u32, @builtin(instance_index) ii: u32) -> KopfAus {
  var aus: KopfAus;
  aus.pos = VERSTECKT;
  aus.werte = vec4f(0.0);
  aus.uv = vec2f(0.0);
  if (f32(ii) >= fk.zeit.y) {
    return aus;
  }
  let f = fk.fackel[ii];
  let a = fk.zeit.x - f.start.w;
  let h = fackel_hell(a, f.v0.w, 0.37 * f32(ii));
  if (h <= 0.0) {
    return aus;
  }
  // Stretched along the last 1/30 s of motion as the camera sees it.
  let p = fackel_ort(f, a);
  let q = fackel_ort(f, max(a - 1.0 / 30.0, 0.0));
  let blick = normalize(p - welt.kamera.xyz);
  var laengs = (p - q) - dot(p - q, blick) * blick;
  let l = length(laengs);
  var quer = kamera_rechts();
  if (l > 0.001) {
    laengs = laengs / l;
    quer = normalize(cross(laengs, normalize(welt.kamera.xyz - p)));
  } else {
    laengs = kamera_oben();
  }
  let e = quad_ecke(v);
  let ort = 0.5 * (p + q) + laengs * e.x * (0.5 * l + 6.0) + quer * e.y * 6.0;
  aus.pos = welt.sicht_proj * vec4f(ort, 1.0);
  aus.werte = vec4f(h, 0.5 * l / (0.5 * l + 6.0), 0.0, 0.0);
  aus.uv = e;
  return aus;
}

@fragment
fn fs_fackel_kopf(e: KopfAus) -> @location(0) vec4f {
  let s = e.werte.y;
  let x = max(abs(e.uv.x) - s, 0.0) / max(1.0 - s, 0.001);
  let d2 = x * x + e.uv.y * e.uv.y;
  let u = 1.7 * d2;
  let rand = max(1.0 - d2, 0.0);  // the halo ends at the circle inside the quad
  let kern = 40.0 * exp(-90.0 * u);
  let hof = (2.2 * exp(-9.0 * u) + 0.35 * exp(-2.5 * u)) * rand * rand;
  let farbe = vec3f(1.0, 0.97, 0.90) * kern + vec3f(1.0, 0.62, 0.25) * hof;
  return vec4f(farbe * e.werte.x, 0.0);
}
