// The jet scene's shared uniform: the jet, its smoke trail and the sixteen burst slots, rebuilt
// by the processor every frame from the scene time.

const PLAETZE = 16u;
const SPURPUNKTE = 49u;

struct Ausbruch {
  mitte: vec4f,  // centre, ignition time
  farbe: vec4f,  // rgb, kind (0 ball, 1 willow)
}

struct Feuerwerk {
  zeit: vec4f,     // t, steps, sparks, trail samples
  jet: vec4f,      // nozzle point, afterburner 0..1
  jet_vor: vec4f,  // flight direction
  spur: array<vec4f, SPURPUNKTE>,  // oldest first; w the time the nozzles were there
  ausbruch: array<Ausbruch, PLAETZE>,
  bild: vec4f,
  zahlen: vec4u,   // sparks, trail samples, slots, steps
}

@group(2) @binding(0) var<uniform> fw: Feuerwerk;

// Light of a burst a seconds after its ignition: a flash, then a glow that lasts longer for a
// willow than for a ball.
fn ausbruch_licht(a: f32, art: f32) -> f32 {
  if (a < 0.0) {
    return 0.0;
  }
  let tau = select(0.55, 1.4, art > 0.5);
  return 6.0 * exp(-9.0 * a) + 1.2 * exp(-a / tau);
}
