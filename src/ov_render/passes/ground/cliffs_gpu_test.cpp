// The cliffs pass on lavapipe: chunk entries made, replaced, moved and removed, the culled key lists, and
// faces drawn through the depth prepass and on equal depth against a C++ twin of the foot and the shading.
#include "ov_base/mat4.hpp"
#include "ov_render/core/timing.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/frame/details/world.hpp"
#include "ov_render/passes/ground/cliffs.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ov_render::cliffs {
namespace {

// A rock face of one triangle, 20-byte vertices.
std::vector<std::byte> face_bytes() { return std::vector<std::byte>(3 * kVertexBytes, std::byte{7}); }

CliffMesh face(const std::vector<std::byte>& bytes, Vec3 lo = {0, 0, 0}, Vec3 hi = {10, 10, 10}) {
  return CliffMesh{bytes, 3, lo, hi, 1, 0};
}

TEST(CliffChunks, SetMoveAndRemove) {
  auto r = testing::offscreen_renderer(16, 16);
  CliffsPass pass = build(r->device, ov_gpu::BindGroup{});
  const std::vector<std::byte> bytes = face_bytes();
  timing::take_frame_counts();
  set_chunk(pass, r->device, r->queue, 5, face(bytes), {1, 2, 3});
  ASSERT_EQ(pass.chunks.count(5), 1u);
  EXPECT_EQ(pass.chunks.at(5).vertex_count, 3u);
  EXPECT_EQ(pass.changes, 1u);
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 2u);  // vertices and place
  move_chunk(pass, r->queue, 5, {1, 2, 3});                 // the same place writes nothing
  move_chunk(pass, r->queue, 9, {0, 0, 0});                 // nor an absent key
  EXPECT_EQ(timing::take_frame_counts().queue_writes, 0u);
  move_chunk(pass, r->queue, 5, {1, 2, 4});
  const timing::FrameCounts moved = timing::take_frame_counts();
  EXPECT_EQ(moved.queue_writes, 1u);
  EXPECT_EQ(moved.queue_write_bytes, 16u);
  EXPECT_EQ(pass.chunks.at(5).at, (Vec3{1, 2, 4}));
  // The cull list follows: the moved world box, in key order, gone with the entry.
  set_chunk(pass, r->device, r->queue, 2, face(bytes, {-1, -1, -1}, {1, 1, 1}), {0, 0, 0});
  ASSERT_EQ(pass.boxes.size(), 2u);
  EXPECT_EQ(pass.boxes[0].key, 2u);
  EXPECT_EQ(pass.boxes[1].key, 5u);
  EXPECT_EQ(pass.boxes[1].lo, (Vec3{1, 2, 4}));
  EXPECT_EQ(pass.boxes[1].hi, (Vec3{11, 12, 14}));
  set_chunk(pass, r->device, r->queue, 2, CliffMesh{}, {0, 0, 0});
  set_chunk(pass, r->device, r->queue, 5, CliffMesh{}, {0, 0, 0});  // an empty mesh removes
  EXPECT_TRUE(pass.chunks.empty());
  EXPECT_TRUE(pass.boxes.empty());
  set_chunk(pass, r->device, r->queue, 6, CliffMesh{}, {0, 0, 0});  // an absent key is no error
  EXPECT_EQ(pass.changes, 5u);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

TEST(CliffChunks, CullByPlanesThenHorizon) {
  const Mat4 view = shots::look_at_perspective({0, 5, 0}, {0, 5, -100}, 1.2f, 1.0f);
  std::vector<CullBox> chunks;
  std::vector<std::uint64_t> keys{77};
  cull(chunks, view, keys);
  EXPECT_TRUE(keys.empty());
  const auto chunk_at = [&chunks](std::uint64_t key, Vec3 at, Vec3 hi) {
    CliffChunk c;
    c.at = at;
    c.box_max = hi;
    set_box(chunks, key, &c);
  };
  // Stored out of key order: the list keeps key order.
  chunk_at(4, {-5, 0, -400}, {10, 800, 10});  // ahead, tall
  chunk_at(1, {-5, 0, -400}, {10, 20, 10});   // ahead, low
  chunk_at(3, {-5, 0, -5}, {10, 20, 10});     // around the eye: straddles the near plane
  chunk_at(2, {-5, 0, 40}, {10, 20, 10});     // behind
  cull(chunks, view, keys);
  EXPECT_EQ(keys, (std::vector<std::uint64_t>{1, 3, 4}));
  horizon::Horizon h;
  h.ready = true;
  h.eye = {0, 5, 0};
  for (horizon::Row& row : h.rows) row.slopes.fill(0.2f);
  cull(chunks, view, keys, &h);
  EXPECT_EQ(keys, (std::vector<std::uint64_t>{3, 4}));
}

namespace glsl = testing::glsl;
namespace twin = testing::twin;
using glsl::vec2;
using glsl::vec3;

// The shader's value noise and ragged foot, in C++.
float hash_twin(vec2 p) {
  vec3 q{glsl::fract(p.x * 0.1031f), glsl::fract(p.y * 0.1031f), glsl::fract(p.x * 0.1031f)};
  q = q + glsl::dot(q, vec3{q.y, q.z, q.x} + 33.33f);
  return glsl::fract((q.x + q.y) * q.z);
}
float noise_twin(vec2 p) {
  const vec2 i{std::floor(p.x), std::floor(p.y)};
  const vec2 f = p - i;
  const vec2 u = f * f * (vec2{3, 3} - 2.0f * f);
  const float a = glsl::mix(hash_twin(i), hash_twin(i + vec2{1, 0}), u.x);
  const float b = glsl::mix(hash_twin(i + vec2{0, 1}), hash_twin(i + vec2{1, 1}), u.x);
  return glsl::mix(a, b, u.y);
}
// How far below the foot's cut the fragment lies: negative is discarded.
float foot_margin(vec3 w, float off) {
  if (off >= 1.1f) return 1.0f;
  const vec2 q{w.x + w.z, w.y};
  const float rag = 0.6f * noise_twin(q * 0.9f) + 0.4f * noise_twin(q * 3.1f + 17.0f);
  return off - 1.1f * (rag * 1.2f - 0.1f);
}

// `rock_shade` with the prelude twins; no lamps, no ambient occlusion picture, no cloud shadow.
vec3 rock_shade_twin(const View& v, vec3 albedo, vec3 n, vec3 p, float shadow) {
  const vec3 ao = twin::ov_ao(1.0f, albedo, 1.0f);
  const vec3 sun = glsl::v3(v.sun_color);
  const float nl = glsl::dot(n, glsl::v3(v.sun_dir));
  const float facing = glsl::smoothstep(0.04f, 0.5f, nl);
  const float lit = facing * shadow;
  const vec3 shade = glsl::v3(v.shade) * (0.6f / std::max(twin::ov_luma(glsl::v3(v.shade)), 0.0001f));
  const float sky_blue = v.shade[3] * glsl::mix(1.4f, 1.2f, facing) * (1.0f - lit);
  const vec3 sky_fill = glsl::mix(glsl::v3(v.ground_light), glsl::v3(v.ambient), 0.5f * n.y + 0.5f);
  const vec3 sky = glsl::mix(glsl::v3(v.ambient), sky_fill, 0.4f);
  const vec3 bounce = sun * glsl::v3(v.bounce_tint) * v.rim_tint[3] * glsl::clamp(0.5f - 0.5f * n.y, 0.0f, 1.0f) *
                      (0.35f + 0.65f * shadow) * std::max(v.sun_dir[1], 0.0f);
  vec3 around = sky * glsl::mix(shade, glsl::splat(1.0f), lit) * 0.65f + 0.5f * bounce + twin::terrain_fill(v, n) * 0.15f;
  around = around + sun * glsl::mix(shade, shade * shade, 0.5f) * sky_blue;
  around = glsl::mix(around, glsl::splat(twin::ov_luma(around)), 0.85f * twin::ov_snow_lying(v, p.y));
  around = glsl::mix(around, twin::ov_luma(around) * vec3{0.8f, 0.95f, 1.6f}, 0.65f * (1.0f - lit));
  const vec3 light = sun * lit + around * ao + twin::lamp_light(v, p, n);
  const vec3 to_eye = glsl::v3(v.eye) - p;
  const vec3 view_dir = to_eye / std::max(glsl::length(to_eye), 0.0001f);
  vec3 c = albedo * twin::kInvPi * light + sun * shade * shade * (twin::kInvPi * 0.035f * sky_blue) * ao;
  if (v.light[1] > 0.0f) {
    c = c + sun * glsl::v3(v.rim_tint) * albedo * twin::kInvPi * v.light[1] *
                powf(std::max(1.0f - glsl::clamp(glsl::dot(n, view_dir), 0.0f, 1.0f), 1e-8f), v.light[2]) *
                glsl::clamp(0.5f * nl + 0.5f, 0.0f, 1.0f) * shadow * ao;
  }
  return c * (1.0f - 0.22f * twin::ov_wet(v, p));
}

struct CliffVertex {
  Vec3 pos;
  std::array<std::int8_t, 4> normal;
  std::array<std::uint8_t, 4> color;
};
static_assert(sizeof(CliffVertex) == kVertexBytes);

// A flat face through the place, facing `n` (horizontal), 80 m wide and from y −10 to 30; the height above
// the foot runs from `off_low` at the bottom to `off_high` at the top.
std::vector<CliffVertex> flat_face(Vec3 n, std::uint8_t look, float off_low, float off_high) {
  const Vec3 t{n[2], 0.0f, -n[0]};  // to the right, seen from the front: the corners run counter-clockwise
  const auto corner = [&](float along, float y, float off) {
    return CliffVertex{{t[0] * along, y, t[2] * along},
                       {static_cast<std::int8_t>(std::lround(n[0] * 127)), 0,
                        static_cast<std::int8_t>(std::lround(n[2] * 127)), static_cast<std::int8_t>(look)},
                       {150, 140, 130, static_cast<std::uint8_t>(std::lround(off / 8.0f * 255.0f))}};
  };
  const CliffVertex a = corner(-40, -10, off_low), b = corner(40, -10, off_low), c = corner(40, 30, off_high),
                    d = corner(-40, 30, off_high);
  return {a, b, c, a, c, d};
}

class CliffPicture : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kSide = 96;
  void SetUp() override {
    r_ = testing::offscreen_renderer(kSide, kSide);
    shots::ensure_world(*r_, {.cliff_faces = true});
  }
  void TearDown() override { EXPECT_EQ(r_->health->gpu_errors.load(), 0u); }
  CliffsPass& pass() { return r_->world.passes().cliff_faces; }
  // Draws chunk 1 from `eye` toward the origin: "depth cliffs" with the depth pipeline, then the equal one.
  std::vector<std::array<float, 4>> draw(const std::vector<CliffVertex>& face, Vec3 eye, Vec3 sun, View& main) {
    set_chunk(pass(), r_->device, r_->queue, 1,
              {std::as_bytes(std::span(face)), static_cast<std::uint32_t>(face.size()), {-40, -10, -40}, {40, 30, 40}, 1, 0},
              {0, 0, 0});
    FrameInput input = shots::light_input(kSide, kSide, shots::Look::Lit);
    input.camera.eye = eye;
    input.camera.view_proj = shots::look_at_perspective(eye, {0, 5, 0}, 1.2f, 1.0f);
    input.camera.projection = input.camera.view_proj;
    input.light.sun_dir = sun;
    main = write_frame_views(*r_, input, nullptr);
    const std::vector<std::uint64_t> keys{1};
    ov_gpu::CommandEncoder encoder = r_->device.create_command_encoder("cliffs shot");
    {
      ov_gpu::RenderPass depth = begin_scene_pass(*r_, "depth", encoder, r_->hdr_scene_view,
                                                  {.clear = true, .clear_color = {0, 0, 0, 0}});
      cliffs::draw(pass(), depth, *pass().depth, Selector::Prepass, keys);
      depth.end();
      ov_gpu::RenderPass colour = begin_scene_pass(*r_, "cliffs", encoder, r_->hdr_scene_view, {.clear = false});
      cliffs::draw(pass(), colour, *pass().equal, Selector::Prepass, keys);
      cliffs::draw(pass(), colour, *pass().main, Selector::NoPrepass, keys);
      colour.end();
    }
    r_->queue.submit({encoder.finish()});
    r_->device.poll(ov_gpu::PollType::Wait);
    return shots::read_rgba16f(*r_, r_->hdr_scene);
  }
  // Where the ray through the pixel centre meets the vertical plane through the origin facing n.
  static vec3 on_face(const View& v, Vec3 n, std::uint32_t px, std::uint32_t py) {
    const float nx = (static_cast<float>(px) + 0.5f) / kSide * 2.0f - 1.0f;
    const float ny = 1.0f - (static_cast<float>(py) + 0.5f) / kSide * 2.0f;
    const Vec4 a = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 1.0f, 1.0f});
    const Vec4 b = ov_base::mat4_apply(v.inv_view_proj, {nx, ny, 0.5f, 1.0f});
    const vec3 p{a[0] / a[3], a[1] / a[3], a[2] / a[3]}, q{b[0] / b[3], b[1] / b[3], b[2] / b[3]};
    const vec3 nn{n[0], n[1], n[2]};
    const float t = glsl::dot(p, nn) / (glsl::dot(p, nn) - glsl::dot(q, nn));
    return p + (q - p) * t;
  }
  std::unique_ptr<Renderer> r_;
};

