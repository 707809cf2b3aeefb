// The walls and glass shaders on lavapipe through the world passes' own pipelines and the renderer's empty
// kit: strips of a wall drawn through the depth prepass and on equal depth against a C++ twin of the shading,
// the glow and the window share, and panes blended over two backgrounds, which give each pixel's alpha.
#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/passes/ground/walls_draw.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ov_render::walls {
namespace {

namespace glsl = testing::glsl;
namespace twin = testing::twin;
using glsl::vec3;

// The target is square: the camera's aspect of 1 and the pixel arithmetic in `on_plane` both rely
// on one side length for the two axes.
constexpr std::uint32_t kWallSide = 96;
// Comes to (2.0, 0.8, 0.18); the float target holds values above 1, so the glow is compared
// unclamped.
const vec3 kWindowGlow = vec3{1.0f, 0.4f, 0.09f} * 2.0f;

// One strip of the test wall: its layer byte, hours and glow.
struct Strip {
  const char* name;
  std::uint8_t layer;
  // Waking and going to bed in tenths of an hour after 4:00, then the gloom threshold in 250ths.
  // 255 in the first means no hours, 255 in the last means no gloom lamps.
  std::array<std::uint8_t, 3> hours;
  // From −2 to 2: a positive glow is scaled by the lamps' share, a negative one is always on at
  // its absolute value.
  float glow;
};

// Gives the value a shader reads back after storage in 16 bits, so the twin carries the same
// rounding as the vertices.
float unorm16_of(float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 65535.0f) / 65535.0f; }

// Two triangles from x0 to x1, y from −3 to 5, facing +z, counter-clockwise seen from +z.
void quad(std::vector<WallsVertex>& out, float x0, float x1, float z, const Strip& s, Vec3 tint) {
  const auto at = [&](float x, float y) {
    WallsVertex v;
    v.position = {x, y, z};
    // 127 is 1.0 as a signed normalised byte.
    v.normal = {0, 0, 127, 0};
    v.uv = {x, y};
    // Tints from 0 to 4 are spread over the 16 bits: 0.55 is stored as 9011. `unorm16_of(x / 4) *
    // 4` undoes it.
    v.color = {static_cast<std::uint16_t>(std::lround(tint[0] / 4.0f * 65535.0f)),
               static_cast<std::uint16_t>(std::lround(tint[1] / 4.0f * 65535.0f)),
               static_cast<std::uint16_t>(std::lround(tint[2] / 4.0f * 65535.0f)),
               static_cast<std::uint16_t>(std::lround((s.glow + 2.0f) / 4.0f * 65535.0f))};
    v.layer = {s.layer, s.hours[0], s.hours[1], s.hours[2]};
    return v;
  };
  // The scene pipelines cull back faces, so reversing this order would make the wall vanish from
  // the +z side the tests look from.
  const WallsVertex a = at(x0, -3), b = at(x1, -3), c = at(x1, 5), d = at(x0, 5);
  out.insert(out.end(), {a, b, c, a, c, d});
}

// The lamps' share a vertex stage gives, in C++.
float share_twin(const View& v, std::array<std::uint8_t, 3> hours) {
  // Walls without hours take one share for all, 0.35 in the tests' light.
  if (hours[0] == 255) return v.windows[3];
  // 20 gives 6:00 and 185 gives 22:30, so at hour 12 the household is up; a wake byte of 100 gives
  // 14:00, so it is still asleep.
  const float wake = 4.0f + static_cast<float>(hours[0]) * 0.1f;
  const float bed = 4.0f + static_cast<float>(hours[1]) * 0.1f;
  const bool up = wake <= v.windows[2] && v.windows[2] < bed;
  // With a night share of 0.2 a waking house gives 0.2, a sleeping one 0.2 × 0.4 = 0.08.
  const float by_night = v.windows[0] * (up ? 1.0f : v.windows2[0]);
  float by_gloom = 0.0f;
  // Gloom lamps need someone up. Byte 125 gives a threshold of 0.5; gloom 0.6 lies two thirds of
  // the way to 0.65, where the smoothstep is about 0.741, and the weight 0.9 brings that to about
  // 0.667.
  if (up && hours[2] != 255) {
    const float t = static_cast<float>(hours[2]) / 250.0f;
    by_gloom = v.windows2[1] * glsl::smoothstep(t, t + 0.15f, v.windows[1]);
  }
  // The larger share wins; they are not added. In the case above 0.667 beats the night's 0.2.
  return std::max(by_night, by_gloom);
}

class WallPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    r_ = testing::offscreen_renderer(kWallSide, kWallSide);
    shots::ensure_world(*r_, {.walls = true});
  }
  // Each test of this fixture also fails when the renderer has counted a GPU error, even if its
  // pixels agree.
  void TearDown() override { EXPECT_EQ(r_->health->gpu_errors.load(), 0u); }
  WallsState& state() { return r_->world.passes().walls; }
  WallsPass& walls() { return r_->world.passes().wall_draws; }

  // Looks along z from `eye` at the point with the same x and y on `look_z`. The light numbers are
  // fixed here because the strips' expected shares are worked out from them. The view returned
  // feeds both the C++ twin and `on_plane`, so expected and drawn pixels come from one set of
  // values.
  View view_from(Vec3 eye, Vec3 sun, float look_z = 0.0f) {
    FrameInput input = shots::light_input(kWallSide, kWallSide, shots::Look::Lit);
    input.camera.eye = eye;
    input.camera.view_proj = shots::look_at_perspective(eye, {eye[0], eye[1], look_z}, 1.2f, 1.0f);
    input.camera.projection = input.camera.view_proj;
    input.light.sun_dir = sun;
    input.light.windows = {0.2f, 0.6f, 12.0f, 0.35f};
    input.light.windows2 = {0.4f, 0.9f};
    return write_frame_views(*r_, input, nullptr);
  }
  // A second pass's pipelines, of `detail`, on the renderer's layouts.
  WallsPass pass_of(terrain::GroundDetail detail) {
    // Only the pipelines are filled in; the caller has to set `main_keys`, or the pass draws
    // nothing.
    WallsPass pass;
    build_pipelines(pass, r_->device, r_->frame_view_layout, r_->shadow_caster_view_layout, state().chunk_layout,
                    r_->kit.layout, detail);
    return pass;
  }
  // The prepass, then the colour on equal depth, of the pass's main list, with the renderer's kit or `kit`.
  DrawTotals draw_walls(const WallsPass& pass, const char* label) { return draw_walls(pass, r_->kit, label); }
  // Both passes go into one encoder, prepass first, because the colour pipeline only passes where
  // its depth equals the depth already stored. The totals returned are those of the colour pass
  // alone.
  DrawTotals draw_walls(const WallsPass& pass, const BuildingKit& building_kit, const char* label) {
    const ov_gpu::BindGroup& kit = building_kit.textures.surfaces;
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder(label);
    ov_gpu::RenderPass depth =
        begin_scene_pass(*r_, "depth", encoder, r_->hdr_scene_view, {.clear = true, .clear_color = {0, 0, 0, 0}});
    draw(state(), pass, depth, kit, *pass.depth, false);
    depth.end();
    // Clearing here would wipe the prepass depth and leave the equal test nothing to match.
    ov_gpu::RenderPass colour = begin_scene_pass(*r_, "walls", encoder, r_->hdr_scene_view, {.clear = false});
    const DrawTotals totals = draw(state(), pass, colour, kit, *pass.equal, false);
    colour.end();
    r_->queue.submit({encoder.finish()});
    return totals;
  }
  std::vector<std::array<float, 4>> read() {
    // Waits for the submitted draws before the picture is read back.
    r_->device.poll(ov_gpu::PollType::Wait);
    return shots::read_rgba16f(*r_, r_->hdr_scene);
  }
  // Where the ray through the pixel centre meets the plane z = `z`.
  static vec3 on_plane(const View& v, float z, std::uint32_t px, std::uint32_t py) {
    // Pixel 0 has its centre at 0.5 / 96 × 2 − 1, about −0.995. Rows count downward while y points
    // up, hence the flipped sign on the next line.
    const float nx = (static_cast<float>(px) + 0.5f) / kWallSide * 2.0f - 1.0f;
    const float ny = 1.0f - (static_cast<float>(py) + 0.5f) / kWallSide * 2.0f;
    // Two depths on the same pixel give two world points once divided by w, and these fix the ray.
    const Vec4 a = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 1.0f, 1.0f});
    const Vec4 b = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 0.5f, 1.0f});
    const vec3 p{a[0] / a[3], a[1] / a[3], a[2] / a[3]}, q{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
    // The line is extended past both points as needed, so t may lie outside 0 to 1. The ray must
    // not run parallel to the plane.
    const float t = (z - p.z) / (q.z - p.z);
    return p + (q - p) * t;
  }
  std::unique_ptr<Renderer> r_;
};

