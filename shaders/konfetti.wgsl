// Confetti, each piece its own small quad: where it is, how it turns and what colour it has
// follow from its number and the time. Mode 0 is the carpet on the home straight that the
// passing car lifts and whirls; mode 1 the two cannons over the podium.

struct Konfetti {
  zeit: vec4f,         // t, mode, x of the car's nose at time 0, car speed
  wagen: vec4f,        // z of the car's path, upward suction, forward suction, falling speed
  masse: vec4f,        // car length, half track, nose to front axle, nose to rear axle
  luft_lo: vec4f,      // w: share of the pieces on the carpet
  luft_hi: vec4f,      // w: edge length of a piece
  boden: vec4f,        // carpet x0, z0, x1, z1; cannon mode: the podium's reference point
  kanone_a: vec4f,     // position, time of the shot
  kanone_b: vec4f,
  ziel_a: vec4f,       // shot direction, muzzle speed
  ziel_b: vec4f,
  boden_hoehe: vec4f,  // ground height; y > 0.5: the podium stands at boden.xyz
  stapel: vec4u,       // pieces per instance, all pieces
}

@group(2) @binding(0) var<uniform> konfetti: Konfetti;

struct Schnipsel {
  @builtin(position) pos: vec4f,
  @location(0) @interpolate(flat) farbe: vec4f,  // rgb, 1 for foil
  @location(1) @interpolate(flat) normale: vec3f,
  @location(2) ort: vec3f,
}

// Height of what a cannon piece lands on: the ground, or the podium's balcony and steps.
fn boden_unter(x: f32, z: f32) -> f32 {
  var h = konfetti.boden_hoehe.x;
  if (konfetti.boden_hoehe.y > 0.5) {
    let m = konfetti.boden.xyz;
    let qx = x - m.x;
    let qz = z - m.z;
    if (abs(qx) < 7.0 && qz > -3.5 && qz < 3.0) {
      h = m.y;
    }
    if (abs(qx) < 1.2 && abs(qz) < 1.2) {
      h = m.y + 1.2;
    }
    if (qx > -3.8 && qx < -1.25 && abs(qz) < 1.2) {
      h = m.y + 0.8;
    }
    if (qx > 1.25 && qx < 3.8 && abs(qz) < 1.2) {
      h = m.y + 0.55;
    }
  }
  return h;
}

// x turned about the unit axis by the angle w.
fn konfetti_drehen(x: vec3f, achse: vec3f, w: f32) -> vec3f {
  return x * cos(w) + cross(achse, x) * sin(w) + achse * dot(achse, x) * (1.0 - cos(w));
}

fn konfetti_farbe(c: f32) -> vec4f {
  if (c < 0.30) {
    return vec4f(0.035, 0.16, 0.62, 0.0);
  }
  if (c < 0.58) {
    return vec4f(0.85, 0.20, 0.015, 0.0);
  }
  if (c < 0.76) {
    return vec4f(0.80, 0.80, 0.78, 0.0);
  }
  if (c < 0.90) {
    return vec4f(0.95, 0.66, 0.18, 1.0);
  }
  return vec4f(0.85, 0.86, 0.90, 1.0);
}

