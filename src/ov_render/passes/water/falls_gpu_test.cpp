// Pools and falls on lavapipe: a pool's disc against a C++ twin of its fade and glow colour, no pass at a
// glow of 0.02; the falls' near and far geometry split at 420 m from the fall's middle; a far ribbon's
// widening, least width and pull towards the eye against a C++ twin of the vertex stage; the mesh slots'
// emptying and reuse, and the block uploaded by the foam alone.
#include "ov_render/passes/water/falls.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ov_render::falls {
namespace {

constexpr std::uint32_t kSide = 64;

float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

class FallsGpu : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = testing::offscreen_renderer(kSide, kSide).release();
    falls_ = new FallsPass(falls_pass(renderer_->device, renderer_->frame_view_layout, ov_gpu::TextureFormat::Rgba16Float));
    pools_ = new pools::PoolsPass(
        pools::pools_pass(renderer_->device, renderer_->frame_view_layout, ov_gpu::TextureFormat::Rgba16Float));
  }
  static void TearDownTestSuite() {
    delete pools_;
    delete falls_;
    delete renderer_;
  }

  // The view of `eye` looking at `target` with a vertical field of `fov`, the scene cleared black at depth 0.
  static View begin(Vec3 eye, Vec3 target, float fov) {
    FrameInput in = shots::ground_input(kSide, kSide, eye, target);
    in.camera.view_proj = shots::look_at_perspective(eye, target, fov, 1.0f);
    const View v = write_frame_views(*renderer_, in, nullptr);
    ov_gpu::CommandEncoder encoder = renderer_->device.create_command_encoder("falls test clear");
    begin_scene_pass(*renderer_, "clear", encoder, renderer_->hdr_scene_view, {.clear = true, .clear_color = {0, 0, 0, 0}})
        .end();
    renderer_->queue.submit({encoder.finish()});
    return v;
  }
  template <typename Record>
  static std::vector<std::array<float, 4>> draw(Record record) {
    ov_gpu::CommandEncoder encoder = renderer_->device.create_command_encoder("falls test");
    record(encoder);
    renderer_->queue.submit({encoder.finish()});
    return shots::read_rgba16f(*renderer_, renderer_->hdr_scene);
  }

  static Renderer* renderer_;
  static FallsPass* falls_;
  static pools::PoolsPass* pools_;
};

Renderer* FallsGpu::renderer_ = nullptr;
FallsPass* FallsGpu::falls_ = nullptr;
pools::PoolsPass* FallsGpu::pools_ = nullptr;

bool lit(const std::array<float, 4>& t) { return t[0] + t[1] + t[2] > 1e-4f; }

