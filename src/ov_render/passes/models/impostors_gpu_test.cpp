/*
 * Draws single impostor cards into a 32 × 32 picture and bakes one small atlas, then compares the
 * pixels and texels read back with values worked out on the CPU. A card test paints an atlas by
 * hand, writes the frame view and one card record, and draws; the depth read back tells which
 * atlas cells and bands reached the picture. The draw reads whatever slot, record and view were
 * written last, so a test can swap one of them and keep the others. The bake test takes the other
 * half of the path: it builds a mesh, bakes it through `bake_impostor` and reads each mip level.
 * The renderer and its pipelines outlive a test, while the fixture renews the model state.
 */
#include "ov_render/passes/models/draws.hpp"

#include "ov_base/mat4.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/models/material.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/passes/shadow/hiz.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/suite_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <span>
#include <vector>

namespace ov_render::models::impostors_gpu_test {
namespace {

constexpr std::uint32_t kPicture = 32;
// The turn between neighbouring side views, 45° in radians, so a yaw of k × `kStep` falls exactly
// on view k.
constexpr float kStep = 6.28318531f / 8.0f;

// A test's cards on its suite's renderer and models (`CardSuite`), whose records (slots, cards, draws, cull
// lists) it starts afresh: a test's atlases, cards and views are its own, the renderer's targets are written
// whole by each draw, and the pipelines are what a suite shares.
struct CardFixture {
  CardFixture(Renderer& renderer, Models& shared) : r(&renderer), models(shared) {
    models.state = model_state();
    models.cull_models = hiz::CullSet::create(r->device, hiz::kModelVectors);
    models.cull_cards = hiz::CullSet::create(r->device, hiz::kCardVectors);
  }
  // The counted commands are per thread: what a test recorded must not reach the next test's frame.
  ~CardFixture() { timing::take_frame_counts(); }
  Renderer* r;     // borrowed from the suite for the test
  Models& models;  // likewise

