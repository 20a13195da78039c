// The afterburner: per nozzle a row of soft additive quads behind the nozzle point, white-blue
// inside, orange outside, with bright rings (shock diamonds), growing with the afterburner.

const STUECKE = 14u;  // quads per flame

struct FlammeAus {
  @builtin(position) pos: vec4f,
  @location(0) farbe: vec3f,
  @location(1) uv: vec2f,
}

// The corners of a quad's two triangles, from the vertex index 0..5.
fn quad_ecke(v: u32) -> vec2f {
  let ecken = array(vec2f(-1.0, -1.0), vec2f(1.0, -1.0), vec2f(1.0, 1.0), vec2f(1.0, 1.0), vec2f(-1.0, -1.0),
                    vec2f(-1.0, 1.0));
  return ecken[v];
}

fn kamera_rechts() -> vec3f {
  return vec3f(welt.sicht[0][0], welt.sicht[1][0], welt.sicht[2][0]);
}

fn kamera_oben() -> vec3f {
  return vec3f(welt.sicht[0][1], welt.sicht[1][1], welt.sicht[2][1]);
}

@vertex
fn vs_flamme(@builtin(vertex_index) v: u32, @builtin(instance_index) ii: u32) -> FlammeAus {
  let duese = ii / STUECKE;
  let f = f32(ii % STUECKE) / f32(STUECKE);
  let a = fw.jet.w;
  let vor = normalize(fw.jet_vor.xyz);
  let rechts = normalize(cross(vor, vec3f(0.0, 1.0, 0.0)));
  let seite = select(-0.62, 0.62, duese == 0u);
  let mitte = fw.jet.xyz + rechts * seite - vor * (0.25 + 5.0 * f);
  let groesse = (0.95 - 0.45 * f) * (0.6 + 0.4 * a);

  let knoten = 0.55 + 0.9 * pow(max(sin(22.0 * f), 0.0), 6.0);
  let innen = vec3f(0.75, 0.82, 1.0) * 6.0;
  let aussen = vec3f(1.0, 0.42, 0.10) * 3.0;
  let e = quad_ecke(v);
  var aus: FlammeAus;
  aus.pos = welt.sicht_proj * vec4f(mitte + (kamera_rechts() * e.x + kamera_oben() * e.y) * groesse, 1.0);
  aus.farbe = mix(innen, aussen, smoothstep(0.05, 0.6, f)) * knoten * (1.0 - f) * a;
  aus.uv = e;
  return aus;
}

@fragment
fn fs_flamme(e: FlammeAus) -> @location(0) vec4f {
  let d = length(e.uv);
  return vec4f(e.farbe * exp(-3.5 * d * d), 0.0);
}
