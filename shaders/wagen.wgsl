// The car: body, four wheels and four brake callipers, each placed by its own part record.
// Wheels turn about their axle, tyres squash and bulge at the contact patch and may carry a
// flat spot; slicks are shaded matt and grained when used, black and silky when new.

const R_REIFEN = 1u;
const R_GLAS = 2u;
const R_SCHEINWERFERGLAS = 3u;
const R_SPIEGEL = 5u;

struct Teil {
  modell: mat4x4f,
  vorher: mat4x4f,
  rad: vec4f,     // spin angle, tyre squash, wheel radius (0: no wheel), previous spin angle
  reifen: vec4f,  // new tyre, flat-spot depth, flat-spot angle, free
}

struct Material {
  farbe: vec4f,
  werte: vec4f,     // metallic, roughness, texture (-1 none, 0 lack, 1 fluegel), role
  leuchten: vec4f,
}

struct Lichter {
  a: vec4f,  // dipped beam, daytime lights, rear lights, brake lights
  b: vec4f,  // rain light, clear coat of the paint, free, free
}

@group(2) @binding(0) var<storage, read> teile: array<Teil>;
@group(2) @binding(1) var<storage, read> materialien: array<Material>;
@group(2) @binding(2) var<uniform> lichter: Lichter;
@group(2) @binding(3) var lack: texture_2d<f32>;
@group(2) @binding(4) var fluegel: texture_2d<f32>;

struct WEin {
  @location(0) ort: vec3f,
  @location(1) normale: vec3f,
  @location(2) uv: vec2f,
  @location(3) material: u32,
}

struct WAus {
  @builtin(position) @invariant pos: vec4f,
  @location(0) ort: vec3f,
  @location(1) normale: vec3f,
  @location(2) uv: vec2f,
  @location(3) @interpolate(flat) material: u32,
  @location(4) jetzt: vec4f,
  @location(5) vorher: vec4f,
  @location(6) reifen_ort: vec4f,  // point in the wheel; w 1 new tyre, 0 used, -1 no tyre
  @location(7) reifen_n: vec3f,
  @location(8) platt: f32,         // 1 on the flat spot
}

struct BAus {
  @location(0) farbe: vec4f,
  @location(1) geschw: vec2f,
}

struct Verformt {
  ort: vec3f,
  normale: vec3f,
}

struct Reifen {
  albedo: vec3f,
  rau: f32,
  hoehe: f32,
}

// Everything of the tyre beyond the flat-spot plane is moved onto it.
fn platt_machen(p: vec3f, n: vec3f, radius: f32, tiefe: f32, winkel: f32) -> Verformt {
  let mitte = vec2f(cos(winkel), sin(winkel));
  let ueber = max(dot(p.yz, mitte) - (radius - tiefe), 0.0) * step(0.0, tiefe);
  let yz = p.yz - mitte * ueber;
  let k = clamp(ueber / 0.002, 0.0, 1.0);
  return Verformt(vec3f(p.x, yz), normalize(mix(n, vec3f(0.0, mitte.x, mitte.y), k)));
}

fn verformen(t: Teil, p_roh: vec3f, n_roh: vec3f, rolle: u32, winkel: f32) -> Verformt {
  var v = Verformt(p_roh, n_roh);
  if (rolle == R_REIFEN && t.rad.z > 0.0 && t.reifen.y > 0.0) {
    v = platt_machen(v.ort, v.normale, t.rad.z, t.reifen.y, t.reifen.z);
  }
  if (t.rad.z > 0.0) {
    let c = cos(winkel);
    let s = sin(winkel);
    v.ort = vec3f(v.ort.x, c * v.ort.y - s * v.ort.z, s * v.ort.y + c * v.ort.z);
    v.normale = vec3f(v.normale.x, c * v.normale.y - s * v.normale.z, s * v.normale.y + c * v.normale.z);
  }
  if (rolle == R_REIFEN && t.rad.y > 0.0) {
    let boden = -(t.rad.z - t.rad.y);
    let nah = smoothstep(boden + 0.16, boden, v.ort.y);
    if (v.ort.y < boden) {
      v.ort.y = boden;
      v.normale = normalize(mix(v.normale, vec3f(0.0, -1.0, 0.0), 0.7));
    }
    v.ort.x = v.ort.x * (1.0 + nah * t.rad.y * 2.2);
  }
  return v;
}

// 1 on the flat spot of depth `tiefe` at angle `winkel`, fading out around it.
fn auf_platte(p: vec3f, radius: f32, tiefe: f32, winkel: f32) -> f32 {
  let c = dot(normalize(p.yz + vec2f(1e-6, 0.0)), vec2f(cos(winkel), sin(winkel)));
  let halb = acos(clamp(1.0 - max(tiefe, 1e-5) / radius, -1.0, 1.0));
  return smoothstep(cos(1.5 * halb), cos(0.85 * halb), c) * step(1e-6, tiefe);
}

