// The measured pass "rauch": one ray per 2 x 2 pixels through the smoke and haze over the
// track, a fixed number of steps each with computed noise and the light of the bursts, the
// afterburner and the sky; the jet's trail in closed form per ray. Then the unmeasured
// composite back to full resolution, mixing only rays of about the pixel's depth.

@group(2) @binding(1) var tiefe_bild: texture_depth_2d;
@group(2) @binding(2) var volumen_aus: texture_storage_2d<rgba16float, write>;
@group(2) @binding(3) var volumen_ein: texture_2d<f32>;

struct Probe {
  dichte: f32,
  licht: vec3f,
}

// How far the wind has carried the smoke by time t.
fn wind(t: f32) -> vec3f {
  return vec3f(2.5, 0.3, 1.0) * t;
}

fn fbm(p: vec3f) -> f32 {
  return 0.55 * rausch3(p) + 0.30 * rausch3(2.03 * p + vec3f(17.1, 3.3, 9.7)) +
         0.15 * rausch3(4.11 * p + vec3f(5.9, 11.7, 2.1));
}

// Where p lies from a burst's centre, which drifts with the wind since its ignition.
fn vom_ausbruch(b: Ausbruch, p: vec3f, alter: f32) -> vec3f {
  return p - b.mitte.xyz - vec3f(2.5, 0.6, 1.0) * max(alter, 0.0);
}

fn ausbruch_glanz(b: Ausbruch, q: vec3f, alter: f32) -> vec3f {
  return b.farbe.rgb * ausbruch_licht(alter, b.farbe.w) * 700.0 / (80.0 + dot(q, q));
}

// Sky and afterburner, the light every point gets besides the bursts.
fn grundlicht(p: vec3f) -> vec3f {
  let d = p - fw.jet.xyz;
  return (0.8 * welt.himmel_oben.rgb + 0.3 * welt.himmel_horizont.rgb) * 0.5 +
         vec3f(1.0, 0.45, 0.12) * fw.jet.w * 900.0 / (1.0 + dot(d, d));
}

fn licht_bei(p: vec3f) -> vec3f {
  var l = grundlicht(p);
  for (var k = 0u; k < PLAETZE; k++) {
    let b = fw.ausbruch[k];
    let alter = fw.zeit.x - b.mitte.w;
    l += ausbruch_glanz(b, vom_ausbruch(b, p, alter), alter);
  }
  return l;
}

fn probe(p: vec3f) -> Probe {
  let n = fbm(0.045 * p - 0.045 * wind(fw.zeit.x));
  var dichte = 0.0007 * exp(-max(p.y, 0.0) / 40.0) * (0.4 + n);
  var l = grundlicht(p);
  for (var k = 0u; k < PLAETZE; k++) {
    let b = fw.ausbruch[k];
    let alter = fw.zeit.x - b.mitte.w;
    let q = vom_ausbruch(b, p, alter);
    l += ausbruch_glanz(b, q, alter);
    let r = 5.0 + 11.0 * sqrt(max(alter, 0.0));
    let wolke = 0.006 * smoothstep(0.0, 0.5, alter) * exp(-dot(q, q) / (r * r)) * (1.0 - smoothstep(1.6, 2.6, alter));
    dichte += wolke * (0.3 + 1.4 * n);
  }
  return Probe(dichte, l);
}

// The jet's trail along the ray o + s d (|d| = 1): a tube around the trail's polyline, wider
// and thinner with age. Returns (optical depth, s, age) of the closest segment; optical depth
// 0 when the ray passes no trail.
fn spur_strahl(o: vec3f, d: vec3f) -> vec3f {
  var bestes_q = 1e30;
  var bestes_s = 0.0;
  var bestes_alter = 0.0;
  var bester_sinus = 0.0;
  for (var i = 0u; i + 1u < SPURPUNKTE; i++) {
    let a = fw.spur[i];
    let b = fw.spur[i + 1u];
    let e = b.xyz - a.xyz;
    let w0 = o - a.xyz;
    let ee = max(dot(e, e), 1e-6);
    let de = dot(d, e);
    let dw = dot(d, w0);
    let ew = dot(e, w0);
    let den = ee - de * de;
    var u = 0.0;
    if (den > 1e-6 * ee) {
      u = (ew - dw * de) / den;
    }
    u = clamp(u, 0.0, 1.0);
    let s = u * de - dw;
    let alter = fw.zeit.x - mix(a.w, b.w, u);
    let r = 1.4 + 2.6 * sqrt(max(alter, 0.0));
    let v = (o + d * s) - (a.xyz + e * u);
    let q = dot(v, v) / (r * r);
    if (s > 0.0 && alter > 0.02 && q < bestes_q) {
      bestes_q = q;
      bestes_s = s;
      bestes_alter = alter;
      bester_sinus = sqrt(max(den / ee, 0.0));
    }
  }
  if (bestes_q > 12.0) {
    return vec3f(0.0);
  }
  let tau = 0.2 * sqrt(PI) * exp(-bestes_alter / 9.0) * exp(-bestes_q) / max(bester_sinus, 0.15);
  return vec3f(tau, bestes_s, bestes_alter);
}

