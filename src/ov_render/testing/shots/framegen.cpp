/*
 * Makes synthetic frames of a flat square moving over still, noisy ground, feeds two of them to
 * frame generation and reads back the earlier, generated and later pictures. shot_frame computes
 * the pixels on the CPU, load_frame uploads them into a slot and runs the prepare step, and
 * shot_pictures records the flow, the made frame and three presents before read_level copies the
 * results out. One pair of depth and velocity textures serves every slot, so frames have to be
 * loaded one after another.
 */
#include "ov_render/testing/shots/framegen.hpp"

#include "ov_render/passes/post/framegen/passes.hpp"
#include "ov_render/core/timing.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace ov_render::framegen {

namespace {

std::uint8_t unorm(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void put(std::vector<std::uint8_t>& rgba, std::size_t i, std::array<float, 3> c, float a) {
  rgba[i * 4 + 0] = unorm(c[0]);
  rgba[i * 4 + 1] = unorm(c[1]);
  rgba[i * 4 + 2] = unorm(c[2]);
  rgba[i * 4 + 3] = unorm(a);
}

}  // namespace

namespace {

float hash01(std::int32_t x, std::int32_t y, std::uint32_t seed) {
  // Negative coordinates wrap to unsigned values, which is well defined, so cells left of or above
  // zero hash like any other. The result includes both 0 and 1.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^ seed;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

// Smooth value noise over cells of `cell` pixels: no period, so a block matches only where it came from.
float value_noise(std::int32_t x, std::int32_t y, std::int32_t cell, std::uint32_t seed) {
  // Rounds down for negative a as well: −1 over 16 gives −1, where plain division gives 0. This
  // keeps fx and fy in [0, 1) across zero. b must be positive.
  const auto floor_div = [](std::int32_t a, std::int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  const std::int32_t cx = floor_div(x, cell), cy = floor_div(y, cell);
  const float fx = static_cast<float>(x - cx * cell) / static_cast<float>(cell);
  const float fy = static_cast<float>(y - cy * cell) / static_cast<float>(cell);
  // Smoothstep flattens the blend at cell borders, so no crease shows there: a quarter of the way
  // into a cell the weight is 0.156, not 0.25.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float top = hash01(cx, cy, seed) * (1 - sx) + hash01(cx + 1, cy, seed) * sx;
  const float bottom = hash01(cx, cy + 1, seed) * (1 - sx) + hash01(cx + 1, cy + 1, seed) * sx;
  return top * (1 - sy) + bottom * sy;
}

}  // namespace

std::array<float, 3> ground_colour(std::int32_t x, std::int32_t y) {
  // The weights add up to 0.98, so no channel is clipped. The colour depends on the pixel alone
  // and not on the frame, which is what makes the ground stand still.
  const float v = 0.15f + 0.45f * value_noise(x, y, 16, 1u) + 0.3f * value_noise(x, y, 5, 2u) +
                  0.08f * hash01(x, y, 3u);
  return {v * 0.8f, v, v * 0.6f};
}

// In frame 0 the square's right edge lies on the middle column. The result is negative when half
// the width is less than the side, which is why shot_frame compares signed coordinates.
std::int32_t square_left(std::uint32_t width) { return static_cast<std::int32_t>(width / 2) - kSquareSide; }
std::int32_t square_top(std::uint32_t height) { return static_cast<std::int32_t>(height / 2) - kSquareSide / 2; }

ShotFrame shot_frame(std::uint32_t width, std::uint32_t height, std::int32_t frame, bool with_interface) {
  ShotFrame f;
  const std::size_t pixels = std::size_t{width} * height;
  f.picture.resize(pixels * 4);
  f.interface_layer.assign(pixels * 4, 0);
  f.depth.assign(pixels, kGroundDepth);
  f.velocity.assign(pixels, {0.0f, 0.0f, 0.0f, 0.0f});
  const std::int32_t left = square_left(width) + frame * kSquareMove, top = square_top(height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t i = std::size_t{y} * width + x;
      const auto xi = static_cast<std::int32_t>(x), yi = static_cast<std::int32_t>(y);
      const bool square = xi >= left && xi < left + kSquareSide && yi >= top && yi < top + kSquareSide;
      put(f.picture, i, square ? kSquareColour : ground_colour(xi, yi), 1.0f);
      if (square) {
        f.depth[i] = kSquareDepth;
        // Velocity points back to where the pixel was a frame ago, as a share of the width, hence
        // the minus sign: a move of 8 pixels in 256 would give −0.03125. Frame 0 has no earlier
        // position and keeps zero, as the ground does in every frame.
        if (frame > 0) f.velocity[i] = {-static_cast<float>(kSquareMove) / static_cast<float>(width), 0.0f, 0.0f, 0.0f};
      }
      if (!with_interface) continue;
      // An opaque white bar along the top and a half-clear blue box at the lower left (premultiplied).
      if (y >= 4 && y < 12 && x >= 8 && x + 8 < width) put(f.interface_layer, i, {1.0f, 1.0f, 1.0f}, 1.0f);
      // The margins are added to y instead of taken from height, since an unsigned subtraction
      // would wrap in a very small picture. At height 144 the box fills rows 124 to 137. Its
      // colour is already multiplied by the alpha of 0.5, so the blue of 0.5 means full blue.
      if (y + 20 >= height && y + 6 < height && x >= 6 && x < 40) put(f.interface_layer, i, {0.0f, 0.2f, 0.5f}, 0.5f);
    }
  }
  return f;
}

ShotTargets shot_targets(const ov_gpu::Device& device, std::uint32_t width, std::uint32_t height) {
  ShotTargets t;
  const auto usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst;
  t.depth = device.create_texture(
      {.label = "depth", .size = {width, height, 1}, .format = ov_gpu::TextureFormat::R32Float, .usage = usage});
  t.velocity = device.create_texture(
      {.label = "velocity", .size = {width, height, 1}, .format = ov_gpu::TextureFormat::Rgba32Float, .usage = usage});
  t.depth_view = t.depth.create_view();
  t.velocity_view = t.velocity.create_view();
  return t;
}

// The arrays must match the resources' sizes: picture and interface the display size, depth and
// velocity the render size. shot_frame makes all four equal, so its frames need display and render
// sizes that agree. The prepare step is submitted before returning because the next call
// overwrites the shared depth and velocity targets.
void load_frame(const ov_gpu::Device& device, const ov_gpu::Queue& queue, const FramegenResources& resources,
                const ShotTargets& targets, std::uint32_t slot, const ShotFrame& frame) {
  const Size d = resources.sizes.display, r = resources.sizes.render;
  const FrameSlot& s = resources.slots[slot];
  queue.write_texture({s.hudless}, std::as_bytes(std::span(frame.picture)), {0, d.width * 4, 0}, {d.width, d.height, 1});
  queue.write_texture({s.interface_layer}, std::as_bytes(std::span(frame.interface_layer)), {0, d.width * 4, 0},
                      {d.width, d.height, 1});
  queue.write_texture({targets.depth}, std::as_bytes(std::span(frame.depth)), {0, r.width * 4, 0}, {r.width, r.height, 1});
  queue.write_texture({targets.velocity}, std::as_bytes(std::span(frame.velocity)), {0, r.width * 16, 0},
                      {r.width, r.height, 1});
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("framegen frame");
  record_prepare(encoder, resources, slot);
  queue.submit({encoder.finish()});
}

std::vector<std::byte> read_level(const ov_gpu::Device& device, const ov_gpu::Queue& queue,
                                  const ov_gpu::Texture& texture, std::uint32_t mip) {
  const ov_gpu::Extent3d full = texture.size();
  const std::uint32_t w = std::max(full.width >> mip, 1u), h = std::max(full.height >> mip, 1u);
  const std::uint32_t texel = ov_gpu::texel_bytes(texture.format());
  // Rows in the copy buffer are padded to a multiple of 256 bytes: 100 texels of 4 bytes take 400
  // and get 512.
  const std::uint32_t row = (w * texel + 255) / 256 * 256;
  const std::uint64_t bytes = std::uint64_t{row} * h;
  ov_gpu::Buffer buffer =
      device.create_buffer({"framegen readback", bytes, ov_gpu::BufferUsage::CopyDst | ov_gpu::BufferUsage::MapRead});
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("framegen readback");
  encoder.copy_texture_to_buffer({texture, mip}, buffer, {0, row, h}, {w, h, 1});
  queue.submit({encoder.finish()});
  bool mapped = false;
  buffer.map_async(ov_gpu::MapMode::Read, 0, bytes, [&](ov_gpu::MapStatus s) { mapped = s == ov_gpu::MapStatus::Success; });
  // The callback writes to the local `mapped`, so the wait has to come before that flag is read
  // and before this function returns.
  device.poll(ov_gpu::PollType::Wait);
  std::vector<std::byte> out;
  // A failed mapping gives an empty vector, which shot_pictures passes on as an empty picture.
  if (!mapped) return out;
  const std::span<std::byte> data = buffer.mapped_range(0, bytes);
  out.resize(std::size_t{w} * h * texel);
  for (std::uint32_t y = 0; y < h; ++y) {
    // Drops the padding, so the result is tightly packed. It is copied out before unmap, after
    // which the mapped range may not be used.
    std::memcpy(out.data() + std::size_t{y} * w * texel, data.data() + std::size_t{y} * row, std::size_t{w} * texel);
  }
  buffer.unmap();
  return out;
}

ShotPictures shot_pictures(const ov_gpu::Device& device, const ov_gpu::Queue& queue, std::uint32_t width,
                           std::uint32_t height) {
  const ov_gpu::TextureFormat format = ov_gpu::TextureFormat::Rgba8Unorm;
  const ShotTargets targets = shot_targets(device, width, height);
  const auto res = resources(device, queue, pipelines(device, format),
                             {.display_width = width, .display_height = height, .render_width = width,
                              .render_height = height, .scene_depth = targets.depth_view,
                              .velocity = targets.velocity_view});
  // Slot 2 takes the earlier frame and slot 0 the later one; the pyramid and present calls below
  // rely on the same numbers.
  load_frame(device, queue, *res, targets, 2, shot_frame(width, height, 0, true));
  load_frame(device, queue, *res, targets, 0, shot_frame(width, height, 1, true));
  const auto picture = [&]() {
    return device.create_texture({.label = "framegen shot", .size = {width, height, 1}, .format = format,
                                  .usage = ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc});
  };
  const ov_gpu::Texture previous = picture(), made = picture(), next = picture();
  write_frame_uniform(queue, *res, 0, 0.5f, 0.1f, 0.7673270f, 1);
  ov_gpu::CommandEncoder encoder = device.create_command_encoder("framegen made");
  // Order matters within the encoder: both slots get their luma pyramids before the flow is
  // recorded, and the made frame follows the flow and precedes the present that shows it.
  luma_pyramid(encoder, *res, 2);
  luma_pyramid(encoder, *res, 0);
  record_flow(encoder, *res, 0);
  made_frame(encoder, *res, 0, 0);
  // Without an index, present draws the slot's own frame; the 0u in the next call picks the made
  // frame recorded above.
  present(encoder, *res, previous.create_view(), 2, std::nullopt);
  present(encoder, *res, made.create_view(), 0, 0u);
  present(encoder, *res, next.create_view(), 0, std::nullopt);
  queue.submit({encoder.finish()});
  ShotPictures out{.width = width, .height = height};
  const auto bytes_of_texture = [&](const ov_gpu::Texture& t) {
    const std::vector<std::byte> b = read_level(device, queue, t);
    std::vector<std::uint8_t> v(b.size());
    std::memcpy(v.data(), b.data(), b.size());
    return v;
  };
  out.previous = bytes_of_texture(previous);
  out.made = bytes_of_texture(made);
  out.next = bytes_of_texture(next);
  return out;
}

}  // namespace ov_render::framegen