TEST_F(WallPicture, StripsMatchTheTwinsShadingGlowAndWindowShare) {
  // Night share 0.2, gloom 0.6 at hour 12, 0.35 for walls without hours; asleep keeps 0.4, gloom weight 0.9.
  const std::vector<Strip> strips = {
      {"plain, its tint as albedo", 255, {255, 255, 255}, 0.0f},
      {"layer 0 of an empty kit: one white row", 0, {255, 255, 255}, 0.0f},
      {"layer past the count, always-on glow", 7, {255, 255, 255}, -2.0f},
      {"no hours: the wall-wide share", 0, {255, 255, 255}, 1.0f},
      {"up, no gloom lamps", 0, {20, 185, 255}, 1.0f},
      {"asleep until 14:00", 0, {100, 185, 125}, 1.0f},
      {"up with gloom lamps", 0, {20, 185, 125}, 1.0f},
  };
  const Vec3 tint{0.55f, 0.45f, 0.35f};
  std::vector<WallsVertex> vertices;
  for (std::size_t i = 0; i < strips.size(); ++i) {
    // Seven strips of 2 m side by side cover x from −7 to 7.
    const float x0 = -7.0f + 2.0f * static_cast<float>(i);
    quad(vertices, x0, x0 + 2.0f, 0.0f, strips[i], tint);
  }
  WallsMesh mesh;
  mesh.walls = vertices;
  set_chunk(state(), r_->device, 1, 1, mesh, {0, 0, 0}, {0, 0});
  walls().main_keys = {1};
  // The tint as it comes back from the vertices, not as it was written, so storage rounding
  // doesn't count as an error.
  const vec3 stored{unorm16_of(tint[0] / 4.0f) * 4.0f, unorm16_of(tint[1] / 4.0f) * 4.0f,
                    unorm16_of(tint[2] / 4.0f) * 4.0f};
  struct Sun {
    const char* name;
    Vec3 dir;
  };
  // The plain detail leaves out only surface work an empty kit never does: it matches the same twin.
  WallsPass plain = pass_of(terrain::GroundDetail::Flat);
  // The second pass has its own key lists; without this it would draw no chunk.
  plain.main_keys = {1};
  // Two suns times two details make four pictures, each held against the same twin.
  for (const Sun& sun : {Sun{"sun on the wall", {0.3f, 0.6f, 0.742f}}, Sun{"sun behind", {0.3f, 0.6f, -0.742f}}})
  for (const terrain::GroundDetail detail : {terrain::GroundDetail::Full, terrain::GroundDetail::Flat}) {
    SCOPED_TRACE(sun.name);
    SCOPED_TRACE(detail == terrain::GroundDetail::Full ? "full detail" : "plain detail");
    const View v = view_from({0, 1, 14}, sun.dir);
    // All strips lie in one wall range: one draw of 7 × 2 triangles.
    EXPECT_EQ(draw_walls(detail == terrain::GroundDetail::Full ? walls() : plain, "walls shot"), (DrawTotals{1, 14}));
    const auto pixels = read();
    const vec3 n{0, 0, 1};
    std::vector<std::size_t> compared(strips.size(), 0);
    std::vector<float> worst(strips.size(), 0.0f);
    for (std::uint32_t py = 0; py < kWallSide; ++py) {
      for (std::uint32_t px = 0; px < kWallSide; ++px) {
        const vec3 w = on_plane(v, 0.0f, px, py);
        // The whole part is the strip's index and the fraction the place across it: x = −3.5 gives
        // 1.75, so strip 1, three quarters across.
        const float along = (w.x + 7.0f) / 2.0f;
        const float inside = along - std::floor(along);
        // Leaves out 0.16 m at each side of a strip and 0.2 m at top and bottom, where a pixel
        // could mix two strips or the wall with the background.
        if (!(w.y > -2.8f && w.y < 4.8f && along > 0.0f && along < 7.0f && inside > 0.08f && inside < 0.92f)) continue;
        const auto i = static_cast<std::size_t>(along);
        const Strip& s = strips[i];
        // Decoded from the stored value: a glow of 0 is stored as 32768 and reads back as about
        // 0.00003.
        const float glow = unorm16_of((s.glow + 2.0f) / 4.0f) * 4.0f - 2.0f;
        // Layer 255 gives no glow whatever the vertex holds. Otherwise at most one of the two
        // terms is above zero, and the negative side skips the lamps' share: −2 gives twice the
        // glow colour.
        const vec3 emissive = s.layer == 255 ? vec3{0, 0, 0}
                                             : kWindowGlow * (std::max(glow, 0.0f) * share_twin(v, s.hours) +
                                                              std::max(-glow, 0.0f));
        const vec3 albedo = glsl::mix(stored, vec3{0.84f, 0.88f, 0.94f}, twin::ov_snow_cover(v, w, n));
        const vec3 want = twin::world_air(v, twin::shade_solid(v, {}, albedo, n, w, 1.0f, 1.0f, 1.0f) + emissive, w);
        const auto& got = pixels[py * kWallSide + px];
        const std::array<float, 3> want_k{want.x, want.y, want.z};
        // The error is relative, but against at least 0.05, so a nearly black channel isn't judged
        // by a tiny divisor. With the limit of 3e-3 such a channel may be off by 1.5e-4.
        for (int k = 0; k < 3; ++k) {
          worst[i] = std::max(worst[i], std::abs(got[k] - want_k[k]) / std::max(want_k[k], 0.05f));
        }
        ++compared[i];
      }
    }
    for (std::size_t i = 0; i < strips.size(); ++i) {
      // Without a least number of pixels a strip that was never sampled would pass with a worst
      // error of 0.
      EXPECT_GT(compared[i], 100u) << strips[i].name;
      EXPECT_LT(worst[i], 3e-3f) << strips[i].name;
    }
  }
}