fn volumen_groesse() -> vec2u {
  return vec2u(u32(welt.bild.x) / 2u, u32(welt.bild.y) / 2u);
}

@compute @workgroup_size(8, 8)
fn volumen(@builtin(global_invocation_id) id: vec3u) {
  let groesse = volumen_groesse();
  if (id.x >= groesse.x || id.y >= groesse.y) {
    return;
  }
  let x = f32(id.x);
  let y = f32(id.y);
  let ndc = vec2f((2.0 * x + 1.0) / welt.bild.x * 2.0 - 1.0, 1.0 - (2.0 * y + 1.0) / welt.bild.y * 2.0);
  let fern = welt.inv_sicht_proj * vec4f(ndc, 0.5, 1.0);
  let auge = welt.kamera.xyz;
  let d = normalize(fern.xyz / fern.w - auge);

  // Depth runs along the view axis; the ray to the same point is longer.
  let vorn = -vec3f(welt.sicht[0][2], welt.sicht[1][2], welt.sicht[2][2]);
  let z = textureLoad(tiefe_bild, vec2u(2u * id.x, 2u * id.y), 0);
  let ende = min(tiefe_linear(z) / max(dot(d, vorn), 0.05), 650.0);

  let n = fw.zahlen.w;
  let jitter = streu(id.x * 7919u + id.y * 104729u);

  let spur = spur_strahl(auge, d);
  var spur_offen = spur.y > 0.0 && spur.y < ende && spur.x > 1e-4;
  var spur_durch = 1.0;
  var spur_licht = vec3f(0.0);
  if (spur_offen) {
    let ps = auge + d * spur.y;
    spur_durch = exp(-spur.x * (0.35 + 1.1 * fbm(0.045 * ps - 0.045 * wind(fw.zeit.x))));
    spur_licht = licht_bei(ps);
  }

  // Every ray takes all its steps, crowded near the camera; none ends early.
  var durch = 1.0;
  var licht = vec3f(0.0);
  var s_alt = 0.0;
  for (var i = 0u; i < n; i++) {
    let u = (f32(i) + jitter) / f32(n);
    let s_neu = ende * u * u;
    let ds = max(s_neu - s_alt, 0.05);
    if (spur_offen && spur.y <= s_neu) {
      licht += durch * spur_licht * (1.0 - spur_durch) * 0.9;
      durch *= spur_durch;
      spur_offen = false;
    }
    s_alt = s_neu;
    let pr = probe(auge + d * s_neu);
    let a = exp(-pr.dichte * ds);
    licht += durch * pr.licht * (1.0 - a) * 0.9;
    durch *= a;
  }
  if (spur_offen) {
    licht += durch * spur_licht * (1.0 - spur_durch) * 0.9;
    durch *= spur_durch;
  }
  textureStore(volumen_aus, vec2u(id.x, id.y), vec4f(licht, durch));
}

// One triangle over the whole picture.
fn bild_dreieck(i: u32) -> vec4f {
  return vec4f(select(-1.0, 3.0, i == 1u), select(-1.0, 3.0, i == 2u), 0.0, 1.0);
}

@vertex
fn vs_voll(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  return bild_dreieck(i);
}

@fragment
fn fs_zusammen(@builtin(position) pos: vec4f) -> @location(0) vec4f {
  let z = tiefe_linear(textureLoad(tiefe_bild, vec2i(pos.xy), 0));
  let groesse = vec2i(textureDimensions(volumen_ein));
  // Ray i lies at pixel 2i + 1.
  let q = (pos.xy - 1.0) * 0.5;
  let b = floor(q);
  let f = q - b;
  var summe = vec4f(0.0);
  var gewichte = 0.0;
  var naechster = vec4f(0.0, 0.0, 0.0, 1.0);
  var kleinster = 1e30;
  for (var k = 0; k < 4; k++) {
    let ecke = vec2i(k & 1, k >> 1);
    let c = clamp(vec2i(b) + ecke, vec2i(0), groesse - 1);
    let v = textureLoad(volumen_ein, c, 0);
    let zt = tiefe_linear(textureLoad(tiefe_bild, 2 * c, 0));
    let r = abs(zt - z) / max(z, 0.1);
    let bilinear = select(1.0 - f.x, f.x, ecke.x == 1) * select(1.0 - f.y, f.y, ecke.y == 1);
    let w = bilinear * exp(-400.0 * r * r);
    summe += w * v;
    gewichte += w;
    if (r < kleinster) {
      kleinster = r;
      naechster = v;
    }
  }
  if (gewichte > 1e-4) {
    return summe / gewichte;
  }
  return naechster;
}
