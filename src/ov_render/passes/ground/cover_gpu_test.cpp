// The ground cover on lavapipe: plants placed, sized, turned, sheared and drawn through the depth prepass and
// on equal depth against a C++ twin of the placement; variants wrapping; thinned kinds drawing nothing; the
// velocity pipeline hitting exactly the main pass's pixels, with no motion in calm air and some where the
// wind moved; plants pressed down and aside under the frame's figures; the wind block's start and treader
// writes read back, and the treaders a frame picks from its figures.
#include "ov_base/mat4.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/face/figures/figures_frame.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/frame/details/world_scenery.hpp"
#include "ov_render/passes/ground/cover.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/cover.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace ov_render::cover {
namespace {

constexpr Vec3 kChunkAt{-10.0f, 0.0f, -10.0f};

// Two variants of one upright quad facing +z: 1 m by 1 m, and half as wide.
std::vector<Vert> quad_variants() {
  std::vector<Vert> out;
  for (const float half : {0.5f, 0.25f}) {
    const auto v = [half](float sx, float y) { return Vert{{sx * half, y, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, y, 0}}; };
    for (const Vert& x : {v(-1, 0), v(1, 0), v(1, 1), v(-1, 0), v(1, 1), v(-1, 1)}) out.push_back(x);
  }
  return out;
}

Kind quad_kind(float wind, float keep) {
  Kind k;
  k.size = {1, 1, 6, 0.5f};
  k.band0 = {0, 0, 200, 250};
  k.look = {2, wind, 0, 0};
  k.keep = {keep, 0, 0, 0};
  return k;
}

std::uint16_t unorm16(float v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); }
std::uint8_t unorm8(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// A plant at render-space `base`: width and height in metres, yaw in turns, a variant number and a lean.
Inst plant(Vec3 base, float width, float height, float yaw, std::uint8_t variant, float lean_x) {
  Inst i;
  i.pos = {base[0] - kChunkAt[0], base[1] - kChunkAt[1], base[2] - kChunkAt[2]};
  i.size = {unorm16(width / 8.0f), unorm16(height / 8.0f)};
  i.look = {unorm8(yaw), variant, 128, 128};
  i.lean = {static_cast<std::int16_t>(std::lround(lean_x * 32767.0f)), 0};
  return i;
}

// The twin of the placement of a windless upright plant: the variant's corners scaled, turned and sheared.
std::vector<std::array<float, 3>> placed_corners(const Inst& in, const std::vector<Vert>& verts, const Kind& kind) {
  const float count = std::max(kind.look[0], 1.0f);
  const auto variant = static_cast<std::uint32_t>(std::fmod(static_cast<float>(in.look[1]), count));
  const float sxz = static_cast<float>(in.size[0]) / 65535.0f * 8.0f / kind.size[0];
  const float sy = static_cast<float>(in.size[1]) / 65535.0f * 8.0f / kind.size[1];
  const float yaw = static_cast<float>(in.look[0]) / 255.0f * 6.28318530718f;
  const float lean = static_cast<float>(in.lean[0]) / 32767.0f;
  std::vector<std::array<float, 3>> out;
  for (std::uint32_t v = 0; v < 6; ++v) {
    const Vert& src = verts[variant * 6 + v];
    const float x = src.pos[0] * sxz, y = src.pos[1] * sy, z = src.pos[2] * sxz;
    float px = x * std::cos(yaw) + z * std::sin(yaw);
    const float pz = -x * std::sin(yaw) + z * std::cos(yaw);
    px += lean * y;
    out.push_back({kChunkAt[0] + in.pos[0] + px, kChunkAt[1] + in.pos[1] + y, kChunkAt[2] + in.pos[2] + pz});
  }
  return out;
}

class CoverPicture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSide = 96;
  void SetUp() override {
    r_ = testing::offscreen_renderer(kSide, kSide);
    shots::ensure_world(*r_, {.cover = true});
  }
  void TearDown() override { EXPECT_EQ(r_->health->gpu_errors.load(), 0u); }
  CoverPass& pass() { return r_->world.passes().cover; }

  void add_kinds(const std::vector<Kind>& kinds) {
    const std::vector<Vert> verts = quad_variants();
    for (const Kind& k : kinds) {
      pass().kinds.push_back(
          make_kind(pass(), r_->device, r_->queue, k, false, {verts, 6, {}}, one_texel(255, 255, 255, 255, true)));
    }
  }
  void add_chunk(std::span<const Inst> plants, std::vector<cover::Run> runs) {
    set_chunk(pass(), 1, make_chunk(pass(), r_->device, r_->queue, kChunkAt, plants, std::move(runs), 0.0f, 4.0f));
  }

  // Draws the visible items: "depth cover", "cover" into the scene colour, the velocity pipeline into
  // "velocity", cleared to 0.5 first. Returns the scene colour and the velocity target.
  std::pair<std::vector<std::array<float, 4>>, std::vector<std::array<float, 4>>> draw() {
    FrameInput input = shots::light_input(kSide, kSide, shots::Look::Lit);
    input.camera.eye = kEye;
    input.camera.view_proj = shots::look_at_perspective(kEye, {0, 1.2f, 0}, 1.2f, 1.0f);
    input.camera.projection = input.camera.view_proj;
    view_ = write_frame_views(*r_, input, nullptr);
    prepare_scenery(*r_, view_);  // the items, and the treaders from the frame's figures
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("cover shot");
    {
      ov_gpu::RenderPass blank = begin_scene_pass(*r_, "velocity blank", encoder, r_->velocity_view,
                                                  {.clear = true, .clear_color = {0.5, 0.5, 0.5, 1}});
      blank.end();
      ov_gpu::RenderPass depth = begin_scene_pass(*r_, "depth rest", encoder, r_->hdr_scene_view,
                                                  {.clear = true, .clear_color = {0, 0, 0, 0}});
      cover::draw(depth, pass(), *pass().depth, pass().wind_group);
      depth.end();
      ov_gpu::RenderPass colour = begin_scene_pass(*r_, "cover", encoder, r_->hdr_scene_view, {.clear = false});
      cover::draw(colour, pass(), *pass().main, pass().wind_group);
      colour.end();
      ov_gpu::RenderPass motion = begin_scene_pass(*r_, "velocity", encoder, r_->velocity_view, {.clear = false});
      cover::draw(motion, pass(), *pass().velocity, pass().wind_then_and_now);
      motion.end();
    }
    r_->queue.submit({encoder.finish()});
    r_->device.poll(ov_gpu::PollType::Wait);
    return {shots::read_rgba16f(*r_, r_->hdr_scene), shots::read_rgba16f(*r_, r_->velocity)};
  }

  // For a pixel centre: +1 when it lies inside one of the triangles by more than `margin` pixels, −1 when it
  // lies outside all of them by more than that, 0 when the rasteriser's own rounding decides.
  int coverage(const std::vector<std::array<float, 3>>& corners, std::uint32_t px, std::uint32_t py) const {
    const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
    constexpr float kMargin = 0.75f;
    bool near_edge = false;
    for (std::size_t t = 0; t + 2 < corners.size(); t += 3) {
      std::array<std::array<float, 2>, 3> s{};
      for (int k = 0; k < 3; ++k) {
        const auto& c = corners[t + k];
        const Vec4 clip = ov_base::mat4_apply(view_.view_proj, {c[0], c[1], c[2], 1.0f});
        s[k] = {(clip[0] / clip[3] * 0.5f + 0.5f) * kSide, (0.5f - clip[1] / clip[3] * 0.5f) * kSide};
      }
      const float area = (s[1][0] - s[0][0]) * (s[2][1] - s[0][1]) - (s[1][1] - s[0][1]) * (s[2][0] - s[0][0]);
      if (std::abs(area) < 1e-6f) continue;
      float least = 1e9f;
      for (int k = 0; k < 3; ++k) {
        const auto& a = s[k];
        const auto& b = s[(k + 1) % 3];
        const float len = std::hypot(b[0] - a[0], b[1] - a[1]);
        const float side = ((b[0] - a[0]) * (cy - a[1]) - (b[1] - a[1]) * (cx - a[0])) / len;
        least = std::min(least, area > 0 ? side : -side);
      }
      if (least > kMargin) return 1;
      if (least > -kMargin) near_edge = true;
    }
    return near_edge ? 0 : -1;
  }

  static constexpr Vec3 kEye{0.0f, 1.5f, 8.0f};
  std::unique_ptr<Renderer> r_;
  View view_;
};

