// The far tiles on lavapipe: tiles drawn into the depth prepass and on equal depth, and the two masks'
// discards against the C++ mask test over the ground each pixel sees.
#include "ov_base/mat4.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/passes/ground/far.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_render/testing/shots/world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace ov_render::far {
namespace {

struct FarVertex {
  Vec3 pos;
  std::array<std::int8_t, 4> normal;
  std::array<std::uint8_t, 4> color;
  float snow_line;
};
static_assert(sizeof(FarVertex) == kVertexBytes);

// A flat tile of level 1 (64 quads a side) of `size` metres at (x0, 0, z0), its skirts 20 m deep, baked
// colour (no rock or snow work) unless a snow line is given.
FarTile flat_tile(Renderer& r, const FarPass& pass, float x0, float z0, float size, bool coarse,
                  float snow_line = 70000.0f) {
  const LevelGrid grid = level_grid(1);
  const std::uint32_t n = grid.quads;
  const float step = size / static_cast<float>(n);
  std::vector<FarVertex> v;
  const FarVertex plain{{0, 0, 0}, {0, 127, 0, 0}, {120, 140, 90, 0}, snow_line};
  for (std::uint32_t j = 0; j <= n; ++j) {
    for (std::uint32_t i = 0; i <= n; ++i) {
      FarVertex at = plain;
      at.pos = {static_cast<float>(i) * step, 0, static_cast<float>(j) * step};
      v.push_back(at);
    }
  }
  for (const SkirtLine& line : skirt_lines(1)) {
    for (const float y : {0.0f, -20.0f}) {
      for (std::uint32_t k = 0; k <= n; ++k) {
        FarVertex at = plain;
        const float along = static_cast<float>(k) * step, across = static_cast<float>(line.position) * step;
        at.pos = line.axis == 0 ? Vec3{across, y, along} : Vec3{along, y, across};
        v.push_back(at);
      }
    }
  }
  FarTile t;
  t.vertices = r.device.create_buffer({"far tile", v.size() * sizeof(FarVertex),
                                       ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst, false});
  timing::write_buffer(r.queue, t.vertices, 0, std::as_bytes(std::span(v)));
  t.place = r.device.create_buffer(
      {"far tile place", 16, ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst, false});
  const std::array<float, 4> place{x0, 0, z0, coarse ? 1.0f : 0.0f};
  timing::write_buffer(r.queue, t.place, 0, std::as_bytes(std::span(place)));
  t.group = r.device.create_bind_group({"far tile", pass.tile_layout, {{.binding = 0, .buffer = t.place}}});
  t.level = 1;
  t.origin_x = x0;
  t.origin_z = z0;
  t.size_x = t.size_z = size;
  t.lowest = -20.0f;
  t.highest = 0.0f;
  return t;
}

class FarPicture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSide = 96;
  void SetUp() override {
    r_ = testing::offscreen_renderer(kSide, kSide);
    shots::ensure_world(*r_, parts());
  }
  // The far tiles alone: their pictures draw nothing else.
  virtual world::WorldParts parts() const { return {.far = true}; }
  FarPass& pass() { return r_->world.passes().far; }
  void write_mask(const ov_gpu::Texture& texture, std::uint32_t side, const std::vector<std::uint8_t>& texels) {
    timing::write_texture(r_->queue, {texture}, std::as_bytes(std::span(texels)), {0, side, side}, {side, side, 1});
  }
  // Draws the tiles seen from high above into "hdr scene": "depth" with "depth far", then "far".
  std::vector<std::array<float, 4>> draw(View& main, Vec3 eye = {0, 900, 1}) {
    const FrameInput input = shots::ground_input(kSide, kSide, eye, {0, 0, 0});
    main = write_frame_views(*r_, input, nullptr);
    visible_tiles(pass().tiles, main.view_proj, {main.eye[0], main.eye[1], main.eye[2]}, pass().main_visible);
    const world::WorldPasses& w = r_->world.passes();
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("far shot");
    {
      ov_gpu::RenderPass depth = begin_scene_pass(*r_, "depth", encoder, r_->hdr_scene_view,
                                                  {.clear = true, .clear_color = {0, 0, 0, 0}});
      draw_tiles(depth, w.far, w.cliffs.group, *w.far.depth_only, w.far.main_visible);
      depth.end();
      ov_gpu::RenderPass colour = begin_scene_pass(*r_, "far", encoder, r_->hdr_scene_view, {.clear = false});
      draw_tiles(colour, w.far, w.cliffs.group, *w.far.colour_on_prepass, w.far.main_visible);
      colour.end();
    }
    r_->queue.submit({encoder.finish()});
    r_->device.poll(ov_gpu::PollType::Wait);
    return shots::read_rgba16f(*r_, r_->hdr_scene);
  }
  // Where the ray through the pixel centre meets y = 0.
  static std::array<float, 2> ground_at(const Mat4& inverse, std::uint32_t px, std::uint32_t py) {
    const float nx = (static_cast<float>(px) + 0.5f) / kSide * 2.0f - 1.0f;
    const float ny = 1.0f - (static_cast<float>(py) + 0.5f) / kSide * 2.0f;
    const Vec4 a = ov_base::mat4_apply(inverse, {nx, ny, 1.0f, 1.0f});
    const Vec4 b = ov_base::mat4_apply(inverse, {nx, ny, 0.5f, 1.0f});
    const Vec3 p{a[0] / a[3], a[1] / a[3], a[2] / a[3]}, q{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
    const float t = p[1] / (p[1] - q[1]);
    return {p[0] + (q[0] - p[0]) * t, p[2] + (q[2] - p[2]) * t};
  }
  std::unique_ptr<Renderer> r_;
};

TEST_F(FarPicture, MasksDiscardExactlyTheirCells) {
  // A coarse tile over [−512, 0) × [−512, 512) and a fine one beside it over [0, 512) × [−512, 512) (two
  // tiles of 512 m each for z).
  pass().tiles[1] = flat_tile(*r_, pass(), -512, -512, 512, true);
  pass().tiles[2] = flat_tile(*r_, pass(), -512, 0, 512, true);
  pass().tiles[3] = flat_tile(*r_, pass(), 0, -512, 512, false);
  pass().tiles[4] = flat_tile(*r_, pass(), 0, 0, 512, false);
  // Near chunks at cells (4, 5) and (10, 3) of a 64 m square from (−512, −512); fine tiles of 256 m from
  // (−512, −512) at (0, 3) (over a coarse tile) and (3, 0) (over a fine one).
  std::vector<std::uint8_t> near(32 * 32, 0), fine(64 * 64, 0);
  near[5 * 32 + 4] = near[3 * 32 + 10] = 255;
  fine[3 * 64 + 0] = fine[0 * 64 + 3] = 255;
  write_mask(pass().near_chunks, 32, near);
  write_mask(pass().fine_tiles, 64, fine);
  const MaskPlace m{{-512, -512, 64, 32}, {-512, -512, 256, 64}};
  timing::write_buffer(r_->queue, pass().mask_place, 0, std::as_bytes(std::span(&m, 1)));

  View main;
  const auto texels = draw(main);
  const Mat4 inverse = ov_base::mat4_inverse(main.view_proj);
  std::size_t checked = 0, masked_pixels = 0;
  for (std::uint32_t py = 0; py < kSide; ++py) {
    for (std::uint32_t px = 0; px < kSide; ++px) {
      const auto [x, z] = ground_at(inverse, px, py);
      if (std::abs(x) >= 510.0f || std::abs(z) >= 510.0f) continue;
      // Pixels within a pixel's footprint of a cell edge may go either way.
      const auto near_edge = [](float v, float cell) {
        const float f = std::fmod(v + 4096.0f, cell);
        return f < 14.0f || f > cell - 14.0f;
      };
      if (near_edge(x, 64) || near_edge(z, 64)) continue;
      const bool coarse = x < 0.0f;
      const bool expect_gone =
          masked(near, m.place, x, z) || (coarse && masked(fine, m.tiles, x, z));
      const auto& t = texels[py * kSide + px];
      const bool drawn = t[0] + t[1] + t[2] > 0.0f;
      EXPECT_EQ(drawn, !expect_gone) << "pixel " << px << ", " << py << " over " << x << ", " << z;
      ++checked;
      masked_pixels += expect_gone ? 1 : 0;
    }
  }
  EXPECT_GT(checked, kSide * kSide / 4);
  EXPECT_GT(masked_pixels, 20u);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

TEST_F(FarPicture, AFullNearMaskLeavesNothing) {
  pass().tiles[7] = flat_tile(*r_, pass(), -512, -512, 512, false);
  std::vector<std::uint8_t> near(32 * 32, 255);
  write_mask(pass().near_chunks, 32, near);
  const MaskPlace m{{-1024, -1024, 64, 32}, {-512, -512, 256, 64}};
  timing::write_buffer(r_->queue, pass().mask_place, 0, std::as_bytes(std::span(&m, 1)));
  View main;
  const auto texels = draw(main);
  std::size_t drawn = 0;
  for (const auto& t : texels) drawn += t[0] + t[1] + t[2] > 0.0f ? 1 : 0;
  EXPECT_EQ(drawn, 0u);
}

TEST_F(FarPicture, TilesDrawInBothPasses) {
  pass().tiles[7] = flat_tile(*r_, pass(), -512, -512, 512, false);
  pass().tiles[3] = flat_tile(*r_, pass(), 0, 0, 512, false);
  View main;
  timing::take_frame_counts();
  const auto texels = draw(main);
  const timing::FrameCounts counts = timing::take_frame_counts();
  EXPECT_EQ(pass().main_visible.size(), 2u);
  EXPECT_EQ(counts.draws, 4u);  // two tiles, two passes
  std::size_t drawn = 0;
  for (const auto& t : texels) drawn += t[0] + t[1] + t[2] > 0.0f ? 1 : 0;
  EXPECT_GT(drawn, texels.size() / 8);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// The whole world scene, every pass built.
class FarScene : public FarPicture {
 protected:
  world::WorldParts parts() const override { return world::kAllParts; }
};

TEST_F(FarScene, TheWorldSceneShowsFarLandBeyondTheValley) {
  shots::draw_world_scene(*r_);
  const auto texels = shots::read_rgba16f(*r_, r_->hdr_scene);
  EXPECT_TRUE(r_->horizon.ready);
  const FarPass& far = pass();
  EXPECT_GT(far.main_visible.size(), 4u);
  EXPECT_LT(far.main_visible.size(), far.tiles.size());  // behind the eye, or beyond the hills
  EXPECT_EQ(r_->world.passes().cliff_faces.main_keys, (std::vector<std::uint64_t>{1}));  // the rock face
  // Rows from the top: sky (nothing drawn) above, then far land, then the valley's own ground below.
  const auto drawn_share = [&](std::uint32_t row) {
    std::size_t n = 0;
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const auto& t = texels[row * kSide + x];
      n += t[0] + t[1] + t[2] > 0.0f ? 1 : 0;
    }
    return static_cast<double>(n) / kSide;
  };
  EXPECT_LT(drawn_share(0), 0.2);
  EXPECT_GT(drawn_share(kSide - 1), 0.95);
  bool far_land = false;
  for (std::uint32_t row = 1; row < kSide / 2; ++row) far_land = far_land || drawn_share(row) > 0.5;
  EXPECT_TRUE(far_land);

  // The same valley through the whole frame at 320 × 240, read back as presented: a day's blue sky along most
  // of the top row (the sky pass fills what nothing drew; a peak reaches it at the side), the valley's green
  // grass along the bottom one, and the pond's water where the pond's middle falls (the sky's blue mirrored
  // over the dark bed, no grass in it).
  constexpr std::uint32_t kWidth = 320, kHeight = 240;
  r_->resize(kWidth, kHeight);
  const FrameInput input = shots::draw_frame_scene(*r_);
  const std::vector<std::uint8_t> shown = shots::read_output_rgb(*r_);
  ASSERT_EQ(shown.size(), std::size_t{kWidth} * kHeight * 3);
  const auto at = [&](std::uint32_t x, std::uint32_t y) { return &shown[(std::size_t{y} * kWidth + x) * 3]; };
  const auto is_sky = [](const std::uint8_t* p) { return p[2] >= 120 && p[2] >= p[0] + 20 && p[2] >= p[1]; };
  const auto is_grass = [](const std::uint8_t* p) { return p[1] >= 40 && p[1] >= p[0] + 15 && p[1] >= p[2] + 15; };
  std::size_t sky = 0, grass = 0;
  for (std::uint32_t x = 0; x < kWidth; ++x) {
    sky += is_sky(at(x, 0)) ? 1 : 0;
    grass += is_grass(at(x, kHeight - 1)) ? 1 : 0;
  }
  EXPECT_GT(sky, kWidth * 3 / 4) << "top row's first pixel " << int{shown[0]} << " " << int{shown[1]} << " " << int{shown[2]};
  EXPECT_GT(grass, kWidth * 9 / 10);
  const auto pixel_of = [&](Vec3 p) {
    const Vec4 c = ov_base::mat4_apply(input.camera.view_proj, {p[0], p[1], p[2], 1.0f});
    return std::pair{static_cast<std::uint32_t>((c[0] / c[3] * 0.5f + 0.5f) * kWidth),
                     static_cast<std::uint32_t>((0.5f - c[1] / c[3] * 0.5f) * kHeight)};
  };
  const Vec3 pond{0.5f * (shots::kFramePondLo[0] + shots::kFramePondHi[0]), 0.0f,
                  0.5f * (shots::kFramePondLo[1] + shots::kFramePondHi[1])};
  const auto [px, py] = pixel_of(pond);
  ASSERT_TRUE(px < kWidth && py < kHeight);
  std::size_t water = 0;
  for (std::uint32_t dy = 0; dy < 5; ++dy) {
    for (std::uint32_t dx = 0; dx < 5; ++dx) {
      const std::uint8_t* p = at(px + dx - 2, py + dy - 2);
      EXPECT_FALSE(is_grass(p)) << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
      water += p[2] >= p[0] + 10 && p[2] + 10 >= p[1] ? 1 : 0;
    }
  }
  EXPECT_GE(water, 20u) << "the pond's middle " << int{at(px, py)[0]} << " " << int{at(px, py)[1]} << " " << int{at(px, py)[2]};
  // The models on the valley floor: the crates' wood (red over green over blue) and the stone block's grey
  // where their middles fall.
  const auto model_at = [&](Vec3 middle, bool wood) {
    const auto [mx, my] = pixel_of(middle);
    if (mx >= kWidth || my >= kHeight) return false;
    const std::uint8_t* p = at(mx, my);
    if (wood) return p[0] >= p[1] + 10 && p[1] >= p[2] && p[0] >= p[2] + 25;
    return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 40 && p[1] >= 60;
  };
  EXPECT_TRUE(model_at({-1.5f, 0.8f, 46.0f}, true)) << "the first crate";
  EXPECT_TRUE(model_at({0.4f, 0.8f, 47.5f}, true)) << "the second crate";
  EXPECT_TRUE(model_at({3.5f, 0.5f, 44.0f}, false)) << "the stone block";
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

// The software rasteriser's far colour against the full one, drawn over the same depths: the same pixels,
// finite, and a mean within `share` of the full colour's; returns how many pixels differ by more than 1e-3.
std::size_t compare_flat(const std::vector<std::array<float, 4>>& full, const std::vector<std::array<float, 4>>& flat,
                         double share) {
  EXPECT_EQ(full.size(), flat.size());
  std::size_t changed = 0;
  std::array<double, 3> mean_full{}, mean_flat{};
  for (std::size_t i = 0; i < full.size() && i < flat.size(); ++i) {
    EXPECT_EQ(full[i][0] + full[i][1] + full[i][2] > 0.0f, flat[i][0] + flat[i][1] + flat[i][2] > 0.0f) << i;
    bool differs = false;
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(flat[i][k]) && flat[i][k] >= 0.0f) << i;
      mean_full[k] += full[i][k] / static_cast<double>(full.size());
      mean_flat[k] += flat[i][k] / static_cast<double>(full.size());
      differs = differs || std::abs(full[i][k] - flat[i][k]) > 1e-3f;
    }
    changed += differs ? 1 : 0;
  }
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(mean_flat[k], mean_full[k], share * mean_full[k] + 0.002) << k;
  return changed;
}

TEST_F(FarScene, TheFlatFarLandLeavesOutOnlyTheCloseRocksDetail) {
  // Rock everywhere (the snow line below the ground), seen from 150 m: the cells and ribs are on, and the
  // flat colour leaves them out while keeping the rock's tone.
  pass().tiles[7] = flat_tile(*r_, pass(), -512, -512, 512, false, -200.0f);
  pass().tiles[3] = flat_tile(*r_, pass(), 0, 0, 512, false, -200.0f);
  pass().tiles[5] = flat_tile(*r_, pass(), -512, 0, 512, false, -200.0f);
  pass().tiles[6] = flat_tile(*r_, pass(), 0, -512, 512, false, -200.0f);
  View main;
  const auto full = draw(main, {0, 150, 1});
  const world::WorldPasses& w = r_->world.passes();
  build_pipelines(pass(), r_->device, r_->frame_view_layout, w.cliffs.layout, terrain::GroundDetail::Flat);
  const auto flat = draw(main, {0, 150, 1});
  EXPECT_GT(compare_flat(full, flat, 0.2), full.size() / 10) << "the rock's cells and ribs are left out";
  // The world scene's mountains, 3 km off, where the full colour's detail has faded out by itself: the flat
  // colour draws them as the full one does.
  build_pipelines(pass(), r_->device, r_->frame_view_layout, w.cliffs.layout, terrain::GroundDetail::Full);
  shots::draw_world_scene(*r_);
  const auto far_full = shots::read_rgba16f(*r_, r_->hdr_scene);
  build_pipelines(pass(), r_->device, r_->frame_view_layout, w.cliffs.layout, terrain::GroundDetail::Flat);
  shots::draw_world_scene(*r_);
  EXPECT_EQ(compare_flat(far_full, shots::read_rgba16f(*r_, r_->hdr_scene), 0.01), 0u);
  EXPECT_EQ(r_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::far