  // Uploads a single mip level of four-byte texels with rows packed at width × 4 bytes, so
  // `texels` must hold width × height entries in row order.
  ov_gpu::Texture texture(const char* label, ov_gpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                          const std::vector<std::array<std::uint8_t, 4>>& texels) {
    ov_gpu::Texture made = r->device.create_texture(
        {.label = label, .size = {width, height, 1}, .format = format,
         .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
    r->queue.write_texture({made}, std::as_bytes(std::span(texels)), {0, width * 4, height}, {width, height, 1});
    return made;
  }

  // A hand-made atlas of 8 cells of 8 × 8 texels over 16 rows (side band rows 0..7, top band 8..15) of a card
  // of radius 1 and height 0 .. 2, its alpha 255 where `covers`(cell, row) holds; normals face the view.
  void atlas(const std::function<bool(std::uint32_t, std::uint32_t)>& covers) {
    constexpr std::uint32_t kWidth = 64, kHeight = 16;
    std::vector<std::array<std::uint8_t, 4>> colour, normal, rest;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        // Cells are 8 texels wide: x = 17 lies in cell 2.
        const std::uint8_t a = covers(x / 8, y) ? 255 : 0;
        colour.push_back({a, a, a, a});  // premultiplied, as the filtered bake is
        // 127 of 255 decodes to about 0 under the usual 2v − 1, so covered texels hold a normal of
        // about (0, 0, 1). Uncovered ones are zero in every channel.
        normal.push_back({static_cast<std::uint8_t>(a / 2), static_cast<std::uint8_t>(a / 2), a, a});
        // Crown, upward share and depth, in the order the bake test reads them. A depth of about
        // 0.5 puts the surface on the card's own plane, as depth is 0.5 + 0.5 × z / r.
        rest.push_back({a, static_cast<std::uint8_t>(a / 2), static_cast<std::uint8_t>(a / 2), a});
      }
    }
    Impostor impostor;
    impostor.colour = texture("impostor colour", ov_gpu::TextureFormat::Rgba8UnormSrgb, kWidth, kHeight, colour);
    impostor.normal = texture("impostor normal", ov_gpu::TextureFormat::Rgba8Unorm, kWidth, kHeight, normal);
    impostor.rest = texture("impostor rest", ov_gpu::TextureFormat::Rgba8Unorm, kWidth, kHeight, rest);
    // Both bands meet at 0.5, since this atlas has 8 + 8 rows and no gap. The tilted range follows
    // from r = 1 and heights 0 .. 2 looked down on by 0.7 rad: −sin 0.7 = −0.64 and 2 cos 0.7 +
    // sin 0.7 = 2.17.
    const MeasureBlock block{{1.0f, 0.0f, 2.0f, 8.0f}, {0.5f, 0.5f, -0.64f, 2.17f}};
    impostor.measure = r->device.create_buffer(
        {"impostor measure", sizeof(MeasureBlock), ov_gpu::BufferUsage::Uniform | ov_gpu::BufferUsage::CopyDst});
    r->queue.write_buffer(impostor.measure, 0, std::as_bytes(std::span(&block, 1)));
    impostor.cards = r->device.create_bind_group({"impostor",
                                                  models.impostors.layout,
                                                  {{.binding = 0, .buffer = impostor.measure},
                                                   {.binding = 1, .view = impostor.colour.create_view()},
                                                   {.binding = 2, .view = impostor.normal.create_view()},
                                                   {.binding = 3, .view = impostor.rest.create_view()},
                                                   {.binding = 4, .sampler = models.impostors.sampler}}});
    impostor.baked = true;
    impostor.radius = 1.0f;
    // The grown heights for r = 1: 0 − tan 0.7 = −0.842, and below 2 + tan 0.7 = 2.842. They must
    // agree with the measure block above.
    impostor.bottom = -0.842f;
    impostor.top = 2.842f;
    // Leaves slot 0 as the only slot, with this impostor as its only part. Calling `atlas` again
    // therefore replaces the picture on the card while the card records and the view stay as they
    // are.
    models.state.table.resize(1);
    models.state.table[0].filled = true;
    models.state.table[0].impostors = {impostor};
  }

  // One card at the origin of `yaw` and keep share `keep`, as the main view's only record.
  void card(float yaw, float keep = 1.0f) {
    GpuImpostor record{.position = {0, 0, 0}, .yaw = yaw, .horizontal_scale = 1.0f, .vertical_scale = 1.0f,
                       .random = 0.5f, .fade = keep, .tint = {1, 1, 1}};
    models.state.impostor_records = {record};
    models.state.impostor_buffer.capacity = 1;
    models.state.impostor_buffer.buffer = r->device.create_buffer(
        {"impostors", kCardStride, ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst});
    r->queue.write_buffer(models.state.impostor_buffer.buffer, 0, std::as_bytes(std::span(&record, 1)));
    models.state.impostor_draws = {{.model_slot = 0, .part = 0, .mirror_copy = 0, .first = 0, .end = 1}};
  }

  // The main view: `eye` as the view's eye, the matrix of a 90° camera at `camera` looking at (0, 1, 0).
  Mat4 look(Vec3 eye, Vec3 camera) {
    FrameInput in = shots::light_input(kPicture, kPicture, shots::Look::Anchor);
    in.camera.eye = eye;
    in.camera.view_proj = shots::look_at_perspective(camera, {0.0f, 1.0f, 0.0f}, 1.5707964f, 1.0f);
    in.camera.projection = in.camera.view_proj;
    write_frame_views(*r, in, nullptr);
    return in.camera.view_proj;
  }
  Mat4 look(Vec3 eye) { return look(eye, eye); }