bool drawn(const std::array<float, 4>& c) { return c[0] + c[1] + c[2] > 0.0f; }

TEST_F(CoverPicture, PlantsArePlacedLikeTheTwinAndThinnedKindsDrawNothing) {
  const Kind shown = quad_kind(0.0f, 1.0f);
  add_kinds({shown, quad_kind(0.0f, 0.0f)});  // kind 1 keeps no instance
  // A: variant 0, 2 m by 3 m, turned a tenth of a turn, leaning; B: variant 3 wraps to 1 (half as wide).
  const std::vector<Inst> plants{plant({-1.5f, 0, 0}, 2.0f, 3.0f, 0.1f, 0, 0.2f), plant({1.5f, 0, 0}, 2.0f, 2.0f, 0, 3, 0),
                                 plant({0.0f, 0, 2}, 3.0f, 3.0f, 0, 0, 0)};
  add_chunk(plants, {{0, 0, 2}, {2, 1, 3}});
  const auto [colour, velocity] = draw();
  ASSERT_EQ(pass().items.size(), 2u);
  std::vector<std::array<float, 3>> corners;
  for (std::size_t i = 0; i < 2; ++i) {
    const auto c = placed_corners(plants[i], quad_variants(), shown);
    corners.insert(corners.end(), c.begin(), c.end());
  }
  std::size_t in = 0, out = 0;
  for (std::uint32_t py = 0; py < kSide; ++py) {
    for (std::uint32_t px = 0; px < kSide; ++px) {
      const int want = coverage(corners, px, py);
      const auto& got = colour[py * kSide + px];
      if (want == 0) continue;
      EXPECT_EQ(drawn(got), want > 0) << px << ", " << py;
      if (want > 0) {
        ++in;
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isfinite(got[k]) && got[k] < 50.0f) << px << ", " << py;
        // The white picture under a neutral warmth: grey light.
        EXPECT_NEAR(got[0] / got[1], 1.0f, 0.25f);
      } else {
        ++out;
      }
    }
  }
  EXPECT_GT(in, 300u);
  EXPECT_GT(out, 3000u);
}