// A 16 × 16 picture of one level: `texel` gives each texel's four bytes.
template <typename F>
PictureLevels picture_of(F texel) {
  // Texels are appended row by row, x running fastest, 16 × 16 × 4 = 1024 bytes.
  PictureLevels p;
  p.width = 16;
  p.height = 16;
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      const std::array<std::uint8_t, 4> t = texel(x, y);
      bytes.insert(bytes.end(), t.begin(), t.end());
    }
  }
  p.levels = {bytes};
  return p;
}

// A kit with paints and reliefs: a stone layer with parallax and drift, a slate layer that grows moss, and
// a glass layer with a room behind it.
KitSurfaces painted_kit() {
  KitSurfaces kit;
  // Stone and slate share paint 0 and differ in span, relief depth and tint; the glass layer has
  // no paint.
  kit.layers = {{.name = "stone", .paint = 0, .span = 1.5f, .relief_depth = 0.05f, .tint = {0.9f, 0.85f, 0.8f}},
                {.name = "slate", .paint = 0, .span = 1.0f, .relief_depth = 0.03f, .tint = {0.7f, 0.75f, 0.8f}},
                {.name = "glass", .paint = std::nullopt, .span = 1.0f, .relief_depth = 0.0f, .tint = {1.0f, 1.0f, 1.0f}}};
  kit.paints = {picture_of([](std::uint32_t x, std::uint32_t y) {
    // Five greys from 96 to 160 in steps of 16: texel (1, 0) gives 7 % 5 = 2 and so 128. The
    // lowest, less 20, is still 76, so no channel wraps.
    const auto v = static_cast<std::uint8_t>(96 + ((x * 7 + y * 13) % 5) * 16);
    return std::array<std::uint8_t, 4>{v, static_cast<std::uint8_t>(v - 10), static_cast<std::uint8_t>(v - 20), 255};
  })};
  // Bumps: the normal leans toward the cell's centre, the height is lowest at its edges.
  kit.reliefs = {picture_of([](std::uint32_t x, std::uint32_t y) {
    // Offsets run from −4 to 3 within an 8-texel cell. The lean stays between 48 and 188, and the
    // height between 63 in the corner and 255 at the centre, so the bytes don't overflow.
    const int dx = static_cast<int>(x % 8) - 4, dy = static_cast<int>(y % 8) - 4;
    const auto lean = [](int d) { return static_cast<std::uint8_t>(128 + d * 20); };
    const auto height = static_cast<std::uint8_t>(255 - 24 * (std::abs(dx) + std::abs(dy)));
    return std::array<std::uint8_t, 4>{lean(dx), lean(dy), height, 255};
  })};
  return kit;
}

