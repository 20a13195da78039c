// The champagne as a liquid surface built on the picture: every droplet is splatted as a
// sphere, the nearest sphere's depth and the summed thickness are kept per pixel, the depth is
// smoothed without running over edges, and the surface is shaded from its normals with
// reflection, refraction, colour by thickness, the lamps' highlights and foam.

const LEER = 1e9;  // a pixel no sphere covers

struct Sekt {
  wuerfel: vec4f,   // smallest corner of the packing cube, its edge (m)
  teilchen: vec4f,  // sphere radius (m), thickness per sphere, focal length (px), tan of half the field
  farbe: vec4f,     // absorption per metre of thickness, refraction in px per metre of thickness
  glatt: vec4f,     // smoothing radius (m), depth threshold (m), highest density, smallest radius (px)
}

@group(2) @binding(0) var<uniform> sekt: Sekt;
@group(2) @binding(1) var<storage, read> tropfen: array<vec2u>;
@group(2) @binding(2) var szenen_tiefe: texture_depth_2d;
@group(2) @binding(3) var tropfen_tiefe: texture_depth_2d;
@group(2) @binding(4) var glatt_ein: texture_2d<f32>;
@group(2) @binding(5) var dicke_bild: texture_2d<f32>;
@group(2) @binding(6) var hinter: texture_2d<f32>;
@group(2) @binding(7) var hinter_abtaster: sampler;
@group(2) @binding(8) var<uniform> richtung: vec4f;

fn kamera_rechts() -> vec3f {
  return vec3f(welt.sicht[0].x, welt.sicht[1].x, welt.sicht[2].x);
}

fn kamera_oben() -> vec3f {
  return vec3f(welt.sicht[0].y, welt.sicht[1].y, welt.sicht[2].y);
}

fn kamera_hinten() -> vec3f {
  return vec3f(welt.sicht[0].z, welt.sicht[1].z, welt.sicht[2].z);
}

struct TropfenEcke {
  @builtin(position) pos: vec4f,
  @location(0) ecke: vec2f,
  @location(1) @interpolate(flat) mitte: vec3f,
  @location(2) @interpolate(flat) dichte: f32,
  @location(3) @interpolate(flat) radius: f32,
}

fn unorm16(w: u32) -> f32 {
  return f32(w & 0xffffu) / 65535.0;
}

@vertex
fn vs_tropfen(@builtin(vertex_index) vi: u32, @builtin(instance_index) ii: u32) -> TropfenEcke {
  var aus: TropfenEcke;
  aus.pos = vec4f(0.0, 0.0, -1.0, 1.0);  // outside the depth range: nothing is drawn
  let e = tropfen[ii];
  let d = e.y >> 16u;
  if (d == 0u) {
    return aus;
  }
  let c = sekt.wuerfel.xyz + vec3f(unorm16(e.x), unorm16(e.x >> 16u), unorm16(e.y)) * sekt.wuerfel.w;
  let x = select(-1.0, 1.0, vi == 1u || vi == 2u || vi == 4u);
  let y = select(-1.0, 1.0, vi == 2u || vi == 4u || vi == 5u);
  let rechts = kamera_rechts();
  let oben = kamera_oben();
  let hinten = kamera_hinten();
  let abstand = max(dot(c - welt.kamera.xyz, -hinten), NAH);
  // A far droplet stays a pixel or so wide instead of flickering.
  let r = max(sekt.teilchen.x, sekt.glatt.w * abstand / sekt.teilchen.z);
  // A little larger than the sphere and moved towards the camera, so the sphere fits inside.
  let ort = c + (rechts * x + oben * y) * (1.05 * r) + hinten * r;
  aus.pos = welt.sicht_proj * vec4f(ort, 1.0);
  aus.ecke = vec2f(x, y) * 1.05;
  aus.mitte = c;
  aus.dichte = f32(d - 1u) / 65534.0 * sekt.glatt.z;
  aus.radius = r;
  return aus;
}

