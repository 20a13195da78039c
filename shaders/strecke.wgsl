// Every mesh of Ecke vertices: the circuit and its facilities, the jet, the crew, the pit
// equipment. No texture files: each surface is computed from its material number, the world
// position and the two free coordinates uv.

const M_GRAS = 0u;
const M_ASPHALT = 1u;
const M_LINIE = 2u;
const M_CURB = 3u;
const M_WURST = 4u;
const M_KIES = 5u;
const M_BETON = 6u;
const M_LEITPLANKE = 7u;
const M_REIFENSTAPEL = 8u;
const M_TRIBUENE = 9u;
const M_DACH = 10u;
const M_FASSADE = 11u;
const M_GARAGE = 12u;
const M_STAMM = 13u;
const M_KRONE = 14u;
const M_HUEGEL = 15u;
const M_ZIELLINIE = 16u;
const M_PODIUM = 17u;
const M_LEUCHTE = 18u;
const M_BLAU = 19u;
const M_ORANGE = 20u;
const M_STAHL = 21u;
const M_ROTLICHT = 22u;
const M_RUMPF = 23u;
const M_GARAGENBODEN = 24u;
const M_BOXENGASSE = 25u;
const M_SCHWARZ = 26u;
const M_JETLACK = 27u;
const M_JETGLAS = 28u;
const M_DUESE = 29u;
const M_ANZUG = 30u;
const M_HELM = 31u;
const M_HAUT = 32u;
const M_FLASCHE = 33u;
const M_SCHLAUCH = 34u;
const M_FOLIE = 35u;
const M_JETLOGO_OBEN = 36u;
const M_JETLOGO_UNTEN = 37u;
const M_JETLICHT = 38u;
const M_HANDSCHUH = 39u;
const M_STIEFEL = 40u;
const M_HAUBE = 41u;
const M_ANZAHL = 42u;

// The car livery in linear light.
const BLAU_LACK = vec3f(0.048, 0.175, 0.479);
const ORANGE_LACK = vec3f(0.730, 0.127, 0.010);

struct Lage {
  modell: mat4x4f,
  vorher: mat4x4f,
}

@group(2) @binding(0) var<storage, read> lagen: array<Lage>;

struct EIn {
  @location(0) ort: vec3f,
  @location(1) normale: vec3f,
  @location(2) material: u32,
  @location(3) uv: vec2f,
}

struct EAus {
  @builtin(position) @invariant pos: vec4f,
  @location(0) ort: vec3f,
  @location(1) normale: vec3f,
  @location(2) @interpolate(flat) material: u32,
  @location(3) uv: vec2f,
  @location(4) jetzt: vec4f,
  @location(5) vorher: vec4f,
}

struct BAus {
  @location(0) farbe: vec4f,
  @location(1) geschw: vec2f,
}

struct Stoff {
  albedo: vec3f,
  rau: f32,
  metall: f32,
  leuchten: vec3f,
  ao: f32,
  klarlack: f32,
  sonne: f32,  // share of sunlight the surface returns
}

@vertex
fn vs_strecke(e: EIn, @builtin(instance_index) instanz: u32) -> EAus {
  let lage = lagen[instanz];
  let w = lage.modell * vec4f(e.ort, 1.0);
  var aus: EAus;
  aus.pos = welt.sicht_proj * w;
  aus.ort = w.xyz;
  aus.normale = normalize((lage.modell * vec4f(e.normale, 0.0)).xyz);
  aus.material = e.material;
  aus.uv = e.uv;
  aus.jetzt = aus.pos;
  aus.vorher = welt.vorher * (lage.vorher * vec4f(e.ort, 1.0));
  return aus;
}

@vertex
fn vs_strecke_schatten(e: EIn, @builtin(instance_index) instanz: u32) -> @builtin(position) vec4f {
  return welt.schatten * lagen[instanz].modell * vec4f(e.ort, 1.0);
}

// 1 on a line every `abstand`, fading out where a line gets thinner than the pixel.
fn linien(x: f32, abstand: f32, breite: f32, fuss: f32) -> f32 {
  let d = abs(fract(x / abstand + 0.5) - 0.5) * abstand;
  return (1.0 - smoothstep(breite, breite + fuss, d)) * (1.0 - smoothstep(0.012, 0.05, fuss));
}

