// The measured pass "funken": every firework spark flies out of its burst, braked by the air
// and pulled by gravity, and leaves a trail of samples whose light is added with atomic
// additions into an integer picture (three channels a pixel). Many sparks meet on the same
// pixels; that is the load. Then the unmeasured pass adds the picture with a soft glow.

@group(2) @binding(4) var<storage, read_write> sammel: array<atomic<u32>>;
@group(2) @binding(5) var<storage, read> sammel_lesen: array<u32>;

const SKALA = 256.0;    // fixed-point scale of the integer picture
const SPUR_DT = 0.008;  // seconds between trail samples
const STERNE = 160u;    // stars per burst; every spark belongs to one

struct Flug {
  ort: vec3f,
  v: vec3f,
}

fn kugel(z1: f32, z2: f32) -> vec3f {
  let y = 2.0 * z1 - 1.0;
  let r = sqrt(max(1.0 - y * y, 0.0));
  let w = 6.2831853 * z2;
  return vec3f(r * cos(w), y, r * sin(w));
}

// Flight with linear drag k and gravity, a seconds after leaving p with velocity u.
fn flug(p: vec3f, u: vec3f, k: f32, a: f32) -> Flug {
  let v_end = vec3f(0.0, -9.81, 0.0) / k;
  let e = exp(-k * a);
  return Flug(p + v_end * a + (u - v_end) * (1.0 - e) / k, v_end + (u - v_end) * e);
}

@compute @workgroup_size(64)
fn funken(@builtin(global_invocation_id) id: vec3u) {
  // Dispatches above 65,535 workgroups come as rows.
  let i = id.x + id.y * 65535u * 64u;
  if (i >= fw.zahlen.x) {
    return;
  }
  let slot = i % PLAETZE;
  let rest = i / PLAETZE;
  let stern = rest % STERNE;
  let je_stern = max(fw.zahlen.x / (PLAETZE * STERNE), 1u);
  let b = fw.ausbruch[slot];
  let alter = fw.zeit.x - b.mitte.w;
  if (alter < 0.0) {
    return;
  }
  let weide = b.farbe.w > 0.5;

  let h_s = (stern * 2654435761u) ^ (bitcast<u32>(b.mitte.w) * 40503u) ^ (slot * 9781u);
  let h_f = (rest * 2246822519u) ^ h_s;
  let richtung = kugel(streu(h_s), streu(h_s + 1u));
  let tempo = select(22.0 + 7.0 * streu(h_s + 2u), 12.0 + 5.0 * streu(h_s + 2u), weide);
  let bremse = select(1.45, 0.75, weide);
  let brenndauer = select(1.0 + 0.4 * streu(h_s + 3u), 2.2 + 0.6 * streu(h_s + 3u), weide);

  // At its own time the spark comes loose from its star as glitter that stays behind.
  let los = streu(h_f) * brenndauer;
  let eigen = kugel(streu(h_f + 1u), streu(h_f + 2u)) * 1.6 + vec3f(0.0, -0.6, 0.0);
  let gluehen = select(0.18 + 0.25 * streu(h_f + 3u), 0.45 + 0.6 * streu(h_f + 3u), weide);
  let knistern = streu(h_f + 4u);
  let anteil = 1.0 / f32(je_stern);
  let frei = flug(b.mitte.xyz, richtung * tempo, bremse, los);

  let n = fw.zahlen.y;
  let breite = i32(welt.bild.x);
  let hoehe = i32(welt.bild.y);
  for (var j = 0u; j < n; j++) {
    let a = alter - f32(j) * SPUR_DT;
    if (a < 0.0) {
      break;
    }
    var ort: vec3f;
    var hell: f32;
    if (a < los) {
      ort = flug(b.mitte.xyz, richtung * tempo, bremse, a).ort;
      hell = (4.0 * exp(-12.0 * a) + 1.0) * anteil * 5.0 * (1.0 - smoothstep(0.7, 1.0, a / brenndauer));
    } else {
      let g = a - los;
      ort = flug(frei.ort, 0.25 * frei.v + eigen, 2.2, g).ort;
      // A crackle: bright for the last 18 % of every 1/19 s.
      hell = exp(-g / gluehen) * (0.6 + 0.8 * step(0.82, fract(19.0 * g + 5.0 * knistern))) * 0.55;
    }
    let spur = 1.0 - f32(j) / f32(n);
    hell *= spur * spur;
    let licht = mix(b.farbe.rgb, vec3f(1.0, 0.45, 0.12), smoothstep(0.3, 2.0, a)) * hell;

    let clip = welt.sicht_proj * vec4f(ort, 1.0);
    if (clip.w <= 0.1 || ort.y < 0.0) {
      continue;
    }
    let ndc = clip.xy / clip.w;
    let px = i32((ndc.x * 0.5 + 0.5) * welt.bild.x);
    let py = i32((0.5 - ndc.y * 0.5) * welt.bild.y);
    if (px < 0 || py < 0 || px >= breite || py >= hoehe) {
      continue;
    }
    let stelle = (u32(py) * u32(breite) + u32(px)) * 3u;
    atomicAdd(&sammel[stelle], u32(licht.r * SKALA));
    atomicAdd(&sammel[stelle + 1u], u32(licht.g * SKALA));
    atomicAdd(&sammel[stelle + 2u], u32(licht.b * SKALA));
  }
}

@vertex
fn vs_funken_bild(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  return bild_dreieck(i);
}

fn gesammelt(p: vec2i) -> vec3f {
  let c = clamp(p, vec2i(0), vec2i(i32(welt.bild.x), i32(welt.bild.y)) - 1);
  let stelle = (u32(c.y) * u32(welt.bild.x) + u32(c.x)) * 3u;
  return vec3f(f32(sammel_lesen[stelle]), f32(sammel_lesen[stelle + 1u]), f32(sammel_lesen[stelle + 2u])) / SKALA;
}

@fragment
fn fs_funken_bild(@builtin(position) pos: vec4f) -> @location(0) vec4f {
  let p = vec2i(pos.xy);
  let gerade = gesammelt(p + vec2i(1, 0)) + gesammelt(p - vec2i(1, 0)) + gesammelt(p + vec2i(0, 1)) +
               gesammelt(p - vec2i(0, 1));
  let schraeg = gesammelt(p + vec2i(1, 1)) + gesammelt(p + vec2i(-1, 1)) + gesammelt(p + vec2i(1, -1)) +
                gesammelt(p - vec2i(1, 1));
  let weit = gesammelt(p + vec2i(3, 0)) + gesammelt(p - vec2i(3, 0)) + gesammelt(p + vec2i(0, 3)) +
             gesammelt(p - vec2i(0, 3));
  let farbe = gesammelt(p) + 0.45 * gerade + 0.22 * schraeg + 0.07 * weit;
  return vec4f(0.9 * farbe, 0.0);
}