// Reversed depth of the sphere's front at this corner position.
fn kugel_tiefe(ein: TropfenEcke, r2: f32) -> f32 {
  let n = vec3f(ein.ecke, sqrt(max(1.0 - r2, 0.0)));
  let punkt = ein.mitte + (kamera_rechts() * n.x + kamera_oben() * n.y + kamera_hinten() * n.z) * ein.radius;
  let clip = welt.sicht_proj * vec4f(punkt, 1.0);
  return clip.z / clip.w;
}

// Outside the sphere, or behind the car, the figures or the podium.
fn verdeckt(ein: TropfenEcke, r2: f32, tiefe: f32) -> bool {
  return r2 > 1.0 || tiefe < textureLoad(szenen_tiefe, vec2i(ein.pos.xy), 0);
}

@fragment
fn fs_tropfen_tiefe(ein: TropfenEcke) -> @builtin(frag_depth) f32 {
  let r2 = dot(ein.ecke, ein.ecke);
  let tiefe = kugel_tiefe(ein, r2);
  if (verdeckt(ein, r2, tiefe)) {
    discard;
  }
  return tiefe;
}

@fragment
fn fs_tropfen_dicke(ein: TropfenEcke) -> @location(0) vec4f {
  let r2 = dot(ein.ecke, ein.ecke);
  if (verdeckt(ein, r2, kugel_tiefe(ein, r2))) {
    discard;
  }
  let dicke = 2.0 * sekt.teilchen.x * sqrt(1.0 - r2) * sekt.teilchen.y;
  // Where the liquid piles up it foams; single droplets in the air stay clear.
  let schaum = 0.18 + 0.62 * smoothstep(2.4, 4.2, ein.dichte);
  return vec4f(dicke, dicke * schaum, 0.0, 0.0);
}

@vertex
fn vs_voll(@builtin(vertex_index) i: u32) -> @builtin(position) vec4f {
  let x = select(-1.0, 3.0, i == 1u);
  let y = select(-1.0, 3.0, i == 2u);
  return vec4f(x, y, 0.0, 1.0);
}

fn erst_wert(q: vec2i) -> f32 {
  let d = textureLoad(tropfen_tiefe, q, 0);
  if (d <= 0.0) {
    return LEER;
  }
  return tiefe_linear(d);
}

fn dann_wert(q: vec2i) -> f32 {
  return textureLoad(glatt_ein, q, 0).r;
}

// The smoothing is a Gaussian whose width is fixed in the world; neighbours further in front
// or behind than the threshold count for nothing, so edges stay edges.
fn glatt_radius(z0: f32) -> i32 {
  return i32(clamp(sekt.glatt.x * sekt.teilchen.z / z0, 1.0, 20.0));
}

// A neighbour's weighted depth and its weight.
fn glatt_beitrag(z0: f32, z: f32, i: i32, r: i32) -> vec2f {
  if (z >= LEER) {
    return vec2f(0.0);
  }
  let s = 0.5 * f32(r) + 0.5;
  let fi = f32(i);
  let dz = (z - z0) / sekt.glatt.y;
  let w = exp(-fi * fi / (2.0 * s * s) - dz * dz);
  return vec2f(z * w, w);
}

fn glatt_ergebnis(summe: vec2f) -> vec4f {
  return vec4f(summe.x / max(summe.y, 1e-6), 0.0, 0.0, 0.0);
}

@fragment
fn fs_glatt_erst(@builtin(position) pos: vec4f) -> @location(0) vec4f {
  let p = vec2i(pos.xy);
  let z0 = erst_wert(p);
  if (z0 >= LEER) {
    return vec4f(LEER, 0.0, 0.0, 0.0);
  }
  let grenze = vec2i(textureDimensions(tropfen_tiefe)) - 1;
  let r = glatt_radius(z0);
  var summe = vec2f(0.0);
  for (var i = -r; i <= r; i++) {
    summe += glatt_beitrag(z0, erst_wert(clamp(p + vec2i(richtung.xy) * i, vec2i(0), grenze)), i, r);
  }
  return glatt_ergebnis(summe);
}