// Black rubber laid by the strips of the frame (0 none, 1 black).
fn gummi_auf(p: vec3f) -> f32 {
  let n = rauschen(vec2f(0.10 * p.x, 0.12 * p.z));
  let f = rauschen(vec2f(0.012 * p.x, 0.95 * p.z));
  let faeden = mix(0.62, 1.0, smoothstep(0.25, 0.75, f.w));
  var g = 0.0;
  for (var i = 0u; i < SPUREN; i++) {
    let s = welt.gummi[i];
    if (s.art.x <= 0.0) {
      continue;
    }
    let halb = s.lage.w * (0.90 + 0.24 * n.z);
    let quer = 1.0 - smoothstep(halb - 0.035, halb + 0.025, abs(p.z - s.lage.z));
    let einlauf = smoothstep(s.lage.x - 0.01, s.lage.x + max(s.art.y, 0.01), p.x);
    let ende = 1.0 - smoothstep(s.lage.y - max(s.art.z, 0.01), s.lage.y + 0.01, p.x);
    var auslauf = 1.0;
    if (s.art.w > 0.0) {
      let t = max(p.x - s.lage.x, 0.0) / s.art.w;
      auslauf = exp(-t * sqrt(t));
    }
    g = max(g, quer * einlauf * ende * auslauf * s.art.x * mix(0.75, 1.0, n.y));
  }
  return g * faeden;
}

// The logo of logo_bild on a field; explicit gradients, because the field is cut out by a
// branch. Returns the logo colour and its mask in w.
fn logo_feld(st: vec2f, dx: vec2f, dy: vec2f) -> vec4f {
  if (st.x <= 0.0 || st.x >= 1.0 || st.y <= 0.0 || st.y >= 1.0) {
    return vec4f(0.0);
  }
  let logo = textureSampleGrad(logo_bild, glatt, st, dx, dy).rgb;
  return vec4f(logo, smoothstep(0.004, 0.03, max(logo.r, max(logo.g, logo.b))));
}

fn zuschauer(p: vec3f, n: vec3f, ab: vec3f) -> vec3f {
  let sitz = 1.9 * p.x;
  let reihe = floor(p.y / 1.05 + 0.02);
  let spalte = floor(sitz);
  let h = streu(u32(i32(spalte) + 200000) * 7919u + u32(i32(reihe) + 1000) * 31u);
  let sitzfarbe = select(BLAU_LACK, ORANGE_LACK * 0.85, fract(reihe * 0.5) > 0.4);
  var c = 0.8 * sitzfarbe;
  let u = fract(sitz);
  let au = max(1.9 * ab.x, 1e-4);
  var hemd = vec3f(streu(u32(trunc(h * 1e6))), streu(u32(trunc(h * 2e6)) + 7u), streu(u32(trunc(h * 3e6)) + 13u)) * 0.75 + 0.05;
  if (h < 0.5) {
    hemd = mix(hemd, select(BLAU_LACK * 1.4, ORANGE_LACK, h < 0.33), 0.8);
  }
  let haut = mix(vec3f(0.60, 0.40, 0.29), vec3f(0.18, 0.11, 0.07), streu(u32(trunc(h * 5e6)) + 3u));
  if (h < 0.82) {
    if (n.y < 0.5) {
      let v = fract(p.y / 1.05 + 0.02);
      let av = max(ab.y / 1.05, 1e-4);
      let rumpf = (1.0 - smoothstep(0.36 - au, 0.36 + au, abs(u - 0.5))) * (1.0 - smoothstep(0.60 - av, 0.60 + av, v));
      let kopf = 1.0 - smoothstep(0.15 - au, 0.15 + au, length(vec2f(u - 0.5, 1.1 * (v - 0.76))));
      c = mix(mix(c, hemd, rumpf), haut, kopf);
    } else {
      let w = fract(p.z / 2.4);
      let d = length(vec2f(u - 0.5, 2.0 * (w - 0.55)));
      let schultern = 1.0 - smoothstep(0.42 - au, 0.42 + au, d);
      let kopf = 1.0 - smoothstep(0.16 - au, 0.16 + au, d);
      c = mix(mix(c, hemd, schultern), 0.8 * haut, kopf);
    }
  }
  return c;
}

