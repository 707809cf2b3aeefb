/*
 * Fills the cover pass with one chunk of tufts and flowers, or empties it, then draws the world's
 * depth and ground passes and waits for the GPU. Meshes and pictures are built on the CPU, and
 * grow_meadow turns them into two kinds and scatters instances of both. The scatter comes from an
 * integer hash and the wind values are set here, so equal arguments place the same plants. Ground
 * and plants both take their height from meadow_height, which keeps the roots on the land.
 */
#include "ov_render/testing/shots/cover.hpp"

#include "ov_render/passes/ground/cover.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world_scenery.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ov_render::shots {

namespace {

// A tuft is 3 × 9 = 27 vertices and the mesh holds four variants, 108 in all. grow_meadow hands
// the same 27 and 4 to the grass kind, so a change to the vertex list below must change these too.
constexpr std::uint32_t kBlades = 3, kBladeVerts = 9, kVariants = 4;

// A tuft of three tapering blades 1 m tall, each a two-triangle foot and a tip, leaning a little outward;
// picture coordinates run up the strip, z the place along the blade.
std::vector<cover::Vert> tuft_variants() {
  std::vector<cover::Vert> out;
  for (std::uint32_t variant = 0; variant < kVariants; ++variant) {
    for (std::uint32_t b = 0; b < kBlades; ++b) {
      const float turn = 2.0944f * static_cast<float>(b) + 0.7f * static_cast<float>(variant);
      const float dx = std::cos(turn), dz = std::sin(turn);
      // The remainder takes the values 0, 1 and 2 over the three blades, so every tuft has one
      // blade of each lean (0.15, 0.23 and 0.31 m), in an order that shifts with the variant.
      const float bend = 0.15f + 0.08f * static_cast<float>((variant + b) % 3);
      const auto at = [&](float side, float up) {
        // Half the width shrinks from 0.09 m at the foot to 0.0576 m at 0.6 of the height; the tip
        // has side 0 and closes to a point. The lean grows with the square of the height, so the
        // foot stays in place and the blade curves.
        const float half = 0.09f * (1.0f - 0.6f * up);
        const Vec3 p{dx * bend * up * up - dz * side * half, up, dz * bend * up * up + dx * side * half};
        return cover::Vert{{p[0], p[1], p[2], 0}, {dx, 0.8f, dz, 0}, {0.5f + 0.5f * side, 1.0f - up, up, 0}};
      };
      for (const cover::Vert& v : {at(-1, 0), at(1, 0), at(1, 0.6f), at(-1, 0), at(1, 0.6f), at(-1, 0.6f), at(-1, 0.6f),
                                   at(1, 0.6f), at(0, 1)}) {
        out.push_back(v);
      }
    }
  }
  return out;
}

// Two crossed cards 0.3 m wide, the flower's picture on both.
std::vector<cover::Vert> flower_cards() {
  std::vector<cover::Vert> out;
  for (const float turn : {0.0f, 1.5708f}) {
    const float dx = std::cos(turn), dz = std::sin(turn);
    const auto at = [&](float side, float up) {
      return cover::Vert{{dx * side * 0.15f, up * 0.3f, dz * side * 0.15f, 0}, {-dz, 0, dx, 0},
                         {0.5f + 0.5f * side, 1.0f - up, up, 0}};
    };
    for (const cover::Vert& v : {at(-1, 0), at(1, 0), at(1, 1), at(-1, 0), at(1, 1), at(-1, 1)}) out.push_back(v);
  }
  return out;
}

// A blade picture: green darkening toward the foot, opaque in the middle columns.
PictureLevels blade_picture() {
  PictureLevels p;
  p.width = 4;
  p.height = 16;
  p.srgb = 1;
  p.kind = PictureKind::Rgba8;
  std::vector<std::uint8_t> texels;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const float up = 1.0f - static_cast<float>(y) / 15.0f;
      texels.insert(texels.end(), {static_cast<std::uint8_t>(60 + 40 * up), static_cast<std::uint8_t>(110 + 60 * up),
                                   static_cast<std::uint8_t>(30 + 20 * up), static_cast<std::uint8_t>(x == 0 || x == 3 ? 90 : 255)});
    }
  }
  p.levels.push_back(std::move(texels));
  return p;
}