TEST_F(WallPicture, PlainWallsStayNearTheFullWallsOnAPaintedKit) {
  // Stone, slate and a lit pane, 2.5 m each, seen from 7 m (well inside the parallax reach).
  const std::vector<Strip> strips = {{"stone: parallax, relief, drift", 0, {255, 255, 255}, 0.0f},
                                     {"slate: moss", 1, {255, 255, 255}, 0.0f},
                                     {"lit pane: the room behind", 2, {255, 255, 255}, 1.0f}};
  std::vector<WallsVertex> vertices;
  for (std::size_t i = 0; i < strips.size(); ++i) {
    // Three strips of 2.5 m cover x from −3.75 to 3.75.
    const float x0 = -3.75f + 2.5f * static_cast<float>(i);
    quad(vertices, x0, x0 + 2.5f, 0.0f, strips[i], {1.0f, 1.0f, 1.0f});
  }
  WallsMesh mesh;
  mesh.walls = vertices;
  set_chunk(state(), r_->device, 1, 1, mesh, {0, 0, 0}, {0, 0});
  WallsPass full = pass_of(terrain::GroundDetail::Full);
  WallsPass plain = pass_of(terrain::GroundDetail::Flat);
  // Each detail's kit, its paints filtered as that detail's pictures are.
  BuildingKit full_kit = building_kit(r_->device, r_->queue, terrain::GroundDetail::Full);
  BuildingKit plain_kit = building_kit(r_->device, r_->queue, terrain::GroundDetail::Flat);
  // Both kits get the same surfaces, so differences in the pictures come from the detail alone.
  for (BuildingKit* kit : {&full_kit, &plain_kit}) set_building_kit(*kit, r_->device, r_->queue, painted_kit());
  for (WallsPass* pass : {&full, &plain}) pass->main_keys = {1};
  const View v = view_from({0, 1, 7}, {0.3f, 0.6f, 0.742f});
  draw_walls(full, full_kit, "full walls");
  // Read before the plain walls are drawn, since both draws go to the same target and the second
  // clears it.
  const auto full_pixels = read();
  draw_walls(plain, plain_kit, "plain walls");
  const auto plain_pixels = read();

  // Collected per strip: channel sums for the means, and how many pixels differ between the two
  // pictures.
  struct Sums {
    std::array<double, 3> full{}, plain{};
    std::size_t pixels = 0, differ = 0;
  };
  std::vector<Sums> sums(strips.size());
  for (std::uint32_t py = 0; py < kWallSide; ++py) {
    for (std::uint32_t px = 0; px < kWallSide; ++px) {
      const vec3 w = on_plane(v, 0.0f, px, py);
      const float along = (w.x + 3.75f) / 2.5f;
      const float inside = along - std::floor(along);
      // Leaves out 0.125 m at each side of a strip, so its mean holds no pixel of a neighbour.
      if (!(w.y > -2.8f && w.y < 4.8f && along > 0.0f && along < 3.0f && inside > 0.05f && inside < 0.95f)) continue;
      Sums& s = sums[static_cast<std::size_t>(along)];
      const auto& f = full_pixels[py * kWallSide + px];
      const auto& p = plain_pixels[py * kWallSide + px];
      bool differ = false;
      for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(std::isfinite(p[k]));
        s.full[k] += f[k];
        s.plain[k] += p[k];
        // A pixel differs when one channel is off by more than 2 %, measured against at least
        // 0.05, so by more than 0.001 in the dark.
        differ = differ || std::abs(f[k] - p[k]) > 0.02f * std::max(f[k], 0.05f);
      }
      s.differ += differ ? 1 : 0;
      ++s.pixels;
    }
  }
  for (std::size_t i = 0; i < strips.size(); ++i) {
    SCOPED_TRACE(strips[i].name);
    const Sums& s = sums[i];
    ASSERT_GT(s.pixels, 200u);
    // At least a tenth of the pixels must differ; two identical pictures would mean that the
    // detail had no effect, and the closeness check below would prove nothing.
    EXPECT_GT(s.differ, s.pixels / 10) << "the plain text leaves work out";
    for (int k = 0; k < 3; ++k) {
      const double want = s.full[k] / static_cast<double>(s.pixels);
      const double got = s.plain[k] / static_cast<double>(s.pixels);
      // A black strip would leave the 20 % bound below with nothing to measure.
      EXPECT_GT(want, 1e-3) << "channel " << k;
      // Means are compared, not pixels: the relief may shift light about within a strip as long as
      // each channel's average stays within a fifth.
      EXPECT_LT(std::abs(got - want), 0.2 * want) << "channel " << k << ": full " << want << ", plain " << got;
    }
  }
}

