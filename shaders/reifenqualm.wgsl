// Soft clouds of tyre smoke, or of gravel dust, over the finished picture. A cloud is a
// closed-form function of its birth values and the time; nothing is stored per frame.

struct Woelkchen {
  geburt: vec4f,  // position at birth, birth time
  v0: vec4f,      // initial velocity, lifetime
  art: vec4f,     // size at birth, growth per square root of a second, coverage, random number
}

struct Qualm {
  zeit: vec4f,  // scene time, number of clouds, drag per s, 0 smoke or 1 dust
  wind: vec4f,
}

@group(2) @binding(0) var<uniform> qualm: Qualm;
@group(2) @binding(1) var qualm_tiefe: texture_depth_2d;
@group(2) @binding(2) var<storage, read> woelkchen: array<Woelkchen>;

struct QualmEcke {
  @builtin(position) pos: vec4f,
  @location(0) @interpolate(flat) farbe: vec4f,  // colour, coverage
  @location(1) uv: vec2f,
  @location(2) tiefe: f32,                        // distance along the view axis
  @location(3) @interpolate(flat) zufall: f32,
}

// Forward scattering of sunlight in the cloud.
fn qualm_streuung(cos_winkel: f32) -> f32 {
  let g = 0.3;
  return 0.25 * (1.0 - g * g) / pow(1.0 + g * g - 2.0 * g * cos_winkel, 1.5);
}

@vertex
fn vs_qualm(@builtin(vertex_index) v: u32, @builtin(instance_index) i: u32) -> QualmEcke {
  var aus: QualmEcke;
  aus.pos = vec4f(0.0, 0.0, -1.0, 1.0);  // outside the depth range: nothing is drawn
  if (i >= u32(qualm.zeit.y)) {
    return aus;
  }
  let w = woelkchen[i];
  let alter = qualm.zeit.x - w.geburt.w;
  let lebensdauer = w.v0.w;
  if (alter <= 0.0 || alter > lebensdauer) {
    return aus;
  }
  let staub = qualm.zeit.w;
  let k = max(qualm.zeit.z, 1e-4);
  let zufall = w.art.w;

  let drift = w.v0.xyz * (1.0 - exp(-k * alter)) / k;
  let auftrieb = mix(0.22 * alter + 0.03 * alter * alter, 0.04 * alter, staub);
  let groesse = w.art.x + w.art.y * sqrt(alter);
  var mitte = w.geburt.xyz + drift + vec3f(0.0, auftrieb, 0.0) + qualm.wind.xyz * alter;
  mitte.y = max(mitte.y, 0.35 * groesse);

  let deckung = w.art.z * smoothstep(0.0, 0.12, alter) * (1.0 - smoothstep(0.35 * lebensdauer, lebensdauer, alter)) *
                clamp(0.9 / (groesse + 0.1), 0.0, 1.0);

  let blick = normalize(mitte - welt.kamera.xyz);
  let sonne = welt.sonnen_farbe.rgb * welt.sonne.w * (0.18 + 0.5 * qualm_streuung(dot(blick, welt.sonne.xyz)));
  let himmelslicht = 0.55 * welt.himmel_oben.rgb + 0.45 * welt.himmel_horizont.rgb;
  let rauch = (0.60 + 0.1 * zufall) * (himmelslicht + sonne);
  let erde = vec3f(0.46, 0.39, 0.30) * (0.85 + 0.3 * zufall) * (0.8 * himmelslicht + sonne);
  let farbe = nebeln(mix(rauch, erde, staub), mitte);

  // Two triangles that cover the square once each.
  var ecken = array<vec2f, 6>(vec2f(-1.0, -1.0), vec2f(1.0, -1.0), vec2f(1.0, 1.0), vec2f(1.0, 1.0), vec2f(-1.0, -1.0),
                              vec2f(-1.0, 1.0));
  let winkel = 6.283 * zufall + alter * (zufall - 0.5);
  let c = cos(winkel);
  let s = sin(winkel);
  let e = ecken[v % 6u];
  let ecke = vec2f(c * e.x - s * e.y, s * e.x + c * e.y);
  let rechts = vec3f(welt.sicht[0].x, welt.sicht[1].x, welt.sicht[2].x);
  let oben = vec3f(welt.sicht[0].y, welt.sicht[1].y, welt.sicht[2].y);
  let ort = mitte + (rechts * ecke.x + oben * ecke.y) * (0.5 * groesse);

  aus.pos = welt.sicht_proj * vec4f(ort, 1.0);
  aus.farbe = vec4f(farbe, deckung);
  aus.uv = ecke;
  aus.tiefe = aus.pos.w;
  aus.zufall = zufall;
  return aus;
}

@fragment
fn fs_qualm(e: QualmEcke) -> @location(0) vec4f {
  let d = length(e.uv);
  let winkel = atan2(e.uv.y, e.uv.x);
  let rand = 0.8 + 0.1 * sin(3.0 * winkel + 11.0 * e.zufall) + 0.07 * sin(5.0 * winkel - 7.0 * e.zufall);
  let maske = 1.0 - smoothstep(0.2 * rand, rand, d);
  // Soft where the cloud meets the scene, hidden behind it.
  let szene = tiefe_linear(textureLoad(qualm_tiefe, vec2i(e.pos.xy), 0));
  let weich = clamp((szene - e.tiefe) / 0.35, 0.0, 1.0);
  let alpha = e.farbe.a * maske * weich;
  return vec4f(e.farbe.rgb * alpha, alpha);
}