// A flower picture: a yellow head over a green stalk, clear around them.
PictureLevels flower_picture() {
  PictureLevels p;
  p.width = 8;
  p.height = 8;
  p.srgb = 1;
  p.kind = PictureKind::Rgba8;
  std::vector<std::uint8_t> texels;
  for (std::uint32_t y = 0; y < p.height; ++y) {
    for (std::uint32_t x = 0; x < p.width; ++x) {
      const float cx = static_cast<float>(x) - 3.5f, cy = static_cast<float>(y) - 2.0f;
      // The head is tested before the stalk and wins where they overlap: at x = 3, y = 4 the sum
      // is 0.25 + 4 = 4.25, under 5, so the stalk shows only from row 5 down.
      const bool head = cx * cx + cy * cy < 5.0f;
      const bool stalk = (x == 3 || x == 4) && y > 3;
      if (head) {
        texels.insert(texels.end(), {235, 200, 40, 255});
      } else if (stalk) {
        texels.insert(texels.end(), {60, 120, 40, 255});
      } else {
        texels.insert(texels.end(), {0, 0, 0, 0});
      }
    }
  }
  p.levels.push_back(std::move(texels));
  return p;
}

std::uint16_t unorm16(float v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); }
std::uint8_t look_unorm8(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A small integer hash in [0, 1): the scene's scatter, the same on every machine.
float scatter(std::uint32_t i, std::uint32_t salt) {
  std::uint32_t h = i * 0x9e3779b1u ^ salt * 0x85ebca6bu;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  // The 24 bits kept fit a float exactly, so the result stays below 1 and scatter times 4, cut to
  // an integer, gives 0 to 3.
  return static_cast<float>(h >> 8) / 16777216.0f;
}

// Replaces the kinds and chunks the pass held, so repeated calls do not pile up. `spacing` must be
// above zero or the loops never end; at 0.32 they visit about 200 × 200 spots.
void grow_meadow(Renderer& renderer, float spacing) {
  cover::CoverPass& pass = renderer.world.passes().cover;
  pass.kinds.clear();
  pass.chunks.clear();
  pass.boxes_stale = true;
  cover::Kind grass;
  grass.size = {1, 1, static_cast<float>(kBlades * kBladeVerts), 0.5f};
  grass.band0 = {0, 0, 40, 60};
  grass.look = {static_cast<float>(kVariants), 0.6f, 0.3f, 3.0f};
  grass.keep = {1, 0, 0, 0};
  cover::Kind flower;
  flower.size = {0.3f, 0.3f, 12, 0.5f};
  flower.band0 = {0, 0, 30, 45};
  flower.look = {1, 0.3f, 0, 0};
  flower.keep = {1, 0, 0, 0};
  const std::vector<cover::Vert> tuft = tuft_variants(), cards = flower_cards();
  pass.kinds.push_back(cover::make_kind(pass, renderer.device, renderer.queue, grass, true,
                                        {tuft, kBlades * kBladeVerts, {}}, blade_picture()));
  pass.kinds.push_back(
      cover::make_kind(pass, renderer.device, renderer.queue, flower, true, {cards, 12, {}}, flower_picture()));

  // One chunk at (−32, −32): tufts `spacing` apart or so, a flower in every seventeen spots.
  const Vec3 corner{-32.0f, 0.0f, -32.0f};
  std::vector<cover::Inst> tufts, flowers;
  std::uint32_t n = 0;
  for (float z = 0.2f; z < 64.0f; z += spacing) {
    // n runs on across rows instead of restarting, so each spot has its own hash input; the
    // different salts give one spot unrelated values for offset, look, lean and size.
    for (float x = 0.2f; x < 64.0f; x += spacing, ++n) {
      const float px = x + 0.3f * (scatter(n, 1) - 0.5f), pz = z + 0.3f * (scatter(n, 2) - 0.5f);
      cover::Inst i;
      // The stored position is relative to the chunk's corner, but the height is asked at the
      // render-space point. The 3 cm taken off sinks the foot into the ground.
      i.pos = {px, meadow_height(corner[0] + px, corner[2] + pz) - 0.03f, pz};
      i.look = {look_unorm8(scatter(n, 3)), static_cast<std::uint8_t>(scatter(n, 4) * 4.0f), look_unorm8(0.55f + 0.2f * scatter(n, 5)),
                look_unorm8(0.45f + 0.15f * scatter(n, 6))};
      i.lean = {static_cast<std::int16_t>(std::lround(3000.0f * (scatter(n, 7) - 0.5f))), 0};
      if (n % 17 == 5) {
        // Sizes are stored as a share of 8 m in 16 bits: 0.3 m becomes 0.0375 × 65535, rounded to
        // 2458. Anything above 8 m would be clamped.
        i.size = {unorm16(0.3f / 8.0f), unorm16((0.3f + 0.15f * scatter(n, 8)) / 8.0f)};
        flowers.push_back(i);
      } else {
        i.size = {unorm16(1.0f / 8.0f), unorm16((0.35f + 0.35f * scatter(n, 8)) / 8.0f)};
        tufts.push_back(i);
      }
    }
  }
  // Each kind must be one unbroken range for the runs, so the flowers follow all the tufts. With
  // 10 tufts and 2 flowers the runs are {0, 0, 10} and {10, 1, 12}: the last number is an end, not
  // a length, and the middle one follows the order in which the kinds were pushed.
  std::vector<cover::Inst> all = tufts;
  all.insert(all.end(), flowers.begin(), flowers.end());
  const auto count = static_cast<std::uint32_t>(tufts.size());
  std::vector<cover::Run> runs{{0, 0, count}, {count, 1, static_cast<std::uint32_t>(all.size())}};
  cover::set_chunk(pass, 1, cover::make_chunk(pass, renderer.device, renderer.queue, corner, all, std::move(runs), -2.0f, 2.5f));

  cover::Wind wind = cover::start_wind();
  wind.dir_base = {0.8f, 0.6f, 0.35f, 0.4f};
  wind.gusts[0] = {0.5f, 0.6f, 0.5f, 0};
  wind.misc[1] = 3.0f;
  cover::write_wind(renderer.queue, pass, wind, wind);
}

}  // namespace