fn jetlack(s: ptr<function, Stoff>, material: u32, uv: vec2f, duv: vec4f, r3: vec4f) {
  let fuss = vec2f(abs(duv.x) + abs(duv.z), abs(duv.y) + abs(duv.w));
  let fuge = max(linien(uv.y + 0.37, 1.35, 0.006, fuss.y), linien(uv.x + 0.21, 1.05, 0.006, fuss.x));
  var c = vec3f(0.016, 0.017, 0.020) * mix(0.9, 1.08, r3.x) * (1.0 - 0.35 * fuge);
  (*s).rau = mix(0.42, 0.6, fuge);
  (*s).metall = 0.1;
  (*s).klarlack = 0.35 * (1.0 - fuge);
  if (material != M_JETLACK) {
    let mitte = select(-3.1, 3.1, uv.y >= 0.0);
    let su = (uv.x - (-1.75 - 1.45)) / 2.9;
    var sv = (uv.y - (mitte - 0.725)) / 1.45;
    var v_richtung = 1.0;
    if (material == M_JETLOGO_OBEN) {
      sv = ((mitte + 0.725) - uv.y) / 1.45;
      v_richtung = -1.0;
    }
    let logo = logo_feld(vec2f(su, sv), vec2f(duv.x / 2.9, v_richtung * duv.y / 1.45),
                         vec2f(duv.z / 2.9, v_richtung * duv.w / 1.45));
    c = mix(c, logo.rgb, logo.w);
    (*s).klarlack = mix((*s).klarlack, 0.6, logo.w);
  }
  (*s).albedo = c;
}

// The race suit: uv.x runs around the limb (0 front), uv.y is the height on the torso (0
// pelvis, 1 neck), the distance from the hip on legs and 2 plus the distance from the
// shoulder on arms.
fn anzug(s: ptr<function, Stoff>, material: u32, uv: vec2f, duv: vec4f, r3: vec4f) {
  let fuss = max(abs(duv.x) + abs(duv.z), 1e-5);
  let seite = abs(fract(2.0 * uv.x) - 0.5) * 0.5;
  let vorn = abs(fract(uv.x + 0.5) - 0.5);
  var c = vec3f(0.017, 0.036, 0.098) * mix(0.9, 1.06, r3.x);
  var rau = 0.8;
  if (material == M_RUMPF) {
    let paneel = (1.0 - smoothstep(0.05 - fuss, 0.05 + fuss, seite)) * smoothstep(0.06, 0.09, uv.y) * (1.0 - smoothstep(0.84, 0.86, uv.y));
    c = mix(c, ORANGE_LACK * 0.9, paneel);
    c = mix(c, ORANGE_LACK * 0.85, smoothstep(0.855, 0.875, uv.y));
    let guertel = smoothstep(0.085, 0.095, uv.y) * (1.0 - smoothstep(0.16, 0.17, uv.y));
    c = mix(c, vec3f(0.012), guertel);
    rau = mix(rau, 0.45, guertel);
    let zipper = (1.0 - smoothstep(0.004, 0.004 + fuss, vorn)) * smoothstep(0.18, 0.2, uv.y);
    c = mix(c, vec3f(0.006), 0.8 * zipper);
    if (guertel <= 0.5) {
      let su = (uv.x - 0.5) / 0.26 + 0.5;
      let sv = (0.84 - uv.y) / 0.25;
      let logo = logo_feld(vec2f(su, sv), vec2f(duv.x / 0.26, -duv.y / 0.25), vec2f(duv.z / 0.26, -duv.w / 0.25));
      c = mix(c, logo.rgb, logo.w);
    }
  } else {
    c = mix(c, ORANGE_LACK * 0.9, 1.0 - smoothstep(0.012, 0.012 + fuss, seite));
    var band = 0.0;
    if (uv.y < 1.5) {
      let knie = (1.0 - smoothstep(0.10, 0.13, vorn)) * smoothstep(0.37, 0.39, uv.y) * (1.0 - smoothstep(0.53, 0.55, uv.y));
      c = mix(c, vec3f(0.010, 0.020, 0.050), knie);
      rau = mix(rau, 0.55, knie);
      band = smoothstep(0.700, 0.705, uv.y) * (1.0 - smoothstep(0.740, 0.745, uv.y));
    } else {
      band = smoothstep(2.40, 2.405, uv.y) * (1.0 - smoothstep(2.43, 2.435, uv.y));
    }
    c = mix(c, vec3f(0.55, 0.56, 0.58), band);
    rau = mix(rau, 0.3, band);
  }
  (*s).albedo = c;
  (*s).rau = rau;
}