TEST_F(FallsGpu, APoolFadesFromItsCentreInItsGlowColourAndAWeakGlowDrawsNone) {
  const View view = begin({0.0f, 10.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, 1.2f);
  const pools::PoolInstance pool{{0.0f, 0.0f, 0.0f, 3.0f}, {0.0f, 1.0f, 0.0f, 0.0f}};
  for (const auto& [glow, drawn] : {std::pair{0.02f, false}, std::pair{0.021f, true}, std::pair{2.0f, true}}) {
    begin({0.0f, 10.0f, 4.0f}, {0.0f, 0.0f, 0.0f}, 1.2f);
    pools::set_pools(*pools_, renderer_->device, renderer_->queue, std::span(&pool, 1), glow);
    bool recorded = false;
    const auto picture =
        draw([&](ov_gpu::CommandEncoder& e) { recorded = pools::record_pools(*pools_, scene_context(*renderer_), e); });
    EXPECT_EQ(recorded, drawn) << glow;
    const bool any = std::any_of(picture.begin(), picture.end(), lit);
    EXPECT_EQ(any, drawn) << glow;
    if (glow < 1.0f) continue;
    // The twin: (1 − smoothstep(0.1, 1, r))² of the colour, r the distance from the centre over the radius.
    const Vec4 colour = pools::pool_colour(glow);
    const Mat4 inv = ov_base::mat4_inverse(view.view_proj);
    int compared = 0;
    for (std::uint32_t y = 0; y < kSide; y += 3) {
      for (std::uint32_t x = 0; x < kSide; x += 3) {
        const float u = 2.0f * (static_cast<float>(x) + 0.5f) / kSide - 1.0f;
        const float v = 1.0f - 2.0f * (static_cast<float>(y) + 0.5f) / kSide;
        const Vec4 a = ov_base::mat4_apply(inv, {u, v, 1.0f, 1.0f});
        const Vec4 b = ov_base::mat4_apply(inv, {u, v, 0.01f, 1.0f});
        const float ay = a[1] / a[3], by = b[1] / b[3];
        const float s = ay / (ay - by);
        const float px = a[0] / a[3] + s * (b[0] / b[3] - a[0] / a[3]);
        const float pz = a[2] / a[3] + s * (b[2] / b[3] - a[2] / a[3]);
        const float r = std::hypot(px, pz) / 3.0f;
        const float fade = 1.0f - smooth(0.1f, 1.0f, r);
        const float want = fade * fade * std::exp(-std::pow(view.fog_color[3] * std::hypot(px, 10.0f, pz - 4.0f), 2.0f));
        const auto& got = picture[y * kSide + x];
        for (int k = 0; k < 3; ++k) {
          EXPECT_NEAR(got[k], colour[static_cast<std::size_t>(k)] * want, 3e-3f * colour[1] + 1e-4f) << x << ", " << y;
        }
        compared += r < 1.0f ? 1 : 0;
      }
    }
    EXPECT_GT(compared, 40);
  }
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// A quad standing across the view at depth `z` (eye at the origin looking down −z), `half` metres either side
// of `x` and 20 m either side of y = 0: a far ribbon (its width in `wide`, `fall.z` 0 so that every pixel
// is inside its sides) or a near sheet, both with the middle `mid`.
std::vector<FallVertex> quad(float z, float half, bool ribbon, Vec4 mid, float x = 0.0f) {
  std::vector<FallVertex> out;
  for (const float side : {-1.0f, 1.0f}) {
    for (const float y : {-20.0f, 20.0f}) {
      FallVertex v;
      v.pos = {x + side * half, y, z, ribbon ? 1.0f : 0.0f};
      v.fall = {0.5f, 20.0f - y, 0.0f, ribbon ? 2.0f : 0.0f};
      v.wide = ribbon ? Vec4{side * half, 0.0f, 0.0f, 0.0f} : Vec4{};
      v.mid = mid;
      out.push_back(v);
    }
  }
  return out;
}

// The lit columns of the picture's middle row.
std::pair<int, int> lit_columns(const std::vector<std::array<float, 4>>& picture) {
  int first = -1, last = -1;
  for (std::uint32_t x = 0; x < kSide; ++x) {
    if (!lit(picture[(kSide / 2) * kSide + x])) continue;
    if (first < 0) first = static_cast<int>(x);
    last = static_cast<int>(x);
  }
  return {first, last};
}

TEST_F(FallsGpu, NearGeometryShowsWithin420MetresOfTheMiddleAndFarGeometryFromThere) {
  // The sheet to the left, the ribbon to the right, their fall's middle straight ahead.
  std::vector<FallVertex> vertices = quad(-400.0f, 6.0f, false, {0.0f, 0.0f, 0.0f, 0.0f}, -12.0f);
  const std::vector<FallVertex> ribbon = quad(-400.0f, 6.0f, true, {}, 12.0f);
  vertices.insert(vertices.end(), ribbon.begin(), ribbon.end());
  const std::vector<std::uint32_t> indices{0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6};
  for (const auto& [middle, near_shown] : {std::pair{420.0f, false}, std::pair{419.5f, true}}) {
    for (FallVertex& v : vertices) v.mid = {0.0f, 0.0f, -middle, 0.0f};
    upload_mesh(falls_->falls, renderer_->device, renderer_->queue, vertices, indices);
    begin({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0.12f);
    const auto picture =
        draw([&](ov_gpu::CommandEncoder& e) { EXPECT_TRUE(record_falls(*falls_, scene_context(*renderer_), e)); });
    const auto at = [&](std::uint32_t x) { return lit(picture[(kSide / 2) * kSide + x]); };
    EXPECT_EQ(at(kSide / 2 - 18), near_shown) << middle;
    EXPECT_EQ(at(kSide / 2 + 18), !near_shown) << middle;
  }
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// The vertex stage's far ribbon, in C++: widened by the gain towards 4 × 420 m, at least 0.00125 m a metre of
// distance on either side, then pulled towards the eye by 0.04 of the distance (at most 90 m).
Vec3 ribbon_vertex(const FallVertex& v, const FallsBlock& block) {
  const Vec3 p{v.pos[0], v.pos[1], v.pos[2]};
  const float half = std::hypot(v.wide[0], v.wide[1], v.wide[2]);
  const float away = std::hypot(p[0], p[1], p[2]);
  const float gain = 1.0f + (block.far[2] - 1.0f) * smooth(block.far[3], 4.0f * block.far[3], away);
  const float want = std::max(half * gain, away * block.far[1] * 0.5f);
  Vec3 q{p[0] + v.wide[0] / half * (want - half), p[1] + v.wide[1] / half * (want - half),
         p[2] + v.wide[2] / half * (want - half)};
  const float reach = std::hypot(q[0], q[1], q[2]);
  const float pull = std::min(90.0f, 0.04f * away);
  for (int k = 0; k < 3; ++k) q[k] -= q[k] / reach * pull;
  return q;
}

TEST_F(FallsGpu, AFarRibbonWidensKeepsItsLeastWidthAndIsPulledTowardsTheEye) {
  // At 1680 m the gain is the whole 1.6: 5 m becomes 8 m; 0.1 m is below the least half width of 2.1 m.
  for (const auto& [half, want_half] : {std::pair{5.0f, 8.0f}, std::pair{0.1f, 2.1f}}) {
    const std::vector<FallVertex> vertices = quad(-1680.0f, half, true, {0.0f, 0.0f, -1680.0f, 0.0f});
    upload_mesh(falls_->falls, renderer_->device, renderer_->queue, vertices, std::vector<std::uint32_t>{0, 1, 3, 0, 3, 2});
    const View view = begin({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 0.03f);
    const auto picture = draw([&](ov_gpu::CommandEncoder& e) { record_falls(*falls_, scene_context(*renderer_), e); });
    const Vec3 moved = ribbon_vertex(vertices[3], falls_->pending);
    EXPECT_NEAR(moved[0], want_half * (1680.0f - std::min(90.0f, 0.04f * 1680.0f)) / 1680.0f, 0.05f * want_half);
    EXPECT_NEAR(std::hypot(moved[0], moved[1], moved[2]), std::hypot(want_half, 20.0f, 1680.0f) - 0.04f * 1680.12f,
                0.05f);
    const Vec4 c = ov_base::mat4_apply(view.view_proj, {moved[0], moved[1], moved[2], 1.0f});
    const float right = (c[0] / c[3] * 0.5f + 0.5f) * kSide;
    const auto [first, last] = lit_columns(picture);
    ASSERT_GE(first, 0) << half;
    EXPECT_NEAR(static_cast<float>(last + 1), right, 1.0f) << half;
    EXPECT_NEAR(static_cast<float>(first), static_cast<float>(kSide) - right, 1.0f) << half;
  }
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

TEST_F(FallsGpu, SlotsEmptyWithoutIndicesAreKeptWhileLargeEnoughAndTheFoamAloneUploadsTheBlock) {
  const std::vector<FallVertex> four = quad(-30.0f, 2.0f, false, {});
  const std::vector<std::uint32_t> six{0, 1, 3, 0, 3, 2};
  MeshSlot slot;
  upload_mesh(slot, renderer_->device, renderer_->queue, four, six);
  EXPECT_FALSE(slot.empty());
  EXPECT_EQ(slot.vertex_capacity, 256u);
  EXPECT_EQ(slot.index_capacity, 32u);
  const auto* kept = slot.vertices.impl().get();
  upload_mesh(slot, renderer_->device, renderer_->queue, std::span(four).first(3), std::span(six).first(3));
  EXPECT_EQ(slot.vertices.impl().get(), kept) << "large enough: kept";
  EXPECT_EQ(slot.index_count, 3u);
  const std::vector<FallVertex> five(5, four[0]);
  upload_mesh(slot, renderer_->device, renderer_->queue, five, six);
  EXPECT_EQ(slot.vertex_capacity, 512u);
  upload_mesh(slot, renderer_->device, renderer_->queue, four, {});
  EXPECT_TRUE(slot.empty());
  EXPECT_FALSE(slot.vertices.valid());

  // The foam alone: no falls pass, the foam pass uploads the pending block.
  FallsPass& pass = *falls_;
  upload_mesh(pass.falls, renderer_->device, renderer_->queue, {}, {});
  upload_mesh(pass.foam, renderer_->device, renderer_->queue, four, six);
  pass.pending.wind = {0.0f, 1.0f, 0.8f, 0.0f};
  begin({0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}, 1.0f);
  bool falls_drawn = true, foam_drawn = false;
  draw([&](ov_gpu::CommandEncoder& e) {
    falls_drawn = record_falls(pass, scene_context(*renderer_), e);
    foam_drawn = record_foam(pass, scene_context(*renderer_), e);
  });
  EXPECT_FALSE(falls_drawn);
  EXPECT_TRUE(foam_drawn);
  EXPECT_TRUE(pass.any_uploaded);
  EXPECT_EQ(pass.uploaded, pass.pending);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::falls