TEST_F(CoverPicture, VelocityHitsTheMainPixelsStillInCalmAirMovingInWind) {
  add_kinds({quad_kind(1.0f, 1.0f)});
  const std::vector<Inst> plants{plant({-1.0f, 0, 0}, 1.5f, 3.0f, 0.05f, 0, 0), plant({1.0f, 0, 1}, 1.5f, 3.0f, 0.3f, 1, 0)};
  add_chunk(plants, {{0, 0, 2}});
  Wind now = start_wind();
  now.misc[1] = 1.0f;
  for (const bool calm : {true, false}) {
    SCOPED_TRACE(calm ? "calm" : "wind");
    Wind before = now;
    if (!calm) before.misc[1] = 0.5f;  // the sway half a second earlier
    write_wind(r_->queue, pass(), now, before);
    const auto [colour, velocity] = draw();
    std::size_t hit = 0, moving = 0;
    for (std::size_t i = 0; i < colour.size(); ++i) {
      const bool by_velocity = velocity[i][0] != 0.5f || velocity[i][1] != 0.5f;
      ASSERT_EQ(drawn(colour[i]), by_velocity) << i % kSide << ", " << i / kSide;
      if (!by_velocity) continue;
      ++hit;
      if (std::hypot(velocity[i][0], velocity[i][1]) > 1e-4f) ++moving;
    }
    EXPECT_GT(hit, 200u);
    if (calm) {
      EXPECT_EQ(moving, 0u);
    } else {
      EXPECT_GT(moving, hit / 4);
    }
  }
}