TEST_F(CliffPicture, LitAndUnlitFacesMatchTheTwinWithThePlaceholderPaint) {
  const float h = std::sqrt(0.5f);
  const Vec3 n{h, 0, h};
  struct Case {
    const char* name;
    Vec3 sun;
  };
  for (const Case& c : {Case{"sun on the face", {0.55f, 0.6f, 0.58f}}, Case{"sun behind", {-0.6f, 0.5f, -0.62f}}}) {
    SCOPED_TRACE(c.name);
    const float len = std::hypot(c.sun[0], c.sun[1], c.sun[2]);
    View v;
    const auto pixels = draw(flat_face(n, 0, 8, 8), {25, 5, 25}, {c.sun[0] / len, c.sun[1] / len, c.sun[2] / len}, v);
    // The facet tone of a flat face: its flat normal is n.
    const float tone = hash_twin({std::floor(n[0] * 23.0f) + 0.5f, std::floor(n[2] * 23.0f) + 0.5f}) - 0.5f;
    const float paint = glsl::mix(1.0f, 2.0f * 128.0f / 255.0f, 0.12f);  // the placeholder texel
    const vec3 nn{n[0], n[1], n[2]};
    std::size_t compared = 0;
    float worst = 0.0f;
    for (std::uint32_t py = 0; py < kSide; ++py) {
      for (std::uint32_t px = 0; px < kSide; ++px) {
        const vec3 w = on_face(v, n, px, py);
        if (!(w.y > -9.5f && w.y < 29.5f && std::abs(w.x - w.z) / std::sqrt(2.0f) < 39.5f)) continue;
        vec3 albedo = twin::srgb_to_linear({150 / 255.0f, 140 / 255.0f, 130 / 255.0f}) * (1.0f + 0.44f * tone) * paint;
        const float rag = 0.6f * noise_twin(vec2{w.x, w.z} * 0.35f) + 0.4f * noise_twin(vec2{w.x, w.z} * 1.3f + 7.0f) - 0.5f;
        const float tuft = 0.85f + 0.3f * noise_twin(vec2{w.x, w.z} * 0.21f + 3.0f);
        albedo = glsl::mix(albedo, vec3{0.09f, 0.17f, 0.035f} * tuft, glsl::smoothstep(0.59f, 0.65f, 0.14f * rag));
        albedo = glsl::mix(albedo, vec3{0.82f, 0.86f, 0.93f}, twin::ov_snow_cover(v, w, nn));
        const vec3 want = twin::world_air(v, rock_shade_twin(v, albedo, nn, w, 1.0f), w);
        const auto& got = pixels[py * kSide + px];
        ASSERT_GT(got[0] + got[1] + got[2], 0.0f) << px << ", " << py << " is not drawn";
        for (int k = 0; k < 3; ++k) {
          const float want_k = k == 0 ? want.x : (k == 1 ? want.y : want.z);
          const float err = std::abs(got[k] - want_k) / std::max(want_k, 0.05f);
          worst = std::max(worst, err);
        }
        ++compared;
      }
    }
    EXPECT_GT(compared, kSide * kSide / 2);
    EXPECT_LT(worst, 3e-3f);
  }
}

