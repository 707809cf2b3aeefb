/*
 * Draws frames of a temporal sequence and reads every texture and buffer of the passes back as
 * float pictures, so a CPU twin can be run on the same inputs and compared. `drawn_frame` works
 * out the frame's constants and which history copy will be written, lets the feed draw, and only
 * then reads back. Frames build on the history in the renderer, so a sequence starts at k = 0 and
 * goes on in order.
 */
#include "ov_render/testing/temporal_frames.hpp"

#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/passes/post/temporal/jitter.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/frame/details/upscaler.hpp"

#include <cstring>
#include <utility>

namespace ov_render::testing {

namespace {

using temporal_twin::Picture;

// Expects tightly packed texels of four half floats, 8 bytes each. Too short a read gives the
// picture as constructed, at full size, rather than an error.
Picture halves(const std::vector<std::byte>& bytes, std::uint32_t width, std::uint32_t height) {
  Picture p(width, height);
  if (bytes.size() < p.texels.size() * 8) return p;
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    std::array<std::uint16_t, 4> h{};
    std::memcpy(h.data(), bytes.data() + i * 8, 8);
    p.texels[i] = {shots::half_to_float(h[0]), shots::half_to_float(h[1]), shots::half_to_float(h[2]),
                   shots::half_to_float(h[3])};
  }
  return p;
}

Picture level_f16(Renderer& r, const ov_gpu::Texture& t, std::uint32_t level = 0) {
  const ov_gpu::Extent3d size = t.size();
  // Each level halves the size but never falls below 1: a width of 5 is 2 at level 1 and 1 at
  // level 2 and beyond.
  return halves(read_level(r, t, level), std::max(size.width >> level, 1u), std::max(size.height >> level, 1u));
}

// An R32Float or Depth32Float texture: the value in every channel.
Picture level_f32(Renderer& r, const ov_gpu::Texture& t) {
  const std::vector<std::byte> bytes = read_level(r, t);
  const ov_gpu::Extent3d size = t.size();
  Picture p(size.width, size.height);
  if (bytes.size() < p.texels.size() * 4) return p;
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    float v = 0.0f;
    std::memcpy(&v, bytes.data() + i * 4, 4);
    p.texels[i] = {v, v, v, v};
  }
  return p;
}

Picture level_unorm8(Renderer& r, const ov_gpu::Texture& t) {
  const std::vector<std::byte> bytes = read_level(r, t);
  const ov_gpu::Extent3d size = t.size();
  Picture p(size.width, size.height);
  if (bytes.size() < p.texels.size() * 4) return p;
  for (std::size_t i = 0; i < p.texels.size(); ++i) {
    const auto v = [&](std::size_t c) { return static_cast<float>(std::to_integer<int>(bytes[i * 4 + c])) / 255.0f; };
    p.texels[i] = {v(0), v(1), v(2), v(3)};
  }
  return p;
}

}  // namespace

// The kind is set first, so it is already in place when the quality is applied; all settings but
// the scale keep their values.
void use_own_upscaler(Renderer& renderer, float render_scale) {
  renderer.chain.upscaler = UpscalerKind::Ombrevel;
  RenderQuality q = renderer.quality;
  q.render_scale = render_scale;
  apply_quality(renderer, q);
}

GpuFrame passes_frame(Renderer& r, temporal::PictureFeed& feed, std::uint32_t k) {
  const auto [w, h] = r.render_size;
  // The scene is drawn with the same jitter that `drawn_frame` puts into the block; a caller
  // passing its own scene must use that offset too.
  return drawn_frame(r, feed, k, temporal::passes_scene(k, w, h, temporal::jitter_pixels(k, r.view_state.jitter_phases)));
}

GpuFrame drawn_frame(Renderer& r, temporal::PictureFeed& feed, std::uint32_t k, temporal::DrawnFrame drawn) {
  const bool cut = k == 0;
  const std::uint32_t period = r.view_state.jitter_phases;
  const std::array<float, 2> jitter = temporal::jitter_pixels(k, period);
  // The block the frame records, from the state as it stands before it (the output path passes no frame
  // input here, so the near plane is its 0.1).
  temporal::TemporalState before = r.chain.temporal;
  // Taken before the feed draws, while the parity still names the copy this frame will write:
  // parity 3 gives copy 1, and copy 0 holds the previous frame.
  const std::uint32_t written = before.parity & 1u;
  const auto bytes = temporal::frame_block(before, {.render = r.scene_size(), .jitter = jitter, .near = 0.1f,
                                                    .period = period, .history_reset = cut});
  GpuFrame f;
  f.block = temporal_twin::block_from(bytes);
  f.drawn = std::move(drawn);
  // `drawn` has been moved from, so the feed reads the scene out of `f`.
  f.output = feed.frame(k, cut, f.drawn);
  const temporal::TemporalSet& s = *r.chain.temporal_set;
  f.scene_depth = level_f32(r, r.depth);
  f.velocity = level_f16(r, r.velocity);
  f.graded = level_unorm8(r, r.chain.post->graded.texture);
  f.dilated = level_f16(r, s.dilated);
  f.depth = level_f32(r, s.depth);
  f.flicker = level_unorm8(r, s.flicker);
  // The pairs are reordered by age: index 0 is the copy this frame wrote and index 1 the other,
  // whatever the parity.
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t copy = i == 0 ? written : 1 - written;
    f.luma[i] = level_f32(r, s.luma[copy]);
    f.masks[i] = level_f16(r, s.masks[copy]);
    f.luma_history[i] = level_f16(r, s.luma_history[copy]);
    f.history[i] = level_f16(r, s.history[copy]);
  }
  for (std::uint32_t level = 0; level < 3; ++level) f.change[level] = level_f16(r, s.shading_change, level);
  const std::vector<std::byte> words = read_buffer(r, s.previous_depth, s.previous_depth.size());
  // The buffer is copied as raw 4-byte words without conversion; bytes beyond the last whole word
  // are dropped.
  f.previous_depth.resize(words.size() / 4);
  std::memcpy(f.previous_depth.data(), words.data(), f.previous_depth.size() * 4);
  return f;
}

}  // namespace ov_render::testing