float meadow_height(float x, float z) { return 0.8f * std::sin(x / 19.0f) * std::cos(z / 27.0f); }

void draw_cover_scene(Renderer& renderer, bool grown, float spacing) {
  ensure_world(renderer, {.terrain = true, .cover = true});
  world::WorldPasses& w = renderer.world.passes();
  w.terrain.chunks.clear();
  add_ground(renderer, -96.0f, -96.0f, 3, 3, [](float x, float z) {
    GroundSample s = plain_grass();
    s.height = meadow_height(x, z);
    return s;
  });
  if (grown) {
    grow_meadow(renderer, spacing);
  } else {
    // The renderer may still hold a meadow from an earlier call, so the bare picture has to drop
    // it.
    w.cover.chunks.clear();
    w.cover.boxes_stale = true;
  }
  const auto [width, height] = renderer.display_size();
  const FrameInput input = ground_input(width, height, {0.0f, 1.7f, 14.0f}, {0.0f, 0.4f, -20.0f}, {0.5f, 0.55f, -0.65f});
  const View main = write_frame_views(renderer, input, nullptr);
  update_horizon(renderer, {main.eye[0], main.eye[1], main.eye[2]});
  prepare_scenery(renderer, main);
  ov_gpu::CommandEncoder encoder = renderer.device.create_command_encoder("cover shot");
  record_depth_ground(renderer, encoder);
  record_depth_rest(renderer, encoder);
  record_ground(renderer, encoder);
  renderer.queue.submit({encoder.finish()});
  // Blocks until the submitted work is done, so a caller can read the picture back straight away.
  renderer.device.poll(ov_gpu::PollType::Wait);
}

}  // namespace ov_render::shots