@vertex
fn vs_wagen(e: WEin, @builtin(instance_index) instanz: u32) -> WAus {
  let t = teile[instanz];
  let rolle = u32(materialien[e.material].werte.w);
  let jetzt = verformen(t, e.ort, e.normale, rolle, t.rad.x);
  let vorher = verformen(t, e.ort, e.normale, rolle, t.rad.w);
  let w = t.modell * vec4f(jetzt.ort, 1.0);
  var aus: WAus;
  aus.pos = welt.sicht_proj * w;
  aus.ort = w.xyz;
  aus.normale = normalize((t.modell * vec4f(jetzt.normale, 0.0)).xyz);
  aus.uv = e.uv;
  aus.material = e.material;
  aus.jetzt = aus.pos;
  aus.vorher = welt.vorher * (t.vorher * vec4f(vorher.ort, 1.0));
  aus.reifen_ort = vec4f(0.0, 0.0, 1.0, -1.0);
  aus.reifen_n = vec3f(1.0, 0.0, 0.0);
  aus.platt = 0.0;
  if (rolle == R_REIFEN && t.rad.z > 0.0) {
    aus.reifen_ort = vec4f(e.ort, t.reifen.x);
    aus.reifen_n = e.normale;
    aus.platt = auf_platte(e.ort, t.rad.z, t.reifen.y, t.reifen.z);
  }
  return aus;
}

@vertex
fn vs_wagen_schatten(e: WEin, @builtin(instance_index) instanz: u32) -> @builtin(position) vec4f {
  let t = teile[instanz];
  let rolle = u32(materialien[e.material].werte.w);
  let v = verformen(t, e.ort, e.normale, rolle, t.rad.x);
  return welt.schatten * t.modell * vec4f(v.ort, 1.0);
}

// The tyre surface at a point of the wheel; the tiled noise wraps round without a seam.
fn reifen_flaeche(p: vec3f, n_r: vec3f, neu: f32, fein: f32) -> Reifen {
  let lauf = 1.0 - smoothstep(0.35, 0.7, abs(n_r.x));
  let rund = atan2(p.y, p.z) / (2.0 * PI) + 0.5;
  let quer = p.x;
  let k = rauschen(vec2f(rund * 11.0, quer * 1.6)).w;
  let st = rauschen(vec2f(rund, quer * 3.9)).w;
  let kr = rauschen(vec2f(rund * 6.0, quer * 0.83 + 0.37)).z;
  let schulter = smoothstep(0.03, 0.12, abs(quer));
  let krume = smoothstep(0.66, 0.74, kr + 0.08 * schulter) * lauf;

  let lauf_farbe = vec3f(0.068, 0.062, 0.056) * (0.74 + 0.4 * k) * (0.86 + 0.28 * st);
  let flanke = vec3f(0.036, 0.035, 0.034) * (0.9 + 0.2 * st);
  let gebraucht = mix(mix(flanke, lauf_farbe, lauf), vec3f(0.030, 0.028, 0.026), krume * 0.8);
  let gebraucht_rau = mix(0.86, 0.95, lauf);
  let gebraucht_hoehe = ((k - 0.5) * 0.0007 * lauf + krume * 0.0012) * fein;

  let neu_farbe = vec3f(0.021, 0.021, 0.023);
  let neu_rau = mix(0.40, 0.22, lauf);
  return Reifen(mix(gebraucht, neu_farbe, neu), mix(gebraucht_rau, neu_rau, neu), gebraucht_hoehe * (1.0 - neu));
}

fn schaltung(rolle: u32) -> f32 {
  switch rolle {
    case 10u: { return lichter.a.x; }
    case 11u: { return lichter.a.y; }
    case 12u: { return lichter.a.z; }
    case 13u: { return lichter.a.w; }
    case 14u: { return lichter.b.x; }
    default: { return 0.0; }
  }
}

fn seitig(normale: vec3f, vorn: bool) -> vec3f {
  let n = normalize(normale);
  return select(-n, n, vorn);
}

