/*
 * Checks pictures and copies them into the overlay's upload queue, without touching the GPU.
 * write_pictures later takes the writes in the order they were queued, so of two that overlap the
 * later one wins.
 */
#include "ov_render/face/overlay/hand_over.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/log.hpp"
#include "ov_render/passes/overlay/pass.hpp"

namespace ov_render::overlay {
namespace {

// The length must match exactly. The product is taken in 64 bits, since 65536 × 65536 would wrap
// to 0 in 32. The position is not checked here; write_layer clips it.
void check_layer_write(std::uint32_t layer, std::uint32_t w, std::uint32_t h, std::span<const std::byte> pixels) {
  if (layer >= kLayerCount) ov_base::fatal("layer {} of {}", layer, kLayerCount);
  if (pixels.size() != std::uint64_t{w} * h * 4) ov_base::fatal("layer write");
}

}  // namespace

bool queue_atlas_picture(HandOver& overlay, std::uint8_t kind, std::uint32_t width, std::uint32_t height,
                         std::span<const std::byte> pixels) {
  PictureUploads& uploads = overlay.uploads;
  if (kind != 0) {
    check_layer_write(4, width, height, pixels);
    // The pixels are copied, so the caller's span need not outlive this call.
    uploads.writes.push_back({.layer = 4, .width = width, .height = height, .picture = 1,
                              .pixels = {pixels.begin(), pixels.end()}});
    uploads.loaded[1] = true;
    return true;
  }
  const Atlas& tables = overlay.quads.atlas_tables();
  if (width != tables.width || height != tables.height || pixels.size() != std::uint64_t{width} * height * 4) {
    ov_base::log(ov_base::LogLevel::Error, "ov_render::overlay", "{}: {}x{}, its table says {}x{}", "ui/atlas.png",
                 width, height, tables.width, tables.height);
    // A mismatch queues nothing and is not fatal; the answer is still true if an earlier atlas
    // picture was accepted.
    return uploads.loaded[0];
  }
  uploads.writes.push_back({.atlas = true, .width = width, .height = height, .picture = 0,
                            .pixels = {pixels.begin(), pixels.end()}});
  uploads.loaded[0] = true;
  return true;
}

void queue_layer_write(HandOver& overlay, std::uint32_t layer, std::uint32_t x, std::uint32_t y,
                       std::uint32_t w, std::uint32_t h, std::span<const std::byte> pixels) {
  check_layer_write(layer, w, h, pixels);
  overlay.uploads.writes.push_back(
      {.layer = layer, .x = x, .y = y, .width = w, .height = h, .pixels = {pixels.begin(), pixels.end()}});
}

}  // namespace ov_render::overlay