@fragment
fn fs_glatt_dann(@builtin(position) pos: vec4f) -> @location(0) vec4f {
  let p = vec2i(pos.xy);
  let z0 = dann_wert(p);
  if (z0 >= LEER) {
    return vec4f(LEER, 0.0, 0.0, 0.0);
  }
  let grenze = vec2i(textureDimensions(glatt_ein)) - 1;
  let r = glatt_radius(z0);
  var summe = vec2f(0.0);
  for (var i = -r; i <= r; i++) {
    summe += glatt_beitrag(z0, dann_wert(clamp(p + vec2i(richtung.xy) * i, vec2i(0), grenze)), i, r);
  }
  return glatt_ergebnis(summe);
}

// View-space position of pixel q at distance z along the view axis.
fn sicht_ort(q: vec2i, z: f32, groesse: vec2f) -> vec3f {
  let ndc = vec2f(f32(q.x) * 2.0 / groesse.x - 1.0, 1.0 - f32(q.y) * 2.0 / groesse.y);
  let t = sekt.teilchen.w;
  return vec3f(ndc.x * t * groesse.x / groesse.y * z, ndc.y * t * z, -z);
}

// The tangent from p towards one side: the neighbour with the smaller depth jump, or the one
// that is not empty.
fn tangente(p: vec2i, z: f32, schritt: vec2i, groesse: vec2f) -> vec3f {
  let grenze = vec2i(groesse) - 1;
  let q_plus = clamp(p + schritt, vec2i(0), grenze);
  let q_minus = clamp(p - schritt, vec2i(0), grenze);
  let z_plus = dann_wert(q_plus);
  let z_minus = dann_wert(q_minus);
  let hier = sicht_ort(p, z, groesse);
  let minus_nehmen = z_plus >= LEER || (z_minus < LEER && abs(z_minus - z) < abs(z_plus - z));
  if (minus_nehmen && z_minus < LEER) {
    return hier - sicht_ort(q_minus, z_minus, groesse);
  }
  if (z_plus < LEER) {
    return sicht_ort(q_plus, z_plus, groesse) - hier;
  }
  return vec3f(0.0);
}

fn abfall_und_kegel(lampe: Lampe, ort: vec3f) -> vec4f {
  let v = lampe.ort.xyz - ort;
  let d = length(v);
  let l = v / max(d, 0.001);
  var abfall = clamp(1.0 - d / lampe.ort.w, 0.0, 1.0);
  abfall = abfall * abfall / (1.0 + 0.02 * d * d);
  var kegel = 1.0;
  if (lampe.farbe.w > -1.5) {
    kegel = smoothstep(lampe.farbe.w, lampe.farbe.w + lampe.richtung.w, dot(-l, lampe.richtung.xyz));
  }
  return vec4f(l, abfall * kegel);
}

// Light scattered inside the liquid; light from behind it makes it glow.
fn streulicht(ort: vec3f, b: vec3f) -> vec3f {
  var licht = 0.5 * welt.himmel_oben.rgb + 0.3 * welt.himmel_horizont.rgb;
  let anzahl = min(u32(welt.szene2.w), 8u);
  for (var i = 0u; i < anzahl; i++) {
    let lampe = welt.lampen[i];
    let lk = abfall_und_kegel(lampe, ort);
    licht += lampe.farbe.rgb * lk.w * (0.6 + 4.0 * pow(max(dot(-lk.xyz, b), 0.0), 6.0));
  }
  licht += welt.sonnen_farbe.rgb * welt.sonne.w * (0.3 + 6.0 * pow(max(dot(-welt.sonne.xyz, b), 0.0), 5.0));
  return licht;
}

// GGX highlights of a very smooth wet surface.
fn glanz(n: vec3f, v: vec3f, l: vec3f, farbe: vec3f) -> vec3f {
  let a2 = 0.05 * 0.05 * 0.05 * 0.05;
  let h = normalize(l + v);
  let nh = dot(n, h);
  let dn = nh * nh * (a2 - 1.0) + 1.0;
  return farbe * (a2 / (PI * dn * dn)) * max(dot(n, l), 0.0) * 0.02;
}