TEST_F(CliffPicture, TheFootBreaksUpBelowAMetreAndATenth) {
  // A face looking along +x: the foot noise varies along z and y. Off runs 0 at y = −10 to 8 at y = 30.
  const Vec3 n{1, 0, 0};
  View v;
  const auto pixels = draw(flat_face(n, 0, 0, 8), {35, 5, 0}, {0.6f, 0.8f, 0.0f}, v);
  std::size_t gone = 0, kept_low = 0, high = 0;
  for (std::uint32_t py = 0; py < kSide; ++py) {
    for (std::uint32_t px = 0; px < kSide; ++px) {
      const vec3 w = on_face(v, n, px, py);
      if (!(w.y > -9.5f && w.y < 29.5f && std::abs(w.z) < 39.5f)) continue;
      const float off = 8.0f * (w.y + 10.0f) / 40.0f;
      const auto& got = pixels[py * kSide + px];
      const bool drawn = got[0] + got[1] + got[2] > 0.0f;  // the pass clears to black
      if (off >= 1.12f) {
        EXPECT_TRUE(drawn) << "above the foot at " << px << ", " << py;
        ++high;
        continue;
      }
      const float margin = foot_margin(w, off);
      if (std::abs(margin) < 0.03f) continue;  // the pixel's own rounding decides
      EXPECT_EQ(drawn, margin > 0.0f) << px << ", " << py << " off " << off;
      ++(margin > 0.0f ? kept_low : gone);
    }
  }
  EXPECT_GT(high, 1000u);
  EXPECT_GT(gone, 20u);
  EXPECT_GT(kept_low, 20u);
}

}  // namespace
}  // namespace ov_render::cliffs