// The helmet: uv.x runs around the vertical axis (0 front), uv.y is the height above the
// helmet's middle in metres.
fn helm(s: ptr<function, Stoff>, uv: vec2f, duv: vec4f) {
  let w = abs(fract(uv.x + 0.5) - 0.5);
  let fuss = max(abs(duv.x) + abs(duv.z), 1e-5);
  let oben = smoothstep(0.035, 0.05, uv.y);
  let m = min(w, abs(w - 0.5));
  var c = vec3f(0.80, 0.81, 0.82);
  c = mix(c, ORANGE_LACK, (1.0 - smoothstep(0.014 - fuss, 0.014 + fuss, m)) * oben);
  c = mix(c, BLAU_LACK, (1.0 - smoothstep(0.008 - fuss, 0.008 + fuss, abs(m - 0.03))) * oben);
  let visier = (1.0 - smoothstep(0.165, 0.17, w)) * smoothstep(-0.062, -0.058, uv.y) * (1.0 - smoothstep(0.038, 0.042, uv.y));
  let rand = (1.0 - smoothstep(0.175, 0.18, w)) * smoothstep(-0.068, -0.064, uv.y) * (1.0 - smoothstep(0.046, 0.05, uv.y)) * (1.0 - visier);
  c = mix(c, ORANGE_LACK, rand);
  (*s).albedo = mix(c, vec3f(0.004, 0.005, 0.008), visier);
  (*s).rau = mix(0.3, 0.04, visier);
  (*s).metall = 0.4 * visier;
  (*s).klarlack = 0.8;
}