// A figure record of the frame at render-space (x, z), its transform scaled by `scale`.
figures::FigureInstance figure_at(float x, float z, float scale) {
  figures::FigureInstance f;
  f.transform = {figures::Row{scale, 0, 0, 0}, figures::Row{0, scale, 0, 0}, figures::Row{0, 0, scale, 0},
                 figures::Row{x, 0.0f, z, 1.0f}};
  f.scale = scale;
  return f;
}

// The drawn pixels of a picture: how many, their mean column and their topmost row.
struct Drawn {
  std::size_t count = 0;
  double column = 0.0;
  std::size_t top = 0;
};

TEST_F(CoverPicture, FiguresOfTheFramePressThePlantsUnderThemDownAndAside) {
  // A plain windless kind on the left, a windy fluffy one on the right: the press holds for both.
  Kind fluffy = quad_kind(0.1f, 1.0f);
  fluffy.look[3] = 3.0f;
  add_kinds({quad_kind(0.0f, 1.0f), fluffy});
  const std::vector<Inst> plants{plant({-1.2f, 0, 4}, 1.0f, 3.0f, 0.0f, 0, 0),
                                 plant({1.2f, 0, 4}, 1.0f, 3.0f, 0.0f, 0, 0)};
  add_chunk(plants, {{0, 0, 1}, {1, 1, 2}});
  const Wind calm = start_wind();
  // The drawn pixels of one half of the picture, with `standing` as the frame's figures.
  const auto picture = [&](const std::vector<figures::FigureInstance>& standing, bool left) {
    r_->figures.frame.instances = standing;
    write_wind(r_->queue, pass(), calm, calm);
    const std::vector<std::array<float, 4>> colour = draw().first;
    Drawn d;
    d.top = kSide;
    for (std::size_t i = 0; i < colour.size(); ++i) {
      const std::size_t column = i % kSide;
      if (!drawn(colour[i]) || (column < kSide / 2) != left) continue;
      d.count += 1;
      d.column += static_cast<double>(column);
      d.top = std::min(d.top, i / kSide);
    }
    if (d.count > 0) d.column /= static_cast<double>(d.count);
    return d;
  };
  for (const bool left : {true, false}) {
    SCOPED_TRACE(left ? "plain kind, left" : "fluffy kind, right");
    const float x = left ? -1.2f : 1.2f, outward = left ? -1.0f : 1.0f;
    const Drawn free = picture({}, left);
    ASSERT_GT(free.count, 300u);
    // On its base: pressed to under half its height, not aside.
    const Drawn on = picture({figure_at(x, 4.0f, 1.0f)}, left);
    EXPECT_LT(on.count, free.count * 6 / 10);
    EXPECT_GT(on.top, free.top + 15);
    EXPECT_NEAR(on.column, free.column, 0.5);
    // A large figure 0.7 m to its outer side: pressed less, and leaning inward, away from the figure.
    const Drawn beside = picture({figure_at(x + 0.7f * outward, 4.0f, 1.75f)}, left);
    EXPECT_LT(beside.count, free.count * 9 / 10);
    EXPECT_GT(beside.count, on.count);
    EXPECT_GT((free.column - beside.column) * outward, 1.0);
    // Beyond the figure's reach, or beyond 24 m from the eye: as without figures.
    const Drawn off = picture({figure_at(x + 3.0f * outward, 4.0f, 1.0f), figure_at(x, -30.0f, 1.0f)}, left);
    EXPECT_EQ(off.count, free.count);
    EXPECT_EQ(off.column, free.column);
    EXPECT_EQ(off.top, free.top);
  }
}