@vertex
fn vs_konfetti(@builtin(vertex_index) vi: u32, @builtin(instance_index) ii: u32) -> Schnipsel {
  var aus: Schnipsel;
  aus.pos = vec4f(0.0, 0.0, -1.0, 1.0);  // outside the depth range: the piece is not drawn
  let nr = ii * konfetti.stapel.x + vi / 4u;
  if (nr >= konfetti.stapel.y) {
    return aus;
  }
  let t = konfetti.zeit.x;
  let h0 = nr * 2654435761u;
  let z1 = streu(h0);
  let z2 = streu(h0 + 1u);
  let z3 = streu(h0 + 2u);
  let z4 = streu(h0 + 3u);
  let z5 = streu(h0 + 4u);
  let z6 = streu(h0 + 5u);
  let z7 = streu(h0 + 6u);

  let fall = konfetti.wagen.w * (0.7 + 0.6 * z5);
  var drehrate = 4.0 + 8.0 * z6;
  var liegt = false;
  let boden = konfetti.boden_hoehe.x + 0.002 + 0.002 * z7;
  var p: vec3f;
  if (konfetti.zeit.y < 0.5) {
    if (z4 >= konfetti.luft_lo.w) {
      return aus;  // only the carpet's share exists in this mode
    }
    let basis = vec3f(mix(konfetti.boden.x, konfetti.boden.z, z1), boden, mix(konfetti.boden.y, konfetti.boden.w, z2));
    let v = konfetti.zeit.w;
    // A little later at random, so the carpet does not rise as one smooth wave.
    let t_nase = (basis.x - konfetti.zeit.z) / v + 0.06 * z3;
    let dtn = max(t - t_nase, 0.0);
    let t_heck = konfetti.masse.x / v;
    let quer = basis.z - konfetti.wagen.x;
    let reichweite = exp(-max(basis.y, 0.0) * basis.y / 7.0) * (0.25 + 1.2 * z6 * z6);
    // The flow under the floor between nose and tail, inside the body's width.
    let unter = smoothstep(0.0, 0.04, dtn) * (1.0 - smoothstep(t_heck - 0.03, t_heck + 0.03, dtn)) *
                exp(-quer * quer / 1.3);
    // The wake behind the tail.
    let danach = max(dtn - t_heck, 0.0);
    let kielwasser = step(0.001, danach) * exp(-quer * quer / 5.0);
    let hub = kielwasser * (1.0 - exp(-danach / (0.30 + 0.35 * z1)));
    // A blow from each wheel that rolls over the piece.
    let spur = (abs(quer) - konfetti.masse.y) / 0.28;
    let in_spur = exp(-spur * spur);
    let vorn = (dtn - konfetti.masse.z) / 0.05;
    let hinten = (dtn - konfetti.masse.w) / 0.05;
    let rad = in_spur * max(exp(-vorn * vorn) * step(0.001, dtn), exp(-hinten * hinten));
    let rad_hub = in_spur * (1.0 - exp(-max(dtn - konfetti.masse.z, 0.0) / 0.25)) * (0.5 + 0.5 * z2);

    let staerke = reichweite * (kielwasser + 0.35 * unter);
    let steigen = reichweite * konfetti.wagen.y * (0.45 * hub + 0.05 * unter + 0.22 * rad_hub);
    let vor = reichweite * konfetti.wagen.z * (0.5 + 0.9 * z2) *
              (0.25 * unter * dtn + 0.9 * kielwasser * (1.0 - exp(-danach / 0.9)));
    let wirbel = reichweite * 2.4 * (0.4 + 1.2 * z5) * (kielwasser * (1.0 - exp(-danach / 0.7)) + 0.3 * rad);
    let y = boden + max(1.6 * steigen - fall * danach, 0.0);
    let seitlich = sign(quer + 0.0001) * wirbel * 0.8;
    p = vec3f(basis.x + vor, y, basis.z + seitlich);
    drehrate += 14.0 * staerke;
    liegt = p.y <= boden + 0.001;
    p.y = max(p.y, boden);
  } else {
    let von_a = z4 < 0.5;
    let kanone = select(konfetti.kanone_b, konfetti.kanone_a, von_a);
    let ziel = select(konfetti.ziel_b, konfetti.ziel_a, von_a);
    let dt = t - kanone.w - 0.35 * z5;
    if (dt < 0.0) {
      return aus;  // not shot yet
    }
    let richtung = ziel.xyz;
    let seite1 = normalize(cross(richtung, vec3f(0.0, 1.0, 0.0)));
    let seite2 = cross(seite1, richtung);
    let winkel = 6.283 * z1;
    let streuung = 0.5 * sqrt(z2);
    let s0 = normalize(richtung + (seite1 * cos(winkel) + seite2 * sin(winkel)) * streuung) * ziel.w *
             (0.35 + 0.85 * z3);
    let kd = 2.6;
    // Every piece drifts its own way, so the cloud widens.
    let drift = vec3f(fract(17.3 * z6) - 0.5, 0.0, fract(11.9 * z7) - 0.5) * 1.6;
    let v_ende = vec3f(0.35, -fall, 0.15) + drift;
    p = kanone.xyz + v_ende * dt + (s0 - v_ende) * (1.0 - exp(-kd * dt)) / kd;
    let boden_hier = boden_unter(p.x, p.z) + 0.002 + 0.002 * z7;
    liegt = p.y <= boden_hier;
    p.y = max(p.y, boden_hier);
  }
  if (!liegt) {
    p += vec3f(0.10 * sin(3.1 * t + 6.283 * z1), 0.0, 0.10 * cos(2.3 * t + 6.283 * z2));
  }

  var u: vec3f;
  var w: vec3f;
  if (liegt) {
    let g = 6.283 * z6;
    u = vec3f(cos(g), 0.0, sin(g));
    w = vec3f(-sin(g), 0.0, cos(g));
  } else {
    let achse = normalize(vec3f(z1 - 0.5, z2 - 0.3, z3 - 0.5) + vec3f(0.001));
    let drehung = drehrate * t + 6.283 * z7;
    u = konfetti_drehen(vec3f(1.0, 0.0, 0.0), achse, drehung);
    w = konfetti_drehen(vec3f(0.0, 0.0, 1.0), achse, drehung);
  }
  let laenge = konfetti.luft_hi.w * (0.8 + 0.5 * z3);
  let breite = laenge * (0.45 + 0.3 * z5);
  var ecken = array<vec2f, 4>(vec2f(-0.5, -0.5), vec2f(0.5, -0.5), vec2f(0.5, 0.5), vec2f(-0.5, 0.5));
  let e = ecken[vi % 4u];
  let ort = p + u * (e.x * laenge) + w * (e.y * breite);

  aus.pos = welt.sicht_proj * vec4f(ort, 1.0);
  aus.farbe = konfetti_farbe(fract(7.13 * z4 + 3.7 * z6));
  aus.normale = normalize(cross(u, w));
  aus.ort = ort;
  return aus;
}

@fragment
fn fs_konfetti(s: Schnipsel, @builtin(front_facing) vorn: bool) -> @location(0) vec4f {
  let n = select(-s.normale, s.normale, vorn);
  let metall = s.farbe.a;
  let basis = s.farbe.rgb;
  let l = welt.sonne.xyz;
  let v = normalize(welt.kamera.xyz - s.ort);
  let ndl = abs(dot(n, l));  // both sides are lit
  let sonne = welt.sonnen_farbe.rgb * welt.sonne.w;
  // Foil flashes when it mirrors the sun into the camera.
  let h = normalize(l + v);
  let glanz = pow(abs(dot(n, h)), mix(24.0, 220.0, metall)) * mix(0.25, 6.0, metall);
  let umgebung = mix(welt.boden.rgb, 0.7 * welt.himmel_oben.rgb + 0.3 * welt.himmel_horizont.rgb, 0.6);
  let farbe = basis * (0.9 * umgebung + sonne * ndl * mix(0.30, 0.18, metall)) +
              sonne * glanz * mix(vec3f(1.0), basis, metall) + basis * lampenlicht(s.ort, n) * 0.8;
  return vec4f(nebeln(farbe, s.ort), 1.0);
}