fn stoff(material: u32, p: vec3f, uv: vec2f, n: vec3f, ab: vec3f, duv: vec4f) -> Stoff {
  var s = Stoff(vec3f(0.5), 0.8, 0.0, vec3f(0.0), 1.0, 0.0, 1.0);
  let r1 = rauschen(p.xz * 0.043);
  let r2 = rauschen(p.xz * 0.71);
  let r3 = rauschen(p.xz * 5.3);
  switch material {
    case M_GRAS: {
      let streifen = select(0.92, 1.06, fract(p.x / 10.0) > 0.5);
      let fleck = mix(0.75, 1.15, r1.x) * mix(0.9, 1.08, r2.y);
      s.albedo = vec3f(0.085, 0.150, 0.042) * streifen * fleck + vec3f(0.02, 0.01, 0.0) * r1.w;
      s.rau = 0.95;
    }
    case M_ASPHALT, M_BOXENGASSE: {
      var g = 0.055 * mix(0.82, 1.18, r2.x) * mix(0.9, 1.1, r1.y) * mix(0.75, 1.25, r3.z);
      g *= 1.0 - 0.18 * exp(-0.18 * uv.y * uv.y);
      if (material == M_BOXENGASSE) {
        g *= 1.35;
      }
      s.albedo = vec3f(g, g, 1.04 * g);
      s.rau = mix(0.75, 0.92, r3.x);
    }
    case M_LINIE: {
      s.albedo = vec3f(0.72 * mix(0.88, 1.0, r3.y));
      s.rau = 0.55;
    }
    case M_CURB: {
      let farbe = select(vec3f(0.70, 0.70, 0.68), vec3f(0.55, 0.025, 0.018), fract(uv.x / 2.0) < 0.5);
      s.albedo = farbe * mix(0.85, 1.0, r3.x);
      s.rau = 0.45;
    }
    case M_WURST: {
      s.albedo = select(vec3f(0.02), vec3f(0.80, 0.52, 0.02), fract(uv.x / 1.4) < 0.85);
      s.rau = 0.4;
    }
    case M_KIES: {
      let q = vec2f(0.8 * p.x - 0.6 * p.z, 0.6 * p.x + 0.8 * p.z);
      let korn = rauschen(p.xz * 0.437);
      let fein = rauschen(q * 0.311 + vec2f(0.37, 0.71));
      let stein = smoothstep(0.30, 0.66, 0.65 * korn.w + 0.35 * fein.w);
      let dicht = clamp(uv.x, 0.0, 1.0);
      s.albedo = mix(vec3f(0.40, 0.38, 0.35), vec3f(0.44, 0.37, 0.29), fein.x) * mix(0.30, 1.05, stein) * mix(0.85, 1.1, r2.z) * mix(1.0, 0.75, dicht);
      s.ao = mix(0.45, 1.0, stein) * mix(1.0, 0.85, dicht);
      s.rau = 0.95;
    }
    case M_BETON: {
      s.albedo = vec3f(0.42, 0.42, 0.40) * mix(0.85, 1.08, r2.w);
      s.rau = 0.9;
    }
    case M_LEITPLANKE: {
      s.albedo = vec3f(0.62, 0.63, 0.65);
      s.metall = 0.85;
      s.rau = 0.35;
    }
    case M_REIFENSTAPEL: {
      s.albedo = select(vec3f(0.55, 0.03, 0.02), vec3f(0.7), fract(uv.x / 3.4) < 0.5);
      s.rau = 0.7;
    }
    case M_TRIBUENE: {
      s.albedo = zuschauer(p, n, ab);
      s.rau = 0.85;
      s.ao = 0.8;
    }
    case M_DACH: {
      s.albedo = vec3f(0.62, 0.63, 0.64);
      s.metall = 0.4;
      s.rau = 0.45;
    }
    case M_FASSADE: {
      s.albedo = vec3f(0.020, 0.035, 0.060);
      s.rau = 0.08;
      s.metall = 0.2;
    }
    case M_GARAGE: {
      s.albedo = vec3f(0.05, 0.052, 0.055);
      s.rau = 0.8;
    }
    case M_STAMM: {
      s.albedo = vec3f(0.10, 0.07, 0.045);
      s.rau = 0.9;
    }
    case M_KRONE: {
      let k = rauschen(p.xz * 0.9 + p.yy * 0.5);
      s.albedo = vec3f(0.030, 0.075, 0.022) * mix(0.6, 1.3, k.x);
      s.rau = 0.9;
      s.ao = mix(0.6, 1.0, k.y);
    }
    case M_HUEGEL: {
      s.albedo = vec3f(0.05, 0.09, 0.04) * mix(0.7, 1.2, rauschen(p.xz * 0.002).x);
      s.rau = 0.95;
    }
    case M_ZIELLINIE: {
      let q = vec2i(floor(uv / 0.3));
      s.albedo = vec3f(select(0.015, 0.74, (q.x + q.y) % 2 == 0));
      s.rau = 0.55;
    }
    case M_PODIUM: {
      s.albedo = vec3f(0.78, 0.78, 0.80);
      s.rau = 0.35;
      s.klarlack = 0.3;
    }
    case M_LEUCHTE: {
      s.albedo = vec3f(0.9);
      s.leuchten = vec3f(9.0, 8.6, 7.6) * welt.szene2.x;
      s.rau = 0.3;
    }
    case M_BLAU: {
      s.albedo = BLAU_LACK;
      s.rau = 0.45;
      s.klarlack = 0.3;
    }
    case M_ORANGE: {
      s.albedo = ORANGE_LACK;
      s.rau = 0.45;
      s.klarlack = 0.3;
    }
    case M_STAHL: {
      s.albedo = vec3f(0.22, 0.23, 0.25);
      s.metall = 0.7;
      s.rau = 0.5;
    }
    case M_ROTLICHT: {
      // start lights, columns counted from -z
      let spalte = floor((p.z + 3.2 + 0.8) / 1.6);
      s.albedo = vec3f(0.05, 0.0, 0.0);
      s.leuchten = select(vec3f(0.02, 0.0, 0.0), vec3f(9.0, 0.30, 0.10), spalte < welt.szene2.y);
      s.rau = 0.2;
    }
    case M_GARAGENBODEN: {
      s.albedo = vec3f(0.30, 0.31, 0.33) * mix(0.9, 1.05, r2.x);
      s.rau = 0.22;
    }
    case M_SCHWARZ: {
      s.albedo = vec3f(0.012);
      s.rau = 0.6;
    }
    case M_JETLACK, M_JETLOGO_OBEN, M_JETLOGO_UNTEN: {
      jetlack(&s, material, uv, duv, r3);
    }
    case M_JETGLAS: {
      s.albedo = vec3f(0.06, 0.045, 0.02);
      s.metall = 0.6;
      s.rau = 0.06;
    }
    case M_DUESE: {
      s.albedo = vec3f(0.12, 0.11, 0.10);
      s.metall = 0.9;
      s.rau = 0.35;
      s.leuchten = vec3f(4.0, 1.6, 0.5) * welt.szene.w * smoothstep(0.0, 1.0, uv.y);
    }
    case M_ANZUG, M_RUMPF: {
      anzug(&s, material, uv, duv, r3);
    }
    case M_HELM: {
      helm(&s, uv, duv);
    }
    case M_HAUT: {
      s.albedo = vec3f(0.45, 0.30, 0.22);
      s.rau = 0.6;
    }
    case M_FLASCHE: {
      s.albedo = vec3f(0.01, 0.04, 0.015);
      s.rau = 0.05;
      s.klarlack = 1.0;
    }
    case M_SCHLAUCH: {
      s.albedo = vec3f(0.015);
      s.rau = 0.55;
      let marke = smoothstep(0.92, 0.97, fract(0.8 * uv.y - welt.kamera.w * welt.szene.z));
      s.leuchten = vec3f(0.9, 0.35, 0.05) * marke * welt.szene.z;
    }
    case M_FOLIE: {
      s.albedo = vec3f(0.95, 0.68, 0.24) * mix(0.8, 1.05, r3.y);
      s.metall = 1.0;
      s.rau = 0.32;
    }
    case M_JETLICHT: {
      s.albedo = vec3f(0.1);
      s.rau = 0.2;
      if (uv.x < 0.5) {
        s.leuchten = vec3f(14.0, 0.5, 0.25);
      } else if (uv.x < 1.5) {
        s.leuchten = vec3f(0.4, 12.0, 2.0);
      } else {
        s.leuchten = vec3f(40.0 * (1.0 - step(0.07, fract(1.15 * welt.kamera.w + 0.35))) + 0.3);
      }
    }
    case M_HANDSCHUH: {
      s.albedo = select(vec3f(0.013, 0.013, 0.015), ORANGE_LACK * 0.85, uv.y < -0.5);
      s.rau = 0.7;
    }
    case M_STIEFEL: {
      let w = abs(fract(uv.x + 0.5) - 0.5);
      let lasche = smoothstep(0.44, 0.45, w) * smoothstep(0.3, 0.35, uv.y);
      s.albedo = mix(vec3f(0.010, 0.010, 0.011), ORANGE_LACK * 0.85, lasche);
      s.rau = 0.5;
      s.klarlack = 0.25;
    }
    case M_HAUBE: {
      s.albedo = vec3f(0.028, 0.029, 0.033) * mix(0.9, 1.08, r3.y);
      s.rau = 0.9;
    }
    default: {}
  }
  let befahren = material == M_ASPHALT || material == M_LINIE || material == M_ZIELLINIE || material == M_BOXENGASSE;
  if (welt.gummi[0].art.x > 0.0 && befahren) {
    let gm = gummi_auf(p);
    s.albedo *= 1.0 - 0.9 * gm;
    s.rau = max(s.rau, mix(s.rau, 0.95, gm));
    s.sonne = 1.0 - 0.85 * gm;
    s.ao *= 1.0 - 0.6 * gm;
  }
  return s;
}