@fragment
fn fs_wagen(e: WAus, @builtin(front_facing) vorn: bool) -> BAus {
  // Derivatives first, in uniform control flow.
  let fein = 1.0 - smoothstep(0.4, 1.2, 340.0 * max(length(dpdx(e.reifen_ort.xyz)), length(dpdy(e.reifen_ort.xyz))));
  let rf = reifen_flaeche(e.reifen_ort.xyz, e.reifen_n, clamp(e.reifen_ort.w, 0.0, 1.0), fein);
  let fleck = e.platt * (1.0 - smoothstep(0.45, 0.8, abs(e.reifen_n.x)));
  let rund = atan2(e.reifen_ort.y, e.reifen_ort.z) / (2.0 * PI) + 0.5;
  let grob = rauschen(vec2f(rund * 23.0, e.reifen_ort.x * 2.3)).w;
  let hoehe = rf.hoehe + fleck * (grob - 0.5) * 0.0022 * fein;
  let dpx = dpdx(e.ort);
  let dpy = dpdy(e.ort);
  let dhx = dpdx(hoehe);
  let dhy = dpdy(hoehe);

  let m = materialien[e.material];
  let rolle = u32(m.werte.w);
  var n = seitig(e.normale, vorn);
  var albedo = m.farbe.rgb;
  let textur = i32(m.werte.z);
  if (textur == 0) {
    albedo = textureSampleLevel(lack, glatt, e.uv, 0.0).rgb;
  } else if (textur == 1) {
    albedo = textureSampleLevel(fluegel, glatt, e.uv, 0.0).rgb;
  }
  var klarlack = 0.0;
  if (textur >= 0) {
    klarlack = lichter.b.y;
  } else if (rolle == R_GLAS) {
    klarlack = 1.0;
  }
  var rau = m.werte.y;

  if (e.reifen_ort.w >= 0.0) {
    albedo = mix(rf.albedo, rf.albedo * (0.42 + 0.25 * grob), fleck);
    rau = mix(rf.rau, 1.0, fleck);
    // Bump mapping by the height through the surface gradient.
    let r1 = cross(dpy, n);
    let r2 = cross(n, dpx);
    let det = dot(dpx, r1);
    let nb = abs(det) * n - sign(det) * (dhx * r1 + dhy * r2);
    if (dot(nb, nb) > 1e-20) {
      n = normalize(nb);
    }
  }

  var c = licht(albedo, n, e.ort, rau, m.werte.x, schatten(e.ort, n), 1.0, klarlack);
  if (rolle == R_SPIEGEL) {
    // The mirror shows the sky gradient and the wide glow only.
    let v = normalize(welt.kamera.xyz - e.ort);
    let r = reflect(-v, n);
    let d = normalize(vec3f(r.x, max(r.y, 0.02), r.z));
    let s = max(dot(d, welt.sonne.xyz), 0.0);
    let oben = mix(welt.himmel_horizont.rgb, welt.himmel_oben.rgb, pow(clamp(d.y, 0.0, 1.0), 0.42)) +
               welt.sonnen_farbe.rgb * pow(s, 6.0) * 0.30 * (0.4 + 0.6 * welt.himmel_horizont.w);
    c = mix(welt.boden.rgb * 0.5, oben, smoothstep(-0.45, 0.10, r.y)) * albedo;
  }
  if (rolle >= 10u) {
    c += m.leuchten.rgb * schaltung(rolle);
  }
  c = nebeln(c, e.ort);
  return BAus(vec4f(c, 1.0), bewegung(e.jetzt, e.vorher));
}

// The headlight covers, blended over the picture with premultiplied alpha.
@fragment
fn fs_wagen_glas(e: WAus, @builtin(front_facing) vorn: bool) -> BAus {
  let n = seitig(e.normale, vorn);
  let v = normalize(welt.kamera.xyz - e.ort);
  let f = 0.04 + 0.96 * pow(1.0 - max(dot(n, v), 0.0), 5.0);
  let r = reflect(-v, n);
  let c = himmel(r) * f + welt.sonnen_farbe.rgb * welt.sonne.w * pow(max(dot(r, welt.sonne.xyz), 0.0), 400.0) * 8.0 * schatten(e.ort, n);
  return BAus(vec4f(c, clamp(0.12 + 0.8 * f, 0.0, 1.0)), vec2f(0.0));
}

fn glanz_wagen(m: Material) -> f32 {
  let rolle = u32(m.werte.w);
  if (rolle == R_REIFEN) {
    return 0.0;
  }
  if (rolle == R_GLAS) {
    return 0.9;
  }
  if (rolle == R_SPIEGEL) {
    return 1.0;
  }
  if (i32(m.werte.z) >= 0) {
    return 0.7;
  }
  return clamp(m.werte.x * (1.0 - m.werte.y) * 1.2, 0.0, 0.8);
}

// Normal and gloss for the identification picture of the ray-traced pit stop.
@fragment
fn fs_wagen_kennung(e: WAus, @builtin(front_facing) vorn: bool) -> @location(0) vec4f {
  return vec4f(seitig(e.normale, vorn), glanz_wagen(materialien[e.material]));
}
