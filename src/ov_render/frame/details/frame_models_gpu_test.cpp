#include "ov_render/frame/details/frame_models.hpp"

#include "ov_render/face/renderer/shader_blocks.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/ground/building_kit_textures.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/passes/models/material.hpp"
#include "ov_render/testing/model_fixture.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/prelude_twin.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ov_render::frame_models_test {
namespace {

constexpr std::uint32_t kFrameSide = 32;

// How the cube is made and placed.
struct Cube {
  float glow = 0.0f;  // its vertices' pane glow (0 none, from 0.75 a lantern's)
  float part = 0.0f;  // its vertices' kit part, when it has no glow
  float look = 0.0f;  // its material's look (0 plain, 1 stone, 2 stream stone)
  std::optional<terrain::GroundDetail> detail{};  // the model record's shading (the renderer's own when none)
  Vec3 tint{1.0f, 1.0f, 1.0f};                  // its instance's
  std::uint8_t kit_surface = 0;                 // its instance's
  float relief = 0.0f;                          // its material's relief switch (`params.z`)
  std::optional<std::array<std::uint8_t, 4>> relief_texel{};  // its relief picture's one texel ("flat normal")
  float leaf = -1.0f;               // its vertices' leaf weight (from 0 tree geometry)
  std::array<std::uint8_t, 4> colour{255, 255, 255, 255};  // its vertices'
  std::uint8_t pipeline_class = 0;  // its material's variant and its batches' class (2 cut out)
};

// A cube of half size 1 about the origin, counter-clockwise seen from outside, as slot 0 of the renderer's
// model table (one part, one level, one white material in the depth prepass), placed once.
void cube_model(Renderer& r, const Cube& cube = {}) {
  const float glow = cube.glow;
  models::Models& m = cube.detail ? renderer_models(r, *cube.detail) : renderer_models(r);
  std::vector<models::ModelVertex> vertices;
  std::vector<std::uint32_t> indices;
  const auto face = [&](Vec3 n, Vec3 u, Vec3 v) {
    const auto base = static_cast<std::uint32_t>(vertices.size());
    for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
      models::ModelVertex vertex;
      for (int k = 0; k < 3; ++k) vertex.pos[k] = n[k] + a * u[k] + b * v[k];
      vertex.normal = n;
      vertex.uv = {0.5f + 0.5f * a, 0.5f + 0.5f * b};
      vertex.color = cube.colour;
      vertex.extra[0] = cube.leaf;
      vertex.extra[2] = glow > 0.0f ? -glow : cube.part;
      vertices.push_back(vertex);
    }
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  face({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
  face({0, 0, -1}, {-1, 0, 0}, {0, 1, 0});
  face({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
  face({-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
  face({0, 1, 0}, {1, 0, 0}, {0, 0, -1});
  face({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
  models::ModelSlot slot = testing::cube_slot({.levels = 1, .radius = 1.8f, .pipeline_class = cube.pipeline_class});
  slot.meshes[0].index_count = 36;
  const std::array<std::uint8_t, 4> white{255, 255, 255, 255};
  r.queue.write_texture({m.white}, std::as_bytes(std::span(&white, 1)), {0, 4, 1}, {1, 1, 1});
  ov_gpu::Texture relief = m.flat_normal;
  if (cube.relief_texel) {
    relief = r.device.create_texture({.label = "test relief", .size = {1, 1, 1},
                                      .format = ov_gpu::TextureFormat::Rgba8Unorm,
                                      .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
    r.queue.write_texture({relief}, std::as_bytes(std::span(*cube.relief_texel)), {0, 4, 1}, {1, 1, 1});
  }
  slot.materials = {models::material(m.materials, r.device, m.white, relief, {.params = {0, 0, cube.relief, cube.look}},
                                     cube.pipeline_class, 1)};
  slot.vertices = r.device.create_buffer({"test vertices", vertices.size() * sizeof(models::ModelVertex),
                                          ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  slot.indices = r.device.create_buffer(
      {"test indices", indices.size() * 4, ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst});
  r.queue.write_buffer(slot.vertices, 0, std::as_bytes(std::span(vertices)));
  r.queue.write_buffer(slot.indices, 0, std::as_bytes(std::span(indices)));
  m.state.table = {slot};
  std::vector<models::ModelInstance> placed = {testing::placed(0, {0, 0, 0})};
  placed[0].tint = cube.tint;
  placed[0].kit_surface = cube.kit_surface;
  models::set_instance_group(m.state.groups, m.state.table, 1, {}, placed, 0);
}

FrameInput looking_at_the_cube() {
  FrameInput in = shots::light_input(kFrameSide, kFrameSide, shots::Look::Anchor);
  in.camera.eye = {0.0f, 5.0f, 2.0f};  // the middle of the picture on the lit top face
  in.camera.view_proj = shots::look_at_perspective(in.camera.eye, {0.0f, 0.0f, 0.0f}, 1.5707964f, 1.0f);
  in.camera.projection = in.camera.view_proj;
  return in;
}

// The snow-depth piece's hash and noise, and the factor its stone detail gives a grey stone's top face 1 m
// above its root (no courses, streaks or damp foot there): its cracks and its lichen, channel by channel.
float sd_hash(float x, float y, float z) {
  const auto bits = [](float v) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::floor(v))); };
  std::uint32_t h = (bits(x) * 1597334677u) ^ (bits(y) * 3812015801u) ^ (bits(z) * 2798796415u);
  h = (h ^ (h >> 16u)) * 2246822519u;
  h ^= h >> 13u;
  return static_cast<float>(h) / 4294967295.0f;
}
float sd_hash2(float x, float y) { return sd_hash(x, y, 17.0f); }
float sd_noise2(float x, float y) {
  const float ix = std::floor(x), iy = std::floor(y);
  const float fx = x - ix, fy = y - iy;
  const float ux = fx * fx * (3.0f - 2.0f * fx), uy = fy * fy * (3.0f - 2.0f * fy);
  const auto mix = [](float a, float b, float t) { return a + (b - a) * t; };
  return mix(mix(sd_hash2(ix, iy), sd_hash2(ix + 1, iy), ux), mix(sd_hash2(ix, iy + 1), sd_hash2(ix + 1, iy + 1), ux),
             uy);
}
float smooth(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}
Vec3 top_detail(float x, float z) {
  constexpr float kDensity = 96.0f;
  const float tx = std::floor(x * kDensity), tz = std::floor(z * kDensity);
  const float px = (tx + 0.5f) / kDensity, pz = (tz + 0.5f) / kDensity;
  float k = 1.0f;
  const float cn = sd_noise2(px * 2.2f + 11.0f, pz * 2.2f + 11.0f) +
                   0.1f * (sd_noise2(px * 8.0f + 3.0f, pz * 8.0f + 3.0f) - 0.5f);
  const float cw = std::abs(cn - 0.5f);
  if (cw < 0.011f) {
    k = 0.5f;
  } else if (cw < 0.02f && cn > 0.5f) {
    k = 1.14f;
  }
  const float lp = sd_noise2(px * 1.3f + 21.0f, pz * 1.3f + 21.0f);
  const float cx = std::floor(tx / 5.0f), cz = std::floor(tz / 5.0f);
  if (sd_hash2(cx + 41.0f, cz + 41.0f) < 0.03f + 0.22f * smooth(0.55f, 0.8f, lp) &&
      sd_hash2(tx + 9.0f, tz + 9.0f) < 0.75f) {
    const float pick = sd_hash2(cx + 43.0f, cz + 43.0f);
    const Vec3 lichen = pick < 0.6f    ? Vec3{1.18f, 1.26f, 1.02f}
                        : pick < 0.85f ? Vec3{1.3f, 1.2f, 0.62f}
                                       : Vec3{1.3f, 0.9f, 0.5f};
    const float shade = 0.95f + 0.15f * sd_hash2(tx + 3.7f, tz + 3.7f);
    return {lichen[0] * shade, lichen[1] * shade, lichen[2] * shade};
  }
  return {k, k, k};
}

bool lit(const std::array<float, 4>& texel) { return texel[0] + texel[1] + texel[2] > 0.0f; }

TEST(FrameModels, AFrameDrawsItsModelsWithTheCullOffAndOn) {
  std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
  frame(*r, looking_at_the_cube());
  EXPECT_FALSE(r->models.has_value()) << "no model asked for: none made";
  cube_model(*r);
  const FrameInput in = looking_at_the_cube();
  for (const bool culled : {false, true}) {
    r->hiz->gate.worthwhile = culled;
    frame(*r, in);
    EXPECT_EQ(r->cull.run, culled);
    EXPECT_EQ(r->cull.use_culled, culled);
    const std::vector<std::array<float, 4>> picture = shots::read_rgba16f(*r, r->hdr_scene);
    ASSERT_EQ(picture.size(), std::size_t{kFrameSide} * kFrameSide);
    EXPECT_TRUE(lit(picture[16 * kFrameSide + 16])) << culled;
    EXPECT_FALSE(lit(picture[1 * kFrameSide + 1])) << culled;
    // The output path's draw, then the cube's in the main view and in the shadow views.
    const models::PrepareStats& prepared = r->models->state.stats;
    EXPECT_GE(prepared.draws, 2u);
    EXPECT_EQ(r->stats.draws, 1 + prepared.draws);
    EXPECT_EQ(r->stats.triangles, 1 + 12 * prepared.draws);
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// The GPU timing labels of the frame before the last, in order, a pass's scopes split from its name when the
// device times them together.
std::vector<std::string> timed_labels(Renderer& r) {
  std::vector<std::string> labels;
  if (!r.timer || !r.timer->latest()) return labels;
  for (const timing::TimingSpan& span : r.timer->latest()->spans) {
    std::size_t from = 0;
    for (std::size_t plus = span.name.find('+'); plus != std::string::npos; plus = span.name.find('+', from)) {
      labels.push_back(span.name.substr(from, plus - from));
      from = plus + 1;
    }
    labels.push_back(span.name.substr(from));
  }
  return labels;
}

// The depth prepass is one pass "depth" for everything when the cull does not run, and for the occluders when
// it does, ending there for the pyramid and the cull; "depth rest" then draws the other models and the cards.
TEST(FrameModels, TheDepthPrepassIsOnePassUntilTheCullSplitsIt) {
  std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
  if (!r->timer) GTEST_SKIP() << "no timestamp queries on this device";
  cube_model(*r);
  const FrameInput in = looking_at_the_cube();
  const struct {
    bool culled;
    std::vector<std::string> labels;
  } cases[] = {
      {false, {"depth", "depth figures", "depth models", "depth impostors"}},
      {true, {"depth", "depth figures", "depth models", "hiz", "cull", "depth rest", "depth models rest",
              "depth impostors"}},
  };
  for (const auto& c : cases) {
    r->hiz->gate.worthwhile = c.culled;
    frame(*r, in);
    r->device.poll(ov_gpu::PollType::Wait);
    frame(*r, in);  // reads the timings of the frame before
    // From the prepass's first label to the first of the passes after it.
    const std::vector<std::string> labels = timed_labels(*r);
    const auto first = std::find(labels.begin(), labels.end(), "depth");
    const auto after = std::find_if(first, labels.end(), [](const std::string& label) {
      return label == "ao depth" || label == "ground" || label == "models";
    });
    EXPECT_EQ(std::vector<std::string>(first, after), c.labels) << c.culled;
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A lantern's glass gives off light by the view's lantern strength: the lit top face of a white lantern cube is
// brighter by the glow's share than the same cube with the lanterns out.
TEST(FrameModels, ALanternsGlassGlowsByTheLanternStrength) {
  for (const terrain::GroundDetail detail : {terrain::GroundDetail::Full, terrain::GroundDetail::Flat}) {
    std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
    cube_model(*r, {.glow = 1.0f, .detail = detail});
    FrameInput in = looking_at_the_cube();
    std::array<float, 2> middle{};
    for (const float strength : {0.0f, 1.0f}) {
      in.light.windows = {0.0f, 0.0f, 12.0f, strength};
      frame(*r, in);
      frame(*r, in);
      const std::vector<std::array<float, 4>> picture = shots::read_rgba16f(*r, r->hdr_scene);
      ASSERT_EQ(picture.size(), std::size_t{kFrameSide} * kFrameSide);
      middle[strength > 0.0f ? 1 : 0] = picture[16 * kFrameSide + 16][0];
    }
    // White glass: the dark tint leaves 0.09 of red, and the light adds 2 × 1.35 × (0.55 + 0.45) of it before
    // the outdoor share and the air, which this view keeps near 1.
    EXPECT_GT(middle[1], middle[0] + 1.0f) << static_cast<int>(detail) << ": " << middle[0] << " " << middle[1];
    EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  }
}

// A stone's colour carries the grain of the stone maps: over the renderer's flat placeholder maps (every
// channel 128/255), 1.06 × (2 × 128/255) × mix(1, 2 × 128/255, 0.6) of the plain look's. (The lean shading of
// a software rasteriser leaves the grain out.)
TEST(FrameModels, AStoneTakesTheGrainOfTheStoneMaps) {
  std::array<float, 2> middle{};
  for (const float look : {0.0f, 1.0f}) {
    std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
    cube_model(*r, {.look = look, .detail = terrain::GroundDetail::Full});
    const FrameInput in = looking_at_the_cube();
    frame(*r, in);
    frame(*r, in);
    const std::vector<std::array<float, 4>> picture = shots::read_rgba16f(*r, r->hdr_scene);
    ASSERT_EQ(picture.size(), std::size_t{kFrameSide} * kFrameSide);
    middle[look > 0.0f ? 1 : 0] = picture[16 * kFrameSide + 16][1];
    EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  }
  const float flat = 2.0f * 128.0f / 255.0f;
  ASSERT_GT(middle[0], 0.0f);
  EXPECT_NEAR(middle[1] / middle[0], 1.06f * flat * (1.0f + (flat - 1.0f) * 0.6f), 0.005f)
      << middle[0] << " " << middle[1];
}

// A stone seen close, where a pixel is smaller than a texel of its fine detail (96 a metre), shows its cracks
// and lichen: each pixel of the top face is the plain white cube's times the grain of the flat stone maps times
// the detail of the point the pixel sees, that of the C++ twin. The eye looks down at (0, 1, 0) from 2 m over a
// field of 0.12 rad, some 0.8 of a texel a pixel. Points near a texel's edge may fall on either side of it, so
// most pixels, not all, must agree, and most of those the twin finds cracked or lichened.
TEST(FrameModels, AStoneSeenCloseShowsItsCracksAndLichen) {
  FrameInput in = looking_at_the_cube();
  const Vec3 eye{0.0f, 3.0f, 0.5f};
  const float fov = 0.12f;
  in.camera.eye = eye;
  in.camera.view_proj = shots::look_at_perspective(eye, {0.0f, 1.0f, 0.0f}, fov, 1.0f);
  in.camera.projection = in.camera.view_proj;
  std::array<std::vector<std::array<float, 4>>, 2> pictures;
  for (const float look : {0.0f, 1.0f}) {
    std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
    cube_model(*r, {.look = look, .detail = terrain::GroundDetail::Full});
    frame(*r, in);
    frame(*r, in);
    pictures[look > 0.0f ? 1 : 0] = shots::read_rgba16f(*r, r->hdr_scene);
    ASSERT_EQ(pictures[look > 0.0f ? 1 : 0].size(), std::size_t{kFrameSide} * kFrameSide);
    EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  }
  const float flat = 2.0f * 128.0f / 255.0f;
  const float grain = 1.06f * flat * (1.0f + (flat - 1.0f) * 0.6f);
  // The pixel's ray (row 0 at the top) to the plane y = 1.
  const float len = std::sqrt(4.0f + 0.25f);
  const Vec3 forward{0.0f, -2.0f / len, -0.5f / len};
  const Vec3 right{1.0f, 0.0f, 0.0f};
  const Vec3 upward{0.0f, 0.5f / len, -2.0f / len};  // right × forward
  const float half = std::tan(0.5f * fov);
  std::size_t agree = 0, marked = 0, marked_agree = 0;
  for (std::uint32_t row = 0; row < kFrameSide; ++row) {
    for (std::uint32_t col = 0; col < kFrameSide; ++col) {
      const float sx = ((col + 0.5f) / kFrameSide * 2.0f - 1.0f) * half;
      const float sy = (1.0f - (row + 0.5f) / kFrameSide * 2.0f) * half;
      Vec3 d{};
      for (int k = 0; k < 3; ++k) d[k] = forward[k] + right[k] * sx + upward[k] * sy;
      const float t = (1.0f - eye[1]) / d[1];
      const Vec3 detail = top_detail(eye[0] + t * d[0], eye[2] + t * d[2]);
      const std::array<float, 4>& plain = pictures[0][row * kFrameSide + col];
      const std::array<float, 4>& stone = pictures[1][row * kFrameSide + col];
      ASSERT_GT(plain[1], 0.0f) << col << ", " << row;
      bool same = true;
      for (int k = 0; k < 3; ++k) {
        same = same && std::abs(stone[k] / plain[k] / grain - detail[k]) < 0.03f * detail[k];
      }
      const bool special = std::abs(detail[0] - 1.0f) > 0.05f || std::abs(detail[2] - 1.0f) > 0.05f;
      agree += same ? 1 : 0;
      marked += special ? 1 : 0;
      marked_agree += special && same ? 1 : 0;
    }
  }
  ASSERT_GT(marked, 20u) << "the view shows cracks or lichen";
  EXPECT_GT(agree, kFrameSide * kFrameSide * 9 / 10) << agree;
  EXPECT_GT(marked_agree, marked * 3 / 4) << marked_agree << " of " << marked;
}

// A stream stone is a colour of its own, which its tint places: x the water line above its root, y a seed of
// its speckles, z the canopy over it. Over the flat placeholder maps (128/255) the top face of the cube (1 m
// above its root) is moss above a water line at the root, the middling cushion's green; with a canopy over it
// the moss is warmer and catches flecks of sun; under a water line above the top it is wet stone, 0.55 of a
// speckle between two greys. Each is the middle pixel's colour over that of the plain white cube.
TEST(FrameModels, AStreamStoneIsMossAboveItsWaterLineAndWetStoneBelow) {
  const auto middle = [](float look, Vec3 tint) {
    std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
    cube_model(*r, {.look = look, .detail = terrain::GroundDetail::Full, .tint = tint});
    const FrameInput in = looking_at_the_cube();
    frame(*r, in);
    frame(*r, in);
    const std::vector<std::array<float, 4>> picture = shots::read_rgba16f(*r, r->hdr_scene);
    EXPECT_EQ(r->health->gpu_errors.load(), 0u);
    return picture.at(16 * kFrameSide + 16);
  };
  const std::array<float, 4> plain = middle(0.0f, {1.0f, 1.0f, 1.0f});
  ASSERT_GT(plain[1], 0.0f);
  const auto over_plain = [&](const std::array<float, 4>& c) {
    return std::array<float, 3>{c[0] / plain[0], c[1] / plain[1], c[2] / plain[2]};
  };

  const std::array<float, 3> moss = over_plain(middle(2.0f, {0.0f, 0.3f, 0.0f}));
  const std::array<float, 3> cushion{0.0595f, 0.1441f, 0.0137f};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(moss[k], cushion[k], 0.02f * cushion[k] + 0.001f) << k;

  // The fill's warmth alone makes red 1.42 × 1.75 and green 1.26 × 1.5 of the open moss, the sun's flecks add
  // to both; blue is 0.62 × 0.7 of it and the flecks take some away.
  const std::array<float, 3> shaded = over_plain(middle(2.0f, {0.0f, 0.3f, 1.0f}));
  EXPECT_GT(shaded[0] / moss[0], 1.42f * 1.75f);
  EXPECT_GT(shaded[1] / moss[1], 1.26f * 1.5f);
  EXPECT_LT(shaded[2] / moss[2], 0.62f * 0.7f);

  // Wet stone: 0.55 × (0.9 + 0.2 × 128/255) × mix(dark, light, speckle), the speckle read back from red.
  const std::array<float, 3> wet = over_plain(middle(2.0f, {2.0f, 0.3f, 0.0f}));
  const float grain = 0.55f * (0.9f + 0.2f * 128.0f / 255.0f);
  const std::array<float, 3> dark{0.1441f, 0.1384f, 0.1221f};
  const std::array<float, 3> light{0.2086f, 0.1946f, 0.1620f};
  const float speckle = (wet[0] / grain - dark[0]) / (light[0] - dark[0]);
  EXPECT_GE(speckle, -0.02f);
  EXPECT_LE(speckle, 1.02f);
  for (int k = 1; k < 3; ++k) {
    const float expected = grain * (dark[k] + speckle * (light[k] - dark[k]));
    EXPECT_NEAR(wet[k], expected, 0.02f * expected) << k;
  }
}

// The middle pixel of the cube's lit top face at full shading, the kit first made from `kit` when given.
std::array<float, 4> top_middle(const Cube& cube, const std::optional<KitSurfaces>& kit = std::nullopt) {
  std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
  if (kit) set_building_kit(r->kit, r->device, r->queue, *kit);
  Cube full = cube;
  full.detail = terrain::GroundDetail::Full;
  cube_model(*r, full);
  FrameInput in = looking_at_the_cube();
  in.light.foliage = {1.0f, 1.0f, 1.0f, 1.0f};  // leaves in their own colour
  frame(*r, in);
  frame(*r, in);
  const std::vector<std::array<float, 4>> picture = shots::read_rgba16f(*r, r->hdr_scene);
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  return picture.at(16 * kFrameSide + 16);
}

float srgb(std::uint8_t c) {
  const float v = static_cast<float>(c) / 255.0f;
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}

// The building kit paints a kit surface in place of the model's own texel. Five layers, named so that "iron",
// "glass" and "sheet" are the special layers of parts 2, 4 and 3; their atlas is one texel a row: plaster
// (200, 100, 50), a cut-out lattice, glass (its kind dark whatever the atlas), iron (60, 120, 180), sheet. Each
// case is the top face's colour over that of the same cube with no kit surface, channel by channel.
TEST(FrameModels, AKitSurfaceIsPaintedByItsKitLayer) {
  KitSurfaces kit;
  for (const char* name : {"plaster", "lattice", "glass", "iron", "sheet"}) kit.layers.push_back({.name = name});
  kit.atlas = {1, 5, {200, 100, 50, 255, 10, 20, 30, 0, 90, 90, 90, 255, 60, 120, 180, 255, 255, 255, 255, 255}};
  const Vec3 tint{1.0f, 0.5f, 0.25f};
  const Vec3 plaster{srgb(200) * tint[0], srgb(100) * tint[1], srgb(50) * tint[2]};
  const Vec3 dark{0.03f, 0.045f, 0.06f};
  struct Case {
    const char* name;
    bool with_kit;
    std::uint8_t surface;
    float part;
    Vec3 expected;
  };
  const Case cases[] = {
      {"an empty kit leaves the own texel", false, 1, 0, {1, 1, 1}},
      {"the layer's atlas row in the instance's tint", true, 1, 0, plaster},
      {"a trim part in a darker tint", true, 1, 1, {plaster[0] * 0.62f, plaster[1] * 0.62f, plaster[2] * 0.62f}},
      {"an atlas cut-out keeps the own colour", true, 2, 0, {1, 1, 1}},
      {"window glass is dark in the tint", true, 3, 0, {dark[0] * tint[0], dark[1] * tint[1], dark[2] * tint[2]}},
      {"part 2 is the iron in its grey", true, 1, 2, {srgb(60) * 0.63f, srgb(120) * 0.63f, srgb(180) * 0.69f}},
      {"part 4 is the glass, untinted", true, 1, 4, dark},
      {"part 5 without a stone layer keeps the own texel", true, 1, 5, {1, 1, 1}},
      {"part 3 tints the sheet's own texel", true, 5, 3, tint},
      {"part 3 leaves another surface's own texel", true, 1, 3, {1, 1, 1}},
      {"a surface past the kit's layers keeps the own texel", true, 9, 0, {1, 1, 1}},
  };
  const std::array<float, 4> plain = top_middle({.tint = tint});
  ASSERT_GT(plain[2], 0.0f);
  for (const Case& c : cases) {
    const std::array<float, 4> got = top_middle({.part = c.part, .tint = tint, .kit_surface = c.surface},
                                                c.with_kit ? std::optional(kit) : std::nullopt);
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(got[k] / plain[k], c.expected[k], 0.02f * c.expected[k] + 0.002f) << c.name << ", channel " << k;
    }
  }
}

// A painted kit layer is its paint doubled and squared in the layer's tint and the instance's, times a drift
// of 0.84 to 1.18 over the world, the same for the three channels; its relief picture turns the normal it is
// lit by: under the sun straight above, a relief leaning 0.569 of the way over lights the top face by the
// cosine of its lean, 0.822, where a flat relief leaves the paint's light.
TEST(FrameModels, APaintedKitLayerTakesItsPaintAndItsReliefsLight) {
  const auto picture = [](std::array<std::uint8_t, 4> texel) {
    return PictureLevels{.levels = {{texel.begin(), texel.end()}}, .width = 1, .height = 1};
  };
  KitSurfaces kit;
  kit.layers.push_back({.name = "plaster", .paint = 0, .tint = {0.8f, 1.0f, 0.9f}});
  kit.paints = {picture({64, 128, 96, 255})};
  const Vec3 tint{1.0f, 0.5f, 0.25f};
  const std::array<float, 4> plain = top_middle({.tint = tint});
  ASSERT_GT(plain[2], 0.0f);
  const std::array<float, 4> painted = top_middle({.tint = tint, .kit_surface = 1}, kit);
  const std::array<float, 3> paint{64.0f / 255.0f, 128.0f / 255.0f, 96.0f / 255.0f};
  std::array<float, 3> drift{};
  for (int k = 0; k < 3; ++k) {
    const float p = 2.0f * paint[k];
    drift[k] = painted[k] / plain[k] / (kit.layers[0].tint[k] * tint[k] * p * p);
    EXPECT_GE(drift[k], 0.84f * 0.98f) << k;
    EXPECT_LE(drift[k], 1.18f * 1.02f) << k;
  }
  EXPECT_NEAR(drift[1], drift[0], 0.02f * drift[0]);
  EXPECT_NEAR(drift[2], drift[0], 0.02f * drift[0]);

  for (const auto& [relief, light] : {std::pair{std::array<std::uint8_t, 4>{128, 128, 255, 255}, 1.0f},
                                      std::pair{std::array<std::uint8_t, 4>{200, 128, 255, 255}, 0.822f}}) {
    KitSurfaces relieved = kit;
    relieved.reliefs = {picture(relief)};
    const std::array<float, 4> lit = top_middle({.tint = tint, .kit_surface = 1}, relieved);
    EXPECT_NEAR(lit[1] / painted[1], light, 0.03f) << static_cast<int>(relief[0]);
  }
}

// A material's own relief picture turns the normal its surface is lit by, where `params.z` switches it on, over
// the frame of the face's uv (0 to 1 across it): under the sun straight above, a relief leaning 0.569 of the way
// over lights the top face by the cosine of its lean, 0.822; a flat relief, or the same leaning one switched off,
// leaves the light as it was.
TEST(FrameModels, AMaterialsReliefPictureTurnsTheNormalItIsLitBy) {
  const std::array<float, 4> plain = top_middle({});
  ASSERT_GT(plain[1], 0.0f);
  const std::array<std::uint8_t, 4> flat{128, 128, 255, 255};
  const std::array<std::uint8_t, 4> leaning{200, 128, 255, 255};
  struct Case {
    const char* name;
    float relief;
    std::array<std::uint8_t, 4> texel;
    float light;
  };
  const Case cases[] = {
      {"a flat relief", 1.0f, flat, 1.0f},
      {"a leaning relief", 1.0f, leaning, 0.822f},
      {"a leaning relief switched off", 0.0f, leaning, 1.0f},
  };
  for (const Case& c : cases) {
    const std::array<float, 4> lit = top_middle({.relief = c.relief, .relief_texel = c.texel});
    EXPECT_NEAR(lit[1] / plain[1], c.light, 0.03f) << c.name;
  }
}

// A tree's leaves take the tree hue of where it stands and the instance's tint, channel by channel: a cut-out
// tree cube, all leaf and green, is half as red under a tint of half red as under none, its other channels
// alike.
TEST(FrameModels, ATreesLeavesTakeTheInstancesTintInTheirHue) {
  const Cube tree{.leaf = 1.0f, .colour = {60, 160, 40, 255}, .pipeline_class = 2};
  Cube half_red = tree;
  half_red.tint = {0.5f, 1.0f, 1.0f};
  const std::array<float, 4> untinted = top_middle(tree);
  const std::array<float, 4> tinted = top_middle(half_red);
  ASSERT_GT(untinted[0], 0.0f);
  EXPECT_NEAR(tinted[0] / untinted[0], 0.5f, 0.01f);
  EXPECT_NEAR(tinted[1] / untinted[1], 1.0f, 0.01f);
  EXPECT_NEAR(tinted[2] / untinted[2], 1.0f, 0.01f);
}

// A painted kit layer with a relief depth is marched into: its paint moves as if sunk behind the face. The
// eye is 0.94 m from the middle of the top face, 32° off its normal, and the relief is at its deepest all over
// (blue 0), so a depth of 0.3 m moves a checker of 0.125 m squares by some 0.4 m; without the depth it lies
// where it is painted. The pictures differ in most pixels.
TEST(FrameModels, AKitReliefsDepthMarchesItsPaint) {
  PictureLevels checker;
  checker.width = 4;
  checker.height = 4;
  checker.levels.emplace_back();
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const std::uint8_t c = (x + y) % 2 == 0 ? 230 : 25;
      checker.levels[0].insert(checker.levels[0].end(), {c, c, c, 255});
    }
  }
  PictureLevels deep;
  deep.width = 4;
  deep.height = 4;
  deep.levels.emplace_back();
  for (int i = 0; i < 16; ++i) deep.levels[0].insert(deep.levels[0].end(), {128, 128, 0, 255});
  std::array<std::vector<std::array<float, 4>>, 2> pictures;
  for (const float depth : {0.0f, 0.3f}) {
    KitSurfaces kit;
    kit.layers.push_back({.name = "plaster", .paint = 0, .span = 0.5f, .relief_depth = depth});
    kit.paints = {checker};
    kit.reliefs = {deep};
    std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
    set_building_kit(r->kit, r->device, r->queue, kit);
    cube_model(*r, {.detail = terrain::GroundDetail::Full, .kit_surface = 1});
    FrameInput in = looking_at_the_cube();
    in.camera.eye = {0.0f, 1.8f, 0.5f};
    in.camera.view_proj = shots::look_at_perspective(in.camera.eye, {0.0f, 1.0f, 0.0f}, 1.0f, 1.0f);
    in.camera.projection = in.camera.view_proj;
    frame(*r, in);
    frame(*r, in);
    pictures[depth > 0.0f ? 1 : 0] = shots::read_rgba16f(*r, r->hdr_scene);
    ASSERT_EQ(pictures[depth > 0.0f ? 1 : 0].size(), std::size_t{kFrameSide} * kFrameSide);
    EXPECT_EQ(r->health->gpu_errors.load(), 0u);
  }
  std::size_t moved = 0;
  for (std::size_t i = 0; i < pictures[0].size(); ++i) {
    const float before = pictures[0][i][1];
    const float after = pictures[1][i][1];
    if (std::abs(after - before) > 0.2f * std::max(before, after)) ++moved;
  }
  EXPECT_GT(moved, pictures[0].size() / 3) << moved;
}

// The "Detail distance" and "Small things" knobs reach the frame's culling of the cube (radius 1.8, so
// drawn to 80 × 1.8 = 144 m at full detail). With 32 pixels over a 90° view, a pixel scale of 16: at 8 px
// the cube is left out from 1.8 / (8 / 32) = 7.2 m, at 4 px from 14.4 m. The detail distance divides the
// distance the far limit is measured against: at half detail the cube is gone at 100 m, at double it is
// kept (the size limit is measured the same way, so the detail distance leaves it where it was).
TEST(FrameModels, TheDetailDistanceAndSmallThingsKnobsReachTheModelCulling) {
  std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
  cube_model(*r);
  struct Case {
    const char* name;
    float distance, lod_bias, cull_px;
    bool drawn;
  };
  const Case cases[] = {
      {"all sizes at 9 m", 9.0f, 1.0f, 0.0f, true},
      {"8 px at 9 m", 9.0f, 1.0f, 8.0f, false},
      {"4 px at 9 m", 9.0f, 1.0f, 4.0f, true},
      {"8 px at 9 m with double detail", 9.0f, 2.0f, 8.0f, false},
      {"full detail at 100 m", 100.0f, 1.0f, 0.0f, true},
      {"half detail at 100 m", 100.0f, 0.5f, 0.0f, false},
      {"double detail at 100 m", 100.0f, 2.0f, 0.0f, true},
  };
  for (const Case& c : cases) {
    RenderQuality q = r->quality;
    q.lod_bias = c.lod_bias;
    q.cull_px = c.cull_px;
    apply_quality(*r, q);
    // A group set anew starts without level states, so no hysteresis of the case before carries over.
    models::Models& m = *r->models;
    const std::vector<models::ModelInstance> placed = {testing::placed(0, {0, 0, 0})};
    models::set_instance_group(m.state.groups, m.state.table, 1, {}, placed, 0);
    FrameInput in = looking_at_the_cube();
    in.camera.eye = {0.0f, 0.6f * c.distance, 0.8f * c.distance};
    in.camera.view_proj = shots::look_at_perspective(in.camera.eye, {0.0f, 0.0f, 0.0f}, 1.5707964f, 1.0f);
    in.camera.projection = in.camera.view_proj;
    frame(*r, in);
    EXPECT_EQ(!m.state.draws[0].empty(), c.drawn) << c.name;
  }
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

// A placed model that moves between frames carries its own motion in the velocity target, not the camera's:
// under a still camera the camera's motion is nothing, so the moving cube's pixels hold the shift of their
// own point since the last frame (the prelude's `ov_motion` of now and before), and the rest stays still.
TEST(FrameModels, AMovingModelsPixelsCarryItsOwnMotionInTheVelocityTarget) {
  std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kFrameSide, kFrameSide);
  cube_model(*r);
  models::Models& m = *r->models;
  models::remove_instance_group(m.state.groups, 1);
  const FrameInput in = looking_at_the_cube();
  const std::vector<models::ModelInstance> before = {testing::placed(0, {0, 0, 0})};
  models::set_moving_group(m.state.groups, m.state.table, 2, {}, before);
  frame(*r, in);
  frame(*r, in);
  const std::vector<models::ModelInstance> now = {testing::placed(0, {0.5f, 0, 0})};
  models::set_moving_group(m.state.groups, m.state.table, 2, {}, now);
  frame(*r, in);
  ASSERT_FALSE(m.state.motion_draws.empty());
  const std::vector<std::array<float, 4>> colour = shots::read_rgba16f(*r, r->hdr_scene);
  const std::vector<std::array<float, 4>> velocity = shots::read_rgba16f(*r, r->velocity);
  ASSERT_EQ(velocity.size(), std::size_t{kFrameSide} * kFrameSide);

  // The middle pixel looks at the top face where the ray from the eye meets y = 1: (0, 1, 0.4), a point that
  // stood half a metre towards -x the frame before. The pixel's middle is half a pixel off the picture's.
  View view{};
  view.view_proj = in.camera.view_proj;
  view.prev_view_proj = in.camera.view_proj;
  const testing::twin::vec2 expected = testing::twin::ov_motion(view, {0.0f, 1.0f, 0.4f}, {-0.5f, 1.0f, 0.4f});
  ASSERT_LT(expected.x, -0.03f) << "the cube moved along +x on the screen";
  const std::array<float, 4>& middle = velocity[16 * kFrameSide + 16];
  EXPECT_NEAR(middle[0], expected.x, 0.004f);
  EXPECT_NEAR(middle[1], expected.y, 0.004f);
  std::size_t moving = 0;
  for (std::size_t i = 0; i < velocity.size(); ++i) {
    if (std::hypot(velocity[i][0], velocity[i][1]) < 1e-5f) continue;  // still, up to the camera's rounding
    ++moving;
    EXPECT_LT(velocity[i][0], 0.0f) << i % kFrameSide << ", " << i / kFrameSide;
  }
  for (const std::size_t corner : {std::size_t{0}, std::size_t{kFrameSide - 1}, velocity.size() - kFrameSide,
                                   velocity.size() - 1}) {
    EXPECT_FALSE(lit(colour[corner])) << corner;
    EXPECT_LT(std::hypot(velocity[corner][0], velocity[corner][1]), 1e-5f) << "nothing there: " << corner;
  }
  EXPECT_GT(moving, 30u) << "the cube's pixels move";
  EXPECT_EQ(r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::frame_models_test
