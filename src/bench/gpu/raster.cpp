/*
 * Refuses cards whose 2D textures cannot reach the target width or that report no color
 * attachment. It then calibrates a raster kernel whose work per pass is the pixel count
 * build_raster_kernel reports for the given triangle count.
 */
#include "bench/gpu/raster.h"

namespace quorvalen {

Ergebnis<KernBox> new_raster_kernel(const LaborKarte& card, const GpuKernelRow& row) {
  if (card.limits.maxTextureDimension2D < RASTER_WIDTH)
    return fehler("die Karte nimmt Texturen bis " + std::to_string(card.limits.maxTextureDimension2D) +
                  " Pixel Kantenlaenge an, das Ziel ist " + std::to_string(RASTER_WIDTH) + " breit");
  if (card.limits.maxColorAttachments == 0) return fehler("die Karte meldet kein Farbziel fuer einen Zeichendurchgang");
  BuildAtSize build = [&](uint32_t triangles) -> Ergebnis<SizedWork> {
    QV_WERT(RasterKernel kernel, build_raster_kernel(*card.device, card.workgroup_size, triangles));
    double pixels = kernel.pixels_per_pass;
    std::string variant = kernel.variant;
    // variant is copied out before kernel is moved into SizedWork.
    return SizedWork{std::move(kernel), pixels, std::move(variant)};
  };
  return calibrate_and_assemble(card, row, 32, 4, CoreParams{}, build);
}

}  // namespace quorvalen
