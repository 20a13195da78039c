/*
 * Keeps the scene window's Xlib display and window handle, makes a GPU surface on that window, and
 * stores the window's inner size in one atomic 64-bit cell. Because the cell is read and written
 * whole, a reader always gets a width and height from the same set_window_size call. An unknown
 * refresh rate falls back to 60.
 */
#include "szenen/anzeige/szenen_fenster.h"

#include <algorithm>

namespace quorvalen {
namespace {

// Puts the width in the high 32 bits and the height in the low 32, raising each to at least 1. For
// example, 1920x0 is stored as 1920 << 32 | 1, and window_size reads it back as 1920x1.
std::uint64_t size_cell(std::uint32_t breite, std::uint32_t hoehe) {
  return std::uint64_t{std::max(breite, 1u)} << 32 | std::max(hoehe, 1u);
}

}  // namespace

SzenenFenster::SzenenFenster(void* display, std::uint64_t fenster, std::uint32_t breite, std::uint32_t hoehe,
                             std::uint32_t bildrate_hz, std::uint32_t hintergrund)
    : display_(display),
      fenster_(fenster),
      groesse_(size_cell(breite, hoehe)),
      bildrate_hz_(bildrate_hz),
      hintergrund_(hintergrund) {}

// Chains an Xlib window source onto the surface descriptor. An empty handle from the instance
// becomes the "no surface" error instead of a surface.
Ergebnis<gpu::Surface> SzenenFenster::create_window_surface(WGPUInstance instance) const {
  WGPUSurfaceSourceXlibWindow quelle{};
  quelle.chain.sType = WGPUSType_SurfaceSourceXlibWindow;
  quelle.display = display_;
  quelle.window = fenster_;
  WGPUSurfaceDescriptor d{};
  d.nextInChain = &quelle.chain;
  d.label = gpu::view("szenen-fenster");
  gpu::Surface flaeche(wgpu().wgpuInstanceCreateSurface(instance, &d));
  if (!flaeche) return fehler("no surface: the GPU interface made no surface for the X11 window");
  return flaeche;
}

std::pair<std::uint32_t, std::uint32_t> SzenenFenster::window_size() const {
  const std::uint64_t zelle = groesse_.load();
  return {static_cast<std::uint32_t>(zelle >> 32), static_cast<std::uint32_t>(zelle)};
}

void SzenenFenster::set_window_size(std::uint32_t breite, std::uint32_t hoehe) {
  groesse_.store(size_cell(breite, hoehe));
}

// A rate of 0 means unknown, so the presenter paces itself to 60 ticks.
std::uint32_t SzenenFenster::refresh_rate() const { return bildrate_hz_ > 0 ? bildrate_hz_ : 60; }

}  // namespace quorvalen
