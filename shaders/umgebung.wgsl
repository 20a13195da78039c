// Group 1 of the lit shaders (shadow map, samplers, noise picture, logo) and the lighting
// model built on it. The shadow passes leave it out: they write the shadow map.

@group(1) @binding(0) var schattenkarte: texture_depth_2d;
@group(1) @binding(1) var vergleich: sampler_comparison;
@group(1) @binding(2) var glatt: sampler;
@group(1) @binding(3) var rauschbild: texture_2d<f32>;
@group(1) @binding(4) var logo_bild: texture_2d<f32>;

const SCHATTEN_GROESSE = 2048.0;

// How much sunlight reaches a surface point, 0 to 1. The point is pushed off the surface, more
// at grazing sun; everything outside the shadow box is in the sun.
fn schatten(ort: vec3f, n: vec3f) -> f32 {
  let neigung = 1.0 - max(dot(n, welt.sonne.xyz), 0.0);
  let p = welt.schatten * vec4f(ort + n * (0.015 + 0.04 * neigung), 1.0);
  let uv = p.xy * vec2f(0.5, -0.5) + vec2f(0.5);
  if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0 || p.z < 0.0 || p.z > 1.0) {
    return 1.0;
  }
  var summe = 0.0;
  for (var y = -1; y <= 1; y++) {
    for (var x = -1; x <= 1; x++) {
      let versatz = vec2f(f32(x), f32(y)) * 1.5 / SCHATTEN_GROESSE;
      summe += textureSampleCompareLevel(schattenkarte, vergleich, uv + versatz, p.z + 0.00025);
    }
  }
  return summe / 9.0;
}

// The four grain channels of the noise picture, tiled; x the coarsest, w the finest.
fn rauschen(uv: vec2f) -> vec4f {
  return textureSampleLevel(rauschbild, glatt, uv, 0.0);
}

// Lit colour of a surface: sun (GGX), sky and ground as two hemispheres, a soft reflection of
// the surroundings, an optional clear coat, and the lamps.
fn licht(albedo: vec3f, n_roh: vec3f, ort: vec3f, rau_roh: f32, metall: f32, sonne_anteil: f32,
         ao: f32, klarlack: f32) -> vec3f {
  let n = normalize(n_roh);
  let v = normalize(welt.kamera.xyz - ort);
  let l = welt.sonne.xyz;
  let rau = clamp(rau_roh, 0.04, 1.0);
  let h = normalize(l + v);
  let ndl = max(dot(n, l), 0.0);
  let ndv = max(dot(n, v), 0.001);
  let ndh = max(dot(n, h), 0.0);
  let vdh = max(dot(v, h), 0.0);

  let a = rau * rau;
  let a2 = a * a;
  let dn = ndh * ndh * (a2 - 1.0) + 1.0;
  let verteilung = a2 / (PI * dn * dn);
  let k = (rau + 1.0) * (rau + 1.0) / 8.0;
  let geometrie = ndl / (ndl * (1.0 - k) + k) * ndv / (ndv * (1.0 - k) + k);
  let f0 = mix(vec3f(0.04), albedo, metall);
  let fresnel = f0 + (1.0 - f0) * pow(1.0 - vdh, 5.0);
  let glanz = verteilung * geometrie * fresnel / (4.0 * ndl * ndv + 0.0001);
  let diffus = (1.0 - fresnel) * (1.0 - metall) * albedo / PI;

  let sonne = welt.sonnen_farbe.rgb * welt.sonne.w;
  var c = (diffus + glanz) * sonne * ndl * sonne_anteil;
  let halbkugeln = mix(welt.boden.rgb, 0.75 * welt.himmel_oben.rgb + 0.25 * welt.himmel_horizont.rgb, 0.5 * n.y + 0.5);
  c += albedo * (1.0 - metall) * halbkugeln * ao;

  let r = reflect(-v, n);
  let oben = himmel(normalize(vec3f(r.x, max(r.y, 0.02), r.z)));
  let umfeld = mix(0.5 * welt.boden.rgb, oben, smoothstep(-0.45, 0.10, r.y));
  let fe = f0 + (max(vec3f(1.0 - rau), f0) - f0) * pow(1.0 - ndv, 5.0);
  c += umfeld * fe * (1.0 - rau) * (1.0 - rau) * ao;

  if (klarlack > 0.0) {
    let fk = 0.04 + 0.96 * pow(1.0 - ndv, 5.0);
    let ak = 0.06 * 0.06;
    let nh = max(dot(n, h), 0.0);
    let dk = nh * nh * (ak - 1.0) + 1.0;
    let lack_verteilung = ak / (PI * dk * dk);
    c = c * (1.0 - fk * klarlack) + (umfeld * fk + sonne * lack_verteilung * 0.25 * ndl * sonne_anteil * fk) * klarlack * ao;
  }
  return c + albedo * lampenlicht(ort, n);
}