  // The card's depth pass, then (when `shade`) its shading pass over it: the depth and the colour read back.
  struct Drawn {
    std::vector<float> depth;
    std::vector<std::array<float, 4>> colour;
  };
  // Records both passes' draws inside one render pass, submits them, and only then reads the
  // targets back. Pipeline 0 must come before pipeline 1, because shading is laid over the depth
  // that the first draw left.
  Drawn draw(bool shade = false) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("cards test");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "impostors", encoder, r->hdr_scene_view);
      draw_cards(models, pass, 0, 0, false);
      if (shade) draw_cards(models, pass, 1, 0, false);
      pass.end();
    }
    submit(r->queue, {encoder.finish()});
    Drawn drawn;
    drawn.colour = shots::read_rgba16f(*r, r->hdr_scene);
    const std::vector<std::byte> bytes = ov_render::testing::read_level(*r, r->depth);
    drawn.depth.resize(std::size_t{kPicture} * kPicture);
    // A readback of another size is not copied; the depths then stay at the zeros `resize` gave
    // them and the picture counts as empty.
    if (bytes.size() == drawn.depth.size() * 4) std::memcpy(drawn.depth.data(), bytes.data(), bytes.size());
    return drawn;
  }
};

// Pixel bounds with both ends included, so the right edge is x1 + 1. They start inside out, which
// lets the first covered pixel set all four; until then only `count` is meaningful.
struct Box {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  std::size_t count = 0;
  bool empty() const { return count == 0; }
};

Box covered(const std::vector<float>& depth) {
  Box box;
  for (int y = 0; y < static_cast<int>(kPicture); ++y) {
    for (int x = 0; x < static_cast<int>(kPicture); ++x) {
      // Depth 0 is the background here, and whatever a card writes is greater.
      if (depth[static_cast<std::size_t>(y) * kPicture + static_cast<std::size_t>(x)] <= 0.0f) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
      box.count += 1;
    }
  }
  return box;
}

// The C++ projection of world points: the pixel rectangle their quad covers.
std::array<float, 4> projected(const Mat4& view_proj, std::span<const Vec3> corners) {
  std::array<float, 4> b{1e9f, 1e9f, -1e9f, -1e9f};
  for (const Vec3& c : corners) {
    const Vec4 clip = ov_base::mat4_apply(view_proj, {c[0], c[1], c[2], 1.0f});
    const float x = (clip[0] / clip[3] * 0.5f + 0.5f) * kPicture;
    const float y = (0.5f - clip[1] / clip[3] * 0.5f) * kPicture;
    b = {std::min(b[0], x), std::min(b[1], y), std::max(b[2], x), std::max(b[3], y)};
  }
  return b;
}

// The pixels of the card's middle: its u within [0.2, 0.8] and its height within [0.3, 1.7] seen from (0, 1, 2).
bool middle(std::size_t i) {
  const std::size_t x = i % kPicture, y = i / kPicture;
  return x >= 11 && x <= 20 && y >= 11 && y <= 20;
}
std::size_t middle_count(const std::vector<float>& depth) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < depth.size(); ++i) n += middle(i) && depth[i] > 0.0f ? 1 : 0;
  return n;
}

// One renderer and its models a suite: their pipelines take more of a test's time than its small pictures.
class CardSuite : public ov_render::testing::SuiteRenderer<kPicture> {
 protected:
  static void SetUpTestSuite() {
    SuiteRenderer::SetUpTestSuite();
    // Needs the base's renderer, whose device, queue and layouts it is built from, hence the base
    // set-up first and, on the way down, the models deleted before the base tears the renderer
    // down.
    models_ = new Models(create_models(r_->device, r_->queue, r_->frame_view_layout, r_->stones.layout,
                                       r_->shadow_caster_view_layout, ov_gpu::TextureFormat::Rgba16Float));
  }
  static void TearDownTestSuite() {
    delete models_;
    models_ = nullptr;
    SuiteRenderer::TearDownTestSuite();
  }
  // One static for both suites below. The teardown resets it to null, and each suite creates its
  // own models when it starts.
  static inline Models* models_ = nullptr;
};
class ImpostorCards : public CardSuite {};
class ImpostorBake : public CardSuite {};