// A room behind the pane: one building at (10, −10) turned 0.3, its room 8 × 6 m and 4 m high.
Indoors one_room() {
  const auto row = [](float x, float y = 0, float z = 0, float w = 0) { return Vec4{x, y, z, w}; };
  Indoors in;
  in.count = {1, 0, 0, 0};
  in.day = row(0.8f, 0.8f, 0.7f);
  in.dim = row(0.05f, 0.04f, 0.03f);
  in.place[0] = row(10.0f, -10.0f, std::cos(0.3f), std::sin(0.3f));
  in.reach[0] = row(10.0f, -10.0f, 100.0f);
  in.span[0] = row(-1.0f, 6.0f);
  in.index[0] = {0, 1, (1u << 16) | 0u, (1u << 16) | 0u};
  // The corners lie at −4, −3 and 4, 3, which makes the 8 × 6 m floor.
  in.room[0] = row(-4.0f, -3.0f, 4.0f, 3.0f);
  in.room_y[0] = row(0.0f, 4.0f);
  return in;
}

TEST_F(WallPicture, GlassBesideAnInteriorLetsTheBackgroundThroughAndIsOpaqueElsewhere) {
  // A 2 m pane at z = −9.5 around x 10.5, y 0.5 to 2.5, inside the room; seen from 0.8 m in front, so a
  // came is two pixels wide.
  std::vector<WallsVertex> pane;
  const auto at = [](float x, float y) {
    WallsVertex v;
    v.position = {x, y, -9.5f};
    v.normal = {0, 0, 127, 0};
    v.uv = {x, y};
    // 16384 is a quarter of the 16-bit range and so 1 on the 0 to 4 scale; 32768 is its middle,
    // where the glow is 0.
    v.color = {16384, 16384, 16384, 32768};  // tint 1, no glow
    v.layer = {255, 255, 255, 255};
    return v;
  };
  const WallsVertex a = at(9.5f, 0.5f), b = at(11.5f, 0.5f), c = at(11.5f, 2.5f), d = at(9.5f, 2.5f);
  pane = {a, b, c, a, c, d};
  WallsMesh mesh;
  // Glass alone is enough for `set_chunk` to keep the chunk; its glass range is then [0, 6).
  mesh.glass = pane;
  set_chunk(state(), r_->device, 1, 1, mesh, {0, 0, 0}, {0, 0});
  walls().main_keys = {1};
  const auto shot = [&](const Indoors& in, double background) {
    const View v = view_from({10.5f, 1.5f, -8.7f}, {0.3f, 0.6f, 0.742f}, -9.5f);
    // Puts `in` in the indoor buffer before the pass is submitted. It is the one input that
    // differs between the two cases.
    r_->queue.write_buffer(r_->views.indoors, 0, std::as_bytes(std::span(&in, 1)));
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("glass shot");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r_, "glass", encoder, r_->hdr_scene_view,
                                                 {.clear = true, .clear_color = {background, background, background, 1}});
      const DrawTotals totals = draw_glass(state(), walls(), pass, r_->kit.textures.surfaces, *walls().glass);
      EXPECT_EQ(totals, (DrawTotals{1, 2}));
      pass.end();
    }
    r_->queue.submit({encoder.finish()});
    return std::pair{v, read()};
  };
  struct Case {
    const char* name;
    Indoors in;
  };
  for (const Case& c : {Case{"beside the room", one_room()}, Case{"no interior", Indoors{}}}) {
    SCOPED_TRACE(c.name);
    // The same pane over black and over white: the pair lets the alpha be worked out without
    // knowing the pane's own colour.
    const auto [v, black] = shot(c.in, 0.0);
    const auto [v2, white] = shot(c.in, 1.0);
    // Glass at most 0.85, cames opaque, their smoothed edges between.
    std::size_t on_pane = 0, glass = 0, lead = 0;
    float least = 1.0f;
    for (std::uint32_t py = 0; py < kWallSide; ++py) {
      for (std::uint32_t px = 0; px < kWallSide; ++px) {
        const vec3 w = on_plane(v, -9.5f, px, py);
        // Stays 0.1 m inside the pane's edges, where the background alone could fill part of a
        // pixel.
        if (!(w.x > 9.6f && w.x < 11.4f && w.y > 0.6f && w.y < 2.4f)) continue;
        ++on_pane;
        const std::size_t k = py * kWallSide + px;
        // Over black the pane gives c × a; over white c × a + (1 − a).
        const float alpha = 1.0f - (white[k][1] - black[k][1]);
        least = std::min(least, alpha);
        // The limit sits just above 0.85 to allow for rounding. Pixels between 0.852 and 0.98 are
        // counted as neither glass nor lead.
        if (alpha <= 0.852f) ++glass;
        if (alpha >= 0.98f) ++lead;
      }
    }
    ASSERT_GT(on_pane, 1000u);
    // With no building in the indoor data even the lowest alpha on the pane has to be practically
    // 1.
    if (c.in.count[0] == 0) {
      EXPECT_GT(least, 0.995f) << "opaque without an interior";
    } else {
      EXPECT_GT(glass, on_pane * 3 / 4) << "the glass between the cames lets the background through";
      EXPECT_GT(least, 0.1f - 2e-3f);
      EXPECT_GT(lead, on_pane / 50) << "the lead cames are opaque";
    }
  }
}

}  // namespace
}  // namespace ov_render::walls