TEST(CoverWind, StartsAsBuiltAndTreadersShiftIntoTheBlockBefore) {
  auto r = testing::offscreen_renderer(16, 16);
  shots::ensure_world(*r, {.cover = true});
  CoverPass& pass = r->world.passes().cover;
  ASSERT_TRUE(pass.depth && pass.main && pass.velocity);
  const auto read = [&r](const ov_gpu::Buffer& b) {
    const std::vector<std::byte> bytes = testing::read_buffer(*r, b, sizeof(Wind));
    Wind w;
    std::memcpy(&w, bytes.data(), sizeof w);
    return w;
  };
  EXPECT_EQ(read(pass.wind), start_wind());
  EXPECT_EQ(read(pass.wind_before), start_wind());
  EXPECT_EQ(start_wind().dir_base, (Vec4{1, 0, 0.3f, 0}));
  EXPECT_EQ(start_wind().misc, (Vec4{12, 0, 0, 0}));
  std::array<Vec4, 8> first{}, second{};
  first[0] = {1, 2, 0.8f, 1};
  second[3] = {4, 5, 1.2f, 0.5f};
  write_treaders(r->queue, pass, first);
  write_treaders(r->queue, pass, second);
  EXPECT_EQ(read(pass.wind).treaders, second);
  EXPECT_EQ(read(pass.wind_before).treaders, first);
  EXPECT_EQ(read(pass.wind).dir_base, start_wind().dir_base);  // the rest of the block is left alone
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The twin of the pick: the records within 24 m of the eye in xz, nearest first (the earlier record first at
// equal distance), at most eight, each as (x, z, clamp(0.8 scale, 0.6, 1.4), 1 − smoothstep(14.4, 24, d)).
std::array<Vec4, 8> twin_treaders(const std::vector<figures::FigureInstance>& records, Vec3 eye) {
  std::vector<std::pair<double, std::size_t>> near;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const double d =
        std::hypot(double{records[i].transform[3][0]} - eye[0], double{records[i].transform[3][2]} - eye[2]);
    if (d <= 24.0) near.push_back({d, i});
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::array<Vec4, 8> out{};
  for (std::size_t k = 0; k < std::min<std::size_t>(near.size(), 8); ++k) {
    const auto [d, i] = near[k];
    const double t = std::clamp((d - 14.4) / (24.0 - 14.4), 0.0, 1.0);
    out[k] = {records[i].transform[3][0], records[i].transform[3][2], std::clamp(0.8f * records[i].scale, 0.6f, 1.4f),
              static_cast<float>(1.0 - t * t * (3.0 - 2.0 * t))};
  }
  return out;
}

void expect_treaders(const std::array<Vec4, 8>& got, const std::array<Vec4, 8>& want) {
  for (std::size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(got[k][0], want[k][0]);
    EXPECT_EQ(got[k][1], want[k][1]);
    EXPECT_EQ(got[k][2], want[k][2]);
    EXPECT_NEAR(got[k][3], want[k][3], 1e-5f);
  }
}

TEST(CoverTreaders, AFramesFiguresNearestTheEyeTreadItsCoverAndNoneWithoutFigures) {
  auto r = testing::offscreen_renderer(32, 32);
  world::WorldParts parts;  // the ground as well: a world frame draws it
  parts.terrain = true;
  parts.cover = true;
  shots::ensure_world(*r, parts);
  const CoverPass& pass = r->world.passes().cover;
  const auto read = [&r](const ov_gpu::Buffer& b) {
    const std::vector<std::byte> bytes = testing::read_buffer(*r, b, sizeof(Wind));
    Wind w;
    std::memcpy(&w, bytes.data(), sizeof w);
    return w.treaders;
  };
  const Vec3 eye{3.0f, 1.7f, -2.0f};
  FrameInput input = shots::light_input(32, 32, shots::Look::Lit);
  input.camera.eye = eye;
  input.camera.view_proj = shots::look_at_perspective(eye, {3.0f, 1.0f, -12.0f}, 1.2f, 1.0f);
  input.camera.projection = input.camera.view_proj;
  // Twelve records around the eye: two past 24 m, one on the eye, two at the same distance, a small and a
  // large scale, the far ones fading; and, the next frame, the first four moved.
  std::vector<figures::FigureInstance> first;
  const std::array<std::array<float, 3>, 12> at{{{3, -2, 1},
                                                 {3, 30, 1},
                                                 {9, -2, 0.4f},
                                                 {-3, -2, 1},
                                                 {3, -22, 1},
                                                 {20, 8, 1},
                                                 {-14, -2, 1},
                                                 {4, 0, 1.2f},
                                                 {3, 16, 2.5f},
                                                 {-10, 10, 0.9f},
                                                 {12, -20, 1},
                                                 {27.5f, -2, 1}}};
  for (const auto& [x, z, scale] : at) first.push_back(figure_at(x, z, scale));
  std::vector<figures::FigureInstance> second = first;
  for (std::size_t i = 0; i < 4; ++i) second[i].transform[3][0] += 1.5f;
  ASSERT_GT(twin_treaders(first, eye)[7][3], 0.0f);  // all eight slots taken

  const std::array<Vec4, 8> none{};
  EXPECT_EQ(read(pass.wind), none);
  r->figures.frame.instances = first;
  frame(*r, input);
  expect_treaders(read(pass.wind), twin_treaders(first, eye));
  EXPECT_EQ(read(pass.wind_before), none);
  r->figures.frame.instances = second;
  frame(*r, input);
  expect_treaders(read(pass.wind), twin_treaders(second, eye));
  expect_treaders(read(pass.wind_before), twin_treaders(first, eye));
  r->figures.frame.instances.clear();
  frame(*r, input);
  EXPECT_EQ(read(pass.wind), none);
  expect_treaders(read(pass.wind_before), twin_treaders(second, eye));
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::cover

namespace ov_render::shots {
namespace {

TEST(CoverScene, TheMeadowIsGrownWithGreenCoverOverTheNearGround) {
  auto r = testing::offscreen_renderer(128, 128);
  draw_cover_scene(*r, false, 0.7f);
  const std::vector<std::array<float, 4>> bare = read_rgba16f(*r, r->hdr_scene);
  draw_cover_scene(*r, true, 0.7f);
  const std::vector<std::array<float, 4>> grown = read_rgba16f(*r, r->hdr_scene);
  const cover::CoverPass& pass = r->world.passes().cover;
  ASSERT_EQ(pass.items.size(), 2u);  // the tufts and the flowers of the one chunk
  EXPECT_GT(pass.instance_count, 8000u);
  // Below the horizon line, a good share of the pixels show cover; what shows it is green, and finite.
  std::size_t lower = 0, changed = 0;
  std::array<double, 3> sum{};
  for (std::uint32_t y = 80; y < 128; ++y) {
    for (std::uint32_t x = 0; x < 128; ++x) {
      const auto& a = bare[y * 128 + x];
      const auto& b = grown[y * 128 + x];
      ++lower;
      for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(b[k]) && b[k] >= 0.0f) << x << ", " << y;
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 1e-3f) continue;
      ++changed;
      for (int k = 0; k < 3; ++k) sum[k] += b[k];
    }
  }
  EXPECT_GT(changed, lower / 6) << changed << " of " << lower;
  EXPECT_GT(sum[1], sum[0]);
  EXPECT_GT(sum[1], 1.5 * sum[2]);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::shots