fn glanzlichter(ort: vec3f, n: vec3f, v: vec3f) -> vec3f {
  var summe = glanz(n, v, welt.sonne.xyz, welt.sonnen_farbe.rgb * welt.sonne.w);
  let anzahl = min(u32(welt.szene2.w), 8u);
  for (var i = 0u; i < anzahl; i++) {
    let lampe = welt.lampen[i];
    let lk = abfall_und_kegel(lampe, ort);
    summe += glanz(n, v, lk.xyz, lampe.farbe.rgb * lk.w);
  }
  return summe;
}

@fragment
fn fs_zusammen(@builtin(position) pos: vec4f) -> @location(0) vec4f {
  let p = vec2i(pos.xy);
  let groesse = vec2f(textureDimensions(glatt_ein));
  let z = dann_wert(p);
  if (z >= LEER) {
    discard;
  }
  // The scene is in front; the smoothing may have run over its edge.
  let zs = textureLoad(szenen_tiefe, p, 0);
  if (zs > 0.0 && tiefe_linear(zs) < z - 0.03) {
    discard;
  }

  var dx = tangente(p, z, vec2i(1, 0), groesse);
  var dy = tangente(p, z, vec2i(0, -1), groesse);
  let leer_x = all(dx == vec3f(0.0));
  let leer_y = all(dy == vec3f(0.0));
  if (leer_x) {
    dx = vec3f(1.0, 0.0, 0.0);
  }
  if (leer_y) {
    dy = vec3f(0.0, 1.0, 0.0);
  }
  var n = cross(dx, dy);
  n = select(vec3f(0.0, 0.0, 1.0), normalize(n), length(n) > 1e-12);
  n = select(n, -n, n.z < 0.0);
  if (leer_x) {
    n = vec3f(0.0, n.y, max(n.z, 0.3));
  }
  if (leer_y) {
    n = vec3f(n.x, 0.0, max(n.z, 0.3));
  }
  let n_sicht = normalize(n);
  let rechts = kamera_rechts();
  let oben = kamera_oben();
  let hinten = kamera_hinten();
  let nw = normalize(rechts * n_sicht.x + oben * n_sicht.y + hinten * n_sicht.z);
  let s = sicht_ort(p, z, groesse);
  let ort = welt.kamera.xyz + rechts * s.x + oben * s.y + hinten * s.z;
  let v = normalize(welt.kamera.xyz - ort);

  let fresnel = 0.02 + 0.98 * pow(1.0 - max(dot(nw, v), 0.0), 5.0);
  let dicke_schaum = textureLoad(dicke_bild, p, 0).rg;
  let dicke = dicke_schaum.r;
  let schaum = clamp(dicke_schaum.g / max(dicke, 1e-5), 0.0, 1.0);
  // Thin is clear, thick is golden.
  let durchlass = exp(-sekt.farbe.rgb * dicke);

  let versatz = vec2f(n_sicht.x, -n_sicht.y) * sekt.farbe.w * min(dicke, 0.2);
  let hintergrund = textureSampleLevel(hinter, hinter_abtaster, (pos.xy + versatz) / groesse, 0.0).rgb;

  let gespiegelt = reflect(-v, nw);
  let spiegel = mix(himmel(gespiegelt), welt.boden.rgb * 0.4, 1.0 - smoothstep(-0.2, 0.0, gespiegelt.y));

  let gestreut = streulicht(ort, -v);
  let innen = gestreut * vec3f(1.0, 0.74, 0.34) * (1.0 - durchlass) * 0.22;
  var farbe = hintergrund * durchlass * (1.0 - fresnel) + spiegel * fresnel + innen + glanzlichter(ort, nw, v);
  let schaum_farbe = vec3f(1.0, 0.93, 0.78) * (0.35 * gestreut + 0.02);
  farbe = mix(farbe, schaum_farbe, schaum * smoothstep(0.0, 0.03, dicke));
  // Highlights of several lamps together must not overflow the half-float picture.
  return vec4f(min(nebeln(farbe, ort), vec3f(60000.0)), 1.0);
}