TEST_F(ImpostorCards, TheViewsNearestTheCardsYawAreBlendedAndTheLastWrapsToTheFirst) {
  CardFixture f(*r_, *models_);
  f.look({0.0f, 1.0f, 2.0f});  // level with the card's middle, along +z: atan2(toward) = 0
  struct Case {
    const char* name;
    float yaw;
    std::uint32_t cell;
    bool drawn;
  };
  // Cases come in pairs that share a yaw: the nearer view alone must cover all 100 middle pixels
  // and the farther one alone none. A yaw of −0.1 steps equals 7.9, so it is 0.1 from view 0
  // across the wrap and 0.9 from view 7. The last two check that yaw is reduced over more than one
  // turn and for negative values.
  const std::vector<Case> cases = {
      {"yaw 0 shows view 0", 0.0f, 0, true},
      {"yaw 0 not view 1", 0.0f, 1, false},
      {"a quarter past view 3 is mostly view 3", 3.25f * kStep, 3, true},
      {"and little of view 4", 3.25f * kStep, 4, false},
      {"just below a full turn: view 7 blends into view 0", -0.1f * kStep, 0, true},
      {"and keeps little of view 7", -0.1f * kStep, 7, false},
      {"a whole turn is view 0", 8.0f * kStep, 0, true},
      {"two whole turns back too", -16.0f * kStep, 0, true},
  };
  for (const Case& c : cases) {
    // Only one cell is painted, so any depth in the middle can come from that view alone.
    f.atlas([&](std::uint32_t cell, std::uint32_t) { return cell == c.cell; });
    f.card(c.yaw);
    const std::size_t n = middle_count(f.draw().depth);
    if (c.drawn) {
      EXPECT_EQ(n, 100u) << c.name;
    } else {
      EXPECT_EQ(n, 0u) << c.name;
    }
  }
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST_F(ImpostorCards, LowViewsReadTheSideBandHighViewsTheTopBandOfAGrownCard) {
  CardFixture f(*r_, *models_);
  const auto side_band = [](std::uint32_t, std::uint32_t row) { return row < 8; };
  const auto top_band = [](std::uint32_t, std::uint32_t row) { return row >= 8; };
  // How far a card of radius 1 grows at each end, about 0.842 m.
  const float reach = std::tan(0.7f);
  struct Case {
    const char* name;
    Vec3 eye;
    bool side;  // the band that shows
  };
  // Elevations of the card's middle (height 1) from 2 m away: 0.05 rad and 0.35 rad.
  const std::vector<Case> cases = {
      {"below 0.1 rad", {0.0f, 1.0f + 2.0f * std::tan(0.05f), 2.0f}, true},
      {"above 0.3 rad", {0.0f, 1.0f + 2.0f * std::tan(0.35f), 2.0f}, false},
  };
  for (const Case& c : cases) {
    const Mat4 view_proj = f.look(c.eye);
    // Each case draws twice with the same card and view: once with the expected band painted, to
    // measure the quad, and once with the other band, which must leave nothing. Together they show
    // that one band carries the whole weight at that elevation.
    f.atlas(c.side ? side_band : top_band);
    f.card(0.0f);
    const Box shown = covered(f.draw().depth);
    f.atlas(c.side ? top_band : side_band);
    EXPECT_TRUE(covered(f.draw().depth).empty()) << c.name;
    // The card's quad: grown by r tan(0.7) at both ends once the top band has any weight.
    const float grow = c.side ? 0.0f : reach;
    const std::array<Vec3, 4> corners = {Vec3{-1.0f, -grow, 0.0f}, Vec3{1.0f, -grow, 0.0f},
                                         Vec3{-1.0f, 2.0f + grow, 0.0f}, Vec3{1.0f, 2.0f + grow, 0.0f}};
    const std::array<float, 4> expected = projected(view_proj, corners);
    ASSERT_FALSE(shown.empty()) << c.name;
    // The expected edges are clamped because the grown card leaves the picture: in the high case
    // its top projects to about row −2.5, while the first covered row can be no less than 0.
    EXPECT_NEAR(shown.x0, std::max(expected[0], 0.0f), 1.0f) << c.name;
    EXPECT_NEAR(shown.x1 + 1, std::min(expected[2], 32.0f), 1.0f) << c.name;
    EXPECT_NEAR(shown.y0, std::max(expected[1], 0.0f), 1.0f) << c.name;
    EXPECT_NEAR(shown.y1 + 1, std::min(expected[3], 32.0f), 1.0f) << c.name;
  }
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST_F(ImpostorCards, TheKeepShareAndAnEyeOverTheRoot) {
  CardFixture f(*r_, *models_);
  f.atlas([](std::uint32_t, std::uint32_t) { return true; });
  f.look({0.0f, 1.0f, 2.0f});
  f.card(0.0f, 0.0f);
  EXPECT_TRUE(covered(f.draw().depth).empty()) << "a keep share of 0 keeps nothing";
  f.card(0.0f, 1.0f);
  const Box all = covered(f.draw().depth);
  // The count equals the area of its bounding box only if there are no holes. The ungrown card
  // seen level is 16 × 16 = 256 pixels.
  EXPECT_EQ(all.count, std::size_t(all.x1 - all.x0 + 1) * std::size_t(all.y1 - all.y0 + 1)) << "1 keeps every pixel";
  f.card(0.0f, 0.5f);
  const std::size_t half = covered(f.draw().depth).count;
  // The bounds are loose on purpose of the check: half of 256 is 128, and anything between 64 and
  // 192 passes, so the exact pattern of kept pixels is not pinned.
  EXPECT_GT(half, all.count / 4);
  EXPECT_LT(half, all.count * 3 / 4);

  // The eye straight over the root (the picture's matrix still from +z): the card faces +z, grown, as the
  // top band shows from there.
  const Mat4 view_proj = f.look({0.0f, 4.0f, 0.0f}, {0.0f, 1.0f, 2.0f});
  // With the eye right above the root, the direction from card to eye has no horizontal part to
  // turn by, so this covers the case where a facing cannot be derived from it.
  f.card(0.0f, 1.0f);
  const float reach = std::tan(0.7f);
  // Two opposite corners are enough, because the card lies parallel to the picture plane and
  // projects to an upright rectangle: rows from about 1.3 to 30.7.
  const std::array<Vec3, 2> corners = {Vec3{-1.0f, -reach, 0.0f}, Vec3{1.0f, 2.0f + reach, 0.0f}};
  const std::array<float, 4> expected = projected(view_proj, corners);
  const Box over = covered(f.draw().depth);
  ASSERT_FALSE(over.empty());
  EXPECT_NEAR(over.x0, expected[0], 1.0f);
  EXPECT_NEAR(over.x1 + 1, expected[2], 1.0f);
  EXPECT_NEAR(over.y0, std::max(expected[1], 0.0f), 1.0f);
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST_F(ImpostorCards, ShadingFillsExactlyThePrepassPixelsAndRecordsSkipWhatIsNotReady) {
  CardFixture f(*r_, *models_);
  f.atlas([](std::uint32_t, std::uint32_t row) { return row < 8; });
  f.look({0.0f, 1.0f, 2.0f});
  // 0.3 rad is about 0.38 of a step, so views 0 and 1 are blended; all side cells are painted, so
  // both cover.
  f.card(0.3f);
  const CardFixture::Drawn drawn = f.draw(true);
  std::size_t shaded = 0;
  for (std::size_t i = 0; i < drawn.depth.size(); ++i) {
    const auto& c = drawn.colour[i];
    const bool lit = c[0] + c[1] + c[2] > 0.0f;
    // Coverage must be the same in both pipelines: a pixel with depth but no colour would be a
    // black hole, and colour without depth a fringe that nothing occludes properly.
    ASSERT_EQ(lit, drawn.depth[i] > 0.0f) << i;
    // Checked apart from `lit`, since an infinite colour would pass as lit and a NaN would pass as
    // unlit.
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(std::isfinite(c[k])) << i;
    shaded += lit ? 1 : 0;
  }
  EXPECT_GT(shaded, 150u);

  // Records: a baked main one, one of a missing model, an unbaked one, a baked mirror one.
  f.models.state.table.resize(3);
  // Slot 1 stays as `resize` made it, without a model. Slot 2 has a model whose impostor is
  // default-made and so not baked.
  f.models.state.table[2].filled = true;
  f.models.state.table[2].impostors = {Impostor{}};
  f.models.state.impostor_draws = {{.model_slot = 0, .first = 0, .end = 1},
                                   {.model_slot = 1, .first = 0, .end = 1},
                                   {.model_slot = 2, .first = 0, .end = 1},
                                   {.model_slot = 0, .mirror_copy = 1, .first = 0, .end = 1}};
  // Without meshes the slot adds no model draws, which leaves the card record as the only thing
  // counted below.
  f.models.state.table[0].meshes.clear();
  const auto [model_end, card_end] = fill_cull_lists(f.models);
  EXPECT_EQ(model_end, 0u);
  EXPECT_EQ(card_end, 1u);
  ASSERT_EQ(f.models.cull_cards.draws.size(), 3u) << "the mirror's record is never culled";
  // The list keeps one entry for each main record, in record order, so an unready one holds its
  // place with a count of 0 instead of shifting those after it.
  EXPECT_EQ(f.models.cull_cards.draws[0].count, 1u);
  EXPECT_EQ(f.models.cull_cards.draws[1].count, 0u) << "what is not ready gets an empty draw";
  EXPECT_EQ(f.models.cull_cards.draws[2].count, 0u);
  struct Case {
    std::uint32_t pipeline, view;
    bool culled;
    RecordTally tally;
  };
  // Of the four records just one is drawable in each view: the first in the main view, the last in
  // the mirror. Asking for culled draws changes only the main view, whose draw becomes indirect;
  // the mirror's record is not in the cull list, so it is still drawn directly.
  for (const Case& c : {Case{0, 0, false, {.pipelines = 1, .materials = 1, .draws = 1}},
                        Case{1, 1, false, {.pipelines = 1, .materials = 1, .draws = 1}},
                        Case{0, 0, true, {.pipelines = 1, .materials = 1, .draws = 1, .indirect = 1}},
                        Case{1, 1, true, {.pipelines = 1, .materials = 1, .draws = 1}}}) {
    ov_gpu::CommandEncoder encoder = f.r->device.create_command_encoder("cards test");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*f.r, "impostors", encoder, f.r->hdr_scene_view);
      // Drops what was counted up to here, so that the next take holds only what `draw_cards`
      // recorded. An indirect draw counts as one draw too.
      timing::take_frame_counts();
      EXPECT_EQ(draw_cards(f.models, pass, c.pipeline, c.view, c.culled), c.tally) << c.pipeline << c.view << c.culled;
      EXPECT_EQ(timing::take_frame_counts().draws, c.tally.draws);
      pass.end();
    }
    submit(f.r->queue, {encoder.finish()});
  }
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

// An ellipsoid of horizontal radius 1 over heights 0 .. 10 (the equator at 5), `rings` latitudes of 16
// longitudes, counter-clockwise seen from outside.
struct Ellipsoid {
  std::vector<ModelVertex> vertices;
  std::vector<std::uint32_t> indices;
  // The vertex positions again, in the form `bake_impostor` measures; they must match `vertices`.
  std::vector<std::array<float, 3>> positions;
};
// Makes 17 × 16 = 272 vertices and 16 × 16 × 6 = 1536 indices. The first and last ring shrink to
// the poles, so one triangle of each quad there has no area; this does no harm to the silhouette.
Ellipsoid ellipsoid() {
  Ellipsoid e;
  constexpr int kRings = 17, kAround = 16;
  for (int k = 0; k < kRings; ++k) {
    // Runs from −π/2 to π/2: k = 0 is the bottom at height 0, k = 8 the equator at 5, k = 16 the
    // top at 10.
    const double lat = (static_cast<double>(k) / (kRings - 1) - 0.5) * std::numbers::pi;
    for (int j = 0; j < kAround; ++j) {
      const double lon = j * 2.0 * std::numbers::pi / kAround;
      ModelVertex v;
      v.pos = {static_cast<float>(std::cos(lat) * std::cos(lon)), static_cast<float>(5.0 + 5.0 * std::sin(lat)),
               static_cast<float>(std::cos(lat) * std::sin(lon))};
      // The ellipsoid's gradient, (x, (y − 5) / 25, z), with y − 5 = 5 sin(lat). It is not unit
      // length: 1 at the equator but 0.2 at the poles.
      v.normal = {static_cast<float>(std::cos(lat) * std::cos(lon)), static_cast<float>(std::sin(lat) / 5.0),
                  static_cast<float>(std::cos(lat) * std::sin(lon))};
      e.vertices.push_back(v);
      e.positions.push_back(v.pos);
    }
  }
  for (std::uint32_t k = 0; k + 1 < kRings; ++k) {
    for (std::uint32_t j = 0; j < kAround; ++j) {
      // The modulo closes the seam: for j = 15 the neighbour is the ring's first vertex, not the
      // next ring's.
      const std::uint32_t a = k * kAround + j, b = k * kAround + (j + 1) % kAround;
      e.indices.insert(e.indices.end(), {a, a + kAround, b, b, a + kAround, b + kAround});
    }
  }
  return e;
}

std::array<int, 4> texel(const std::vector<std::byte>& bytes, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * width + x) * 4;
  return {int(bytes[i]), int(bytes[i + 1]), int(bytes[i + 2]), int(bytes[i + 3])};
}

TEST_F(ImpostorBake, AnEllipsoidOfOneByTenMetresFillsEveryCellAndNoneOfTheGap) {
  CardFixture f(*r_, *models_);
  const Ellipsoid e = ellipsoid();
  ModelSlot slot;
  slot.filled = true;
  slot.meshes = {{.material = 0, .first_index = 0, .index_count = static_cast<std::uint32_t>(e.indices.size())}};
  // White, so that the baked colour can be compared with exactly 255 in each channel.
  const ov_gpu::Texture white = f.texture("white", ov_gpu::TextureFormat::Rgba8UnormSrgb, 1, 1, {{255, 255, 255, 255}});
  slot.materials = {material(f.models.materials, f.r->device, white, white, MaterialUniform{}, 0, 0)};
  slot.vertices = f.r->device.create_buffer({"test vertices", e.vertices.size() * sizeof(ModelVertex),
                                             ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
  slot.indices = f.r->device.create_buffer(
      {"test indices", e.indices.size() * 4, ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst});
  f.r->queue.write_buffer(slot.vertices, 0, std::as_bytes(std::span(e.vertices)));
  f.r->queue.write_buffer(slot.indices, 0, std::as_bytes(std::span(e.indices)));

  // Clears the thread's counts, as the bake's own passes and draws are what is checked next.
  timing::take_frame_counts();
  const Impostor baked = bake_impostor(f.r->device, f.r->queue, f.models.impostors, {&slot, 0, e.positions});
  const timing::FrameCounts counts = timing::take_frame_counts();
  EXPECT_EQ(counts.pipelines, 4u) << "one pass a mip level";
  EXPECT_EQ(counts.draws, 4u);
  EXPECT_TRUE(baked.baked);
  // The largest horizontal reach is 1, hence 1.08; the heights then reach 1.08 × tan 0.7 = 0.910
  // beyond 0 and 10.
  EXPECT_FLOAT_EQ(baked.radius, 1.08f);
  EXPECT_NEAR(baked.bottom, -0.910f, 1e-3f);
  EXPECT_NEAR(baked.top, 10.910f, 1e-3f);
  // The sizes below are written for this atlas: cells of 16 columns, 64 side rows, 8 gap rows and
  // 56 tilted rows, 128 in all.
  ASSERT_EQ(baked.colour.size().width, 128u);
  ASSERT_EQ(baked.colour.size().height, 128u);

  for (std::uint32_t level = 0; level < kImpostorLevels; ++level) {
    // Everything halves with each level. At level 3 the cells are 2 texels wide and the gap is the
    // single row 8, so the two bands are still apart at the smallest level.
    const std::uint32_t width = 128 >> level, cell = 16 >> level;
    const std::vector<std::byte> colour = ov_render::testing::read_level(*f.r, baked.colour, level);
    ASSERT_EQ(colour.size(), std::size_t{width} * width * 4) << level;
    const std::uint32_t gap0 = 64 >> level, gap1 = 72 >> level;
    for (std::uint32_t k = 0; k < 8; ++k) {
      bool side = false, tilted = false;
      for (std::uint32_t y = 0; y < width; ++y) {
        for (std::uint32_t x = k * cell; x < (k + 1) * cell; ++x) {
          const int a = texel(colour, width, x, y)[3];
          if (y < gap0) side = side || a > 0;
          if (y >= gap1) tilted = tilted || a > 0;
          if (y >= gap0 && y < gap1) {
            ASSERT_EQ(a, 0) << "gap row " << y << " of level " << level;
          }
        }
      }
      EXPECT_TRUE(side) << "side cell " << k << " of level " << level;
      EXPECT_TRUE(tilted) << "tilted cell " << k << " of level " << level;
    }
  }
  // The middle of side cell k, at the equator, shows the front of the part turned by k × 45°: the normal
  // faces the view (+z), white, crown 1, upward share 0, depth 0.5 + 0.5 × z / r with z = 1 at the front.
  const std::vector<std::byte> colour = ov_render::testing::read_level(*f.r, baked.colour);
  const std::vector<std::byte> normal = ov_render::testing::read_level(*f.r, baked.normal);
  const std::vector<std::byte> rest = ov_render::testing::read_level(*f.r, baked.rest);
  // (0.5 + 0.5 / 1.08) × 255 = 245.6, rounded to 246.
  const int depth = static_cast<int>(std::lround((0.5 + 0.5 / 1.08) * 255.0));
  for (std::uint32_t k = 0; k < 8; ++k) {
    // Row 32 of the 64 side rows is height 5. The same values are expected for each k because the
    // mesh has a vertex every 22.5° and so looks the same after any 45° turn.
    const std::uint32_t x = 16 * k + 8, y = 32;
    EXPECT_EQ(texel(colour, 128, x, y), (std::array<int, 4>{255, 255, 255, 255})) << k;
    const std::array<int, 4> n = texel(normal, 128, x, y);
    // The wider tolerance across allows for the texel's centre lying half a texel off the axis:
    // with 16 texels over 2.16 m that is 0.07 m, which tips the normal by about 9 of 255. Upwards
    // the surface is far flatter, so 6 is enough.
    EXPECT_NEAR(n[0], 128, 12) << k;
    EXPECT_NEAR(n[1], 128, 6) << k;
    EXPECT_GE(n[2], 250) << k;
    EXPECT_EQ(n[3], 255) << "not tree geometry: leaf 1";
    const std::array<int, 4> r = texel(rest, 128, x, y);
    EXPECT_EQ(r[0], 255) << k;
    EXPECT_LE(r[1], 8) << k;
    EXPECT_NEAR(r[2], depth, 6) << k;
  }
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::models::impostors_gpu_test