@fragment
fn fs_strecke(e: EAus) -> BAus {
  let ab = fwidth(e.ort);
  let duv = vec4f(dpdx(e.uv), dpdy(e.uv));
  let n = normalize(e.normale);
  let s = stoff(e.material, e.ort, e.uv, n, ab, duv);
  let sonne = schatten(e.ort, n) * s.sonne;
  var c = licht(s.albedo, n, e.ort, s.rau, s.metall, sonne, s.ao, s.klarlack) + s.leuchten;
  c = nebeln(c, e.ort);
  return BAus(vec4f(c, 1.0), bewegung(e.jetzt, e.vorher));
}

fn glanz_strecke(material: u32) -> f32 {
  switch material {
    case M_FASSADE: { return 0.85; }
    case M_GARAGENBODEN, M_STAHL: { return 0.35; }
    case M_PODIUM, M_BLAU, M_ORANGE, M_DACH: { return 0.3; }
    case M_LEITPLANKE: { return 0.4; }
    case M_HELM: { return 0.45; }
    case M_STIEFEL: { return 0.15; }
    case M_FLASCHE, M_JETGLAS: { return 0.7; }
    default: { return 0.0; }
  }
}

// Normal and gloss for the identification picture of the ray-traced pit stop.
@fragment
fn fs_kennung(e: EAus) -> @location(0) vec4f {
  return vec4f(normalize(e.normale), glanz_strecke(e.material));
}
