/*
 * Checks pipeline choice, recorded command counts and drawn pixels of the model recorders on a
 * small offscreen renderer, against values worked out by hand. For a scene picture, a test puts a
 * slot in the model table, writes the camera view, uploads instances, fills view 0's draw list,
 * then records one pass and reads its colour back. The draw records carry their own variant,
 * winding and instance range, so a test can set them apart from what the material or the instance
 * matrix says. The picture tests share a renderer and pipelines, and each replaces the model state
 * it borrows before it draws.
 */
#include "ov_render/passes/models/draws.hpp"

#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/shadow/hiz.hpp"
#include "ov_render/passes/models/prepare.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/suite_renderer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::models::draws_test {
namespace {

// The expectations below are worked out for this size: the pixel bounds 5 and 10, the half width 8
// in the caster test, and whole repeats of the 4 × 4 fade pattern. A different side needs those
// numbers worked out again.
constexpr std::uint32_t kSide = 16;

// A texture of RGBA8 texels in one row.
ov_gpu::Texture row_texture(Renderer& r, const std::vector<std::array<std::uint8_t, 4>>& texels) {
  // The width follows from the number of texels, and the row pitch from the width: four texels
  // give a 4 × 1 picture of 16 bytes a row. The list must not be empty, since a texture cannot
  // have width 0.
  const auto width = static_cast<std::uint32_t>(texels.size());
  ov_gpu::Texture texture = r.device.create_texture(
      {.label = "test picture", .size = {width, 1, 1}, .format = ov_gpu::TextureFormat::Rgba8Unorm,
       .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
  r.queue.write_texture({texture}, std::as_bytes(std::span(texels)), {0, width * 4, 1}, {width, 1, 1});
  return texture;
}

// The colour format has to be that of the renderer's scene target, because a pipeline can only be
// used in a pass whose attachments have its formats. The result keeps pointers to the renderer's
// device and queue, so it must be destroyed before the renderer.
Models fresh_models(Renderer& r) {
  return create_models(r.device, r.queue, r.frame_view_layout, r.stones.layout, r.shadow_caster_view_layout,
                       ov_gpu::TextureFormat::Rgba16Float);
}

// A test's models on a renderer of its own, or on its suite's renderer and models (`ModelPictures`), whose
// records (slots, instances, draws, cull lists) it starts afresh: a test's slots, materials and instances are
// its own, the renderer's targets are cleared by each picture, and the pipelines are what a suite shares.
struct Fixture {
  Fixture() : own(ov_render::testing::offscreen_renderer(kSide, kSide)), own_models(fresh_models(*own)) {}
  // Leaves `own` and `own_models` empty and binds `r` and `models` to the suite's objects. Naming
  // both in the initializer list matters, as their default initializers would take a null renderer
  // and dereference an empty optional.
  Fixture(Renderer& renderer, Models& shared) : r(&renderer), models(shared) {
    // Drops the slots, instances and draw lists of the test before. Without this a new slot would
    // be pushed behind the old ones, while the tests' draw records name slot 0.
    models.state = model_state();
    // The cull sets hold buffers sized and filled by earlier use, so they are made anew with the
    // same number of vectors an instance; the pipelines and material resources stay.
    models.cull_models = hiz::CullSet::create(r->device, hiz::kModelVectors);
    models.cull_cards = hiz::CullSet::create(r->device, hiz::kCardVectors);
  }
  // The counted commands are per thread: what a test recorded must not reach the next test's frame.
  ~Fixture() { timing::take_frame_counts(); }
  // The order of these members is the order of their construction: the renderer, the models made
  // on it, the pointer and reference to them, then the textures that need `r`. Destruction runs
  // backwards, so the models go before the renderer they point into.
  std::unique_ptr<Renderer> own;     // none when the renderer is the suite's
  std::optional<Models> own_models;  // likewise
  Renderer* r = own.get();           // own, or borrowed from the suite for the test
  Models& models = *own_models;
  ov_gpu::Texture white = row_texture(*r, {{255, 255, 255, 255}});
  ov_gpu::Texture flat = row_texture(*r, {{128, 128, 255, 255}});

  // A slot of the square x, y in [−1, 1] at z 0 facing +z (uv across x), as mesh 0, and the cube of the same
  // half size as mesh 1, with one material a mesh.
  ModelSlot slot(const std::vector<ModelMaterial>& materials) {
    // Seven faces of 4 vertices and 6 indices each: 28 vertices and 42 indices. The square takes
    // indices 0 to 5 and the cube 6 to 41, which is what the two mesh ranges below say.
    std::vector<ModelVertex> vertices;
    std::vector<std::uint32_t> indices;
    const auto face = [&](std::array<float, 3> centre, std::array<float, 3> u, std::array<float, 3> v) {
      const auto base = static_cast<std::uint32_t>(vertices.size());
      // The normal is u × v, so the order of the two axes decides which way a face looks: u = +x
      // with v = +y gives +z, and u = −x with v = +y gives −z. The four corners run
      // counter-clockwise seen from that side, so winding and normal agree.
      const std::array<float, 3> n = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
        ModelVertex vertex;
        for (int k = 0; k < 3; ++k) vertex.pos[k] = centre[k] + a * u[k] + b * v[k];
        vertex.normal = n;
        // v runs down while y runs up: the corner a = −1, b = 1 gets uv (0, 0), the top left of
        // the picture.
        vertex.uv = {0.5f + 0.5f * a, 0.5f - 0.5f * b};
        vertices.push_back(vertex);
      }
      indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    };
    face({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    face({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    face({0, 0, -1}, {-1, 0, 0}, {0, 1, 0});
    face({1, 0, 0}, {0, 0, -1}, {0, 1, 0});
    face({-1, 0, 0}, {0, 0, 1}, {0, 1, 0});
    face({0, 1, 0}, {1, 0, 0}, {0, 0, -1});
    face({0, -1, 0}, {1, 0, 0}, {0, 0, 1});
    ModelSlot made;
    made.filled = true;
    // The radii enclose the shapes: the square's corner lies √2 ≈ 1.41 from the centre and the
    // cube's √3 ≈ 1.73. With a single material both meshes use material 0; with more, the cube
    // uses material 1.
    made.meshes = {{.material = 0, .first_index = 0, .index_count = 6, .radius = 1.5f},
                   {.material = materials.size() > 1 ? 1u : 0u, .first_index = 6, .index_count = 36,
                    .radius = 1.8f}};
    made.materials = materials;
    made.vertices = r->device.create_buffer(
        {"test vertices", vertices.size() * sizeof(ModelVertex), ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::CopyDst});
    made.indices = r->device.create_buffer(
        {"test indices", indices.size() * 4, ov_gpu::BufferUsage::Index | ov_gpu::BufferUsage::CopyDst});
    r->queue.write_buffer(made.vertices, 0, std::as_bytes(std::span(vertices)));
    r->queue.write_buffer(made.indices, 0, std::as_bytes(std::span(indices)));
    return made;
  }

  // A cutoff above 0 goes into the uniform and also makes the material variant 2, else it is
  // variant 0. That variant does not reach the draw by itself: the draw record's `pipeline_class`
  // has to be set to match, or on purpose not to.
  ModelMaterial plain(std::uint8_t prepass, const ov_gpu::Texture* base = nullptr, float cutoff = 0.0f) {
    MaterialUniform uniform;
    uniform.params[0] = cutoff;
    return material(models.materials, r->device, base ? *base : white, flat, uniform,
                    cutoff > 0.0f ? 2 : 0, prepass);
  }

  void instances(const std::vector<GpuInstance>& list) {
    models.state.instance_records = list;
    // The record list and the buffer are replaced together so that they describe the same
    // instances. The capacity is at least 1, which keeps an empty list from asking for a buffer of
    // size 0; 80 bytes are the 5 vectors of an instance.
    models.state.instance_buffer.capacity = std::max<std::size_t>(list.size(), 1);
    models.state.instance_buffer.buffer = r->device.create_buffer(
        {"model instances", models.state.instance_buffer.capacity * 80,
         ov_gpu::BufferUsage::Vertex | ov_gpu::BufferUsage::Storage | ov_gpu::BufferUsage::CopyDst});
    r->queue.write_buffer(models.state.instance_buffer.buffer, 0, std::as_bytes(std::span(list)));
  }

  // The main view from (0, 0, distance) looking down −z with a 90° field: the square at z 0 fills the picture
  // from distance 1.
  View look(float distance) {
    // With a 90° field the visible half width at z 0 equals the distance. From 0.5 the picture
    // shows x from −0.5 to 0.5, so the square covers every pixel and its u runs only from 0.25 to
    // 0.75 across the picture.
    FrameInput in = shots::light_input(kSide, kSide, shots::Look::Anchor);
    const Vec3 eye{0.0f, 0.0f, distance};
    in.camera.eye = eye;
    in.camera.view_proj = shots::look_at_perspective(eye, {0.0f, 0.0f, 0.0f}, 1.5707964f, 1.0f);
    in.camera.projection = in.camera.view_proj;
    in.light.sun_dir = {0.0f, 0.6f, 0.8f};  // over the camera's shoulder: faces towards it are lit
    return write_frame_views(*r, in, nullptr);
  }

  // Records one scene pass: `body` draws into it. Gives the picture.
  template <class Body>
  std::vector<std::array<float, 4>> picture(const Body& body) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("models test");
    {
      // The pass lives in a scope of its own so that it is ended and gone before the encoder is
      // finished. The submit then comes before the readback, which would otherwise find the
      // picture of an earlier pass.
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "models", encoder, r->hdr_scene_view);
      body(pass);
      pass.end();
    }
    submit(r->queue, {encoder.finish()});
    return shots::read_rgba16f(*r, r->hdr_scene);
  }
};

// The rows are those of a 3 × 4 matrix with the translation in the last column, so a negative
// `x_scale` mirrors the shape about its own position and does not move it. The sign of `fade`
// selects which of two complementary pixel sets is kept.
GpuInstance at(Vec3 p, float x_scale = 1.0f, float fade = 0.0f) {
  GpuInstance instance;
  instance.rows = {Vec4{x_scale, 0, 0, p[0]}, Vec4{0, 1, 0, p[1]}, Vec4{0, 0, 1, p[2]}};
  instance.inst_cave = {1.0f, 0.0f, 0.0f, fade};
  return instance;
}

// Tells coverage by colour alone, so a surface shaded fully black would count as not drawn. The
// pictures that use it therefore need lit surfaces on a black background.
bool drawn(const std::array<float, 4>& texel) { return texel[0] + texel[1] + texel[2] > 0.0f; }

TEST(ModelPipelines, EightAStageThreeStagesFourFadingAndTheCrownProxy) {
  Fixture f;
  // The nesting is stage, then winding, then variant, so a stage has 2 × 4 = 8 pipelines. The
  // fading depth pipelines have only winding and variants 0 and 1, which makes 2 × 2 = 4.
  ASSERT_EQ(f.models.pipelines.model_pipelines.size(), 3u);
  for (const auto& stage : f.models.pipelines.model_pipelines) {
    ASSERT_EQ(stage.size(), 2u);
    for (const auto& winding : stage) EXPECT_EQ(winding.size(), 4u);
  }
  ASSERT_EQ(f.models.pipelines.fading_depth_pipelines.size(), 2u);
  EXPECT_EQ(f.models.pipelines.fading_depth_pipelines[1].size(), 2u);

  const CrownMesh crown = crown_mesh();
  // Six rings of 8 vertices make 48. The 5 bands between them hold 8 quads each, and 5 × 8 × 6
  // gives the 240 indices.
  ASSERT_EQ(crown.vertices.size(), 48u);
  ASSERT_EQ(crown.indices.size(), 240u);
  EXPECT_EQ(f.models.crown.index_count, 240u);
  EXPECT_EQ(f.models.crown.vertices.label(), "crown stand-in");
  EXPECT_EQ(f.models.crown.material.variant, 1u);
  for (const ModelVertex& v : crown.vertices) {
    EXPECT_NEAR(std::hypot(v.pos[0], v.pos[1], v.pos[2]), 1.0f, 1e-6f);
    EXPECT_EQ(v.normal, v.pos);
    EXPECT_EQ(v.extra, (std::array<float, 3>{-1, 0, 0}));
  }
  EXPECT_FLOAT_EQ(crown.vertices[0].pos[1], -1.0f);  // ring 0 at the south pole, ring 5 at the north
  EXPECT_FLOAT_EQ(crown.vertices[47].pos[1], 1.0f);
  // Quad j of ring i joins i·8 + j, the vertex above it and their neighbours at j + 1: the first
  // is 0, 8, 1 and 1, 8, 9. The last quad, ring 4 with j 7, must end at 40 and not 48, which would
  // be past the last vertex.
  EXPECT_EQ((std::vector<std::uint16_t>(crown.indices.begin(), crown.indices.begin() + 12)),
            (std::vector<std::uint16_t>{0, 8, 1, 1, 8, 9, 1, 9, 2, 2, 9, 10}));
  EXPECT_EQ(crown.indices[239], 40u);  // ring 4, j 7 wraps to j 0 of ring 5
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST(ModelRecording, SubsetsAndStagesSetPipelineBuffersAndMaterialOnlyOnChange) {
  Fixture f;
  // Slot 0 has both materials in the prepass, the second one cut out; slot 1 has one material
  // outside it and one inside. As each slot has two materials, mesh 0 uses the first and mesh 1
  // the second.
  f.models.state.table.push_back(f.slot({f.plain(1), f.plain(1, nullptr, 0.5f)}));
  f.models.state.table.push_back(f.slot({f.plain(0), f.plain(1)}));
  f.instances({at({0, 0, -5}), at({1, 0, -5}), at({2, 0, -5}), at({3, 0, -5}), at({4, 0, -5})});
  f.models.state.draws[0] = {
      {.model_slot = 0, .mesh = 0, .pipeline_class = 0, .first = 0, .end = 1},
      {.model_slot = 0, .mesh = 0, .pipeline_class = 0, .first = 1, .end = 2},  // nothing changes
      {.model_slot = 0, .mesh = 1, .pipeline_class = 2, .first = 2, .end = 3},  // cut out: material 1
      {.model_slot = 1, .mesh = 0, .pipeline_class = 0, .first = 3, .end = 4},  // outside the prepass
      {.model_slot = 1, .mesh = 1, .fading = 1, .pipeline_class = 0, .first = 4, .end = 5},
  };
  f.look(3.0f);
  struct Case {
    const char* name;
    std::optional<DepthSubset> subset;  // none: the shaded pass
    RecordTally tally;
  };
  // Worked out from the five items. `All` skips item 3 and takes the plain, cut-out and fading
  // pipelines for 4 draws; `Occluders` keeps items 0 and 1, which share everything; `Rest` keeps
  // items 2 and 4. The shaded pass draws all five, and its pipelines go stage 2 plain, stage 2
  // cut-out, stage 0 plain and back to stage 2 plain: 4 changes, since returning to an earlier
  // pipeline counts again.
  const std::vector<Case> cases = {
      {"all", DepthSubset::All, {.pipelines = 3, .model_buffers = 2, .materials = 3, .draws = 4}},
      {"occluders", DepthSubset::Occluders, {.pipelines = 1, .model_buffers = 1, .materials = 1, .draws = 2}},
      {"rest", DepthSubset::Rest, {.pipelines = 2, .model_buffers = 2, .materials = 2, .draws = 2}},
      {"opaque", std::nullopt, {.pipelines = 4, .model_buffers = 2, .materials = 4, .draws = 5}},
  };
  for (const Case& c : cases) {
    RecordTally tally;
    timing::take_frame_counts();
    f.picture([&](ov_gpu::RenderPass& pass) {
      // Clears the counts once more inside the pass, so that whatever opening the scene pass
      // counted is left out and the numbers are the recorder's alone.
      timing::take_frame_counts();
      tally = c.subset ? draw_depth(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, *c.subset, false)
                       : draw_opaque(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, false);
      const timing::FrameCounts counts = timing::take_frame_counts();
      EXPECT_EQ(counts.pipelines, c.tally.pipelines) << c.name;
      EXPECT_EQ(counts.bind_groups, c.tally.materials + 2) << c.name;  // and the kit and stone groups
      EXPECT_EQ(counts.draws, c.tally.draws) << c.name;
    });
    EXPECT_EQ(tally, c.tally) << c.name;
  }
  // The fading item of variant 0 takes the fading depth pipeline; a fading cut-out one the cut-out depth
  // stage; materials outside the prepass shade in stage 0, those inside in stage 2.
  const ModelPipelines& p = f.models.pipelines;
  EXPECT_EQ(depth_pipeline(p, {.fading = 1, .pipeline_class = 0}).impl(), p.fading_depth_pipelines[0][0].impl());
  EXPECT_EQ(depth_pipeline(p, {.mirrored = 1, .fading = 1, .pipeline_class = 1}).impl(),
            p.fading_depth_pipelines[1][1].impl());
  EXPECT_EQ(depth_pipeline(p, {.fading = 1, .pipeline_class = 2}).impl(), p.model_pipelines[1][0][2].impl());
  EXPECT_EQ(opaque_pipeline(p, {.pipeline_class = 3}, 0).impl(), p.model_pipelines[0][0][3].impl());
  EXPECT_EQ(opaque_pipeline(p, {.mirrored = 1}, 1).impl(), p.model_pipelines[2][1][0].impl());
  // A material outside the prepass belongs to no subset, not even `All`.
  for (const DepthSubset subset : {DepthSubset::All, DepthSubset::Occluders, DepthSubset::Rest}) {
    EXPECT_FALSE(in_subset(subset, 0, false, 0));
  }
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

// The slot is default-made and never filled, yet a draw names it. The stop has to come while the
// lists are filled, before the uploads would use the empty device and queue; the death check runs
// the call in a child process and matches the text it prints.
TEST(ModelRecording, AnEmptySlotStopsWithModelUploaded) {
  Models models;
  models.state.table.resize(1);
  models.state.draws[0] = {{.model_slot = 0, .mesh = 0, .first = 0, .end = 1}};
  EXPECT_DEATH(build_cull_lists(models, {}, {}, {}), "model uploaded");
}

// The pictures share one renderer and its models: their pipelines take more of a test's time than its small
// pictures.
class ModelPictures : public ov_render::testing::SuiteRenderer<kSide> {
 protected:
  static void SetUpTestSuite() {
    SuiteRenderer::SetUpTestSuite();
    // The base class makes the renderer first, as the models are created on it; the teardown below
    // goes the other way and deletes the models while their device still exists.
    models_ = new Models(fresh_models(*r_));
  }
  static void TearDownTestSuite() {
    delete models_;
    models_ = nullptr;
    SuiteRenderer::TearDownTestSuite();
  }
  static inline Models* models_ = nullptr;
};

TEST_F(ModelPictures, AMirroredCubeInAMirroredBatchShowsItsOutwardFaces) {
  Fixture f(*r_, *models_);
  f.models.state.table.push_back(f.slot({f.plain(0)}));
  f.look(2.5f);
  const auto draw_cube = [&](float x_scale, std::uint8_t winding) {
    // The cube is symmetric in x, so mirroring it about its own position leaves the same shape.
    // Its offset makes the picture lopsided: a mirror that moved the cube to x = −0.3 as well
    // would fail the coverage check.
    f.instances({at({0.3f, 0.2f, 0}, x_scale)});
    f.models.state.draws[0] = {{.model_slot = 0, .mesh = 1, .mirrored = winding, .first = 0, .end = 1}};
    return f.picture([&](ov_gpu::RenderPass& pass) {
      draw_opaque(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, false);
    });
  };
  const auto plain = draw_cube(1.0f, 0);
  const auto mirrored = draw_cube(-1.0f, 1);
  // Here the matrix mirrors but the draw keeps the plain winding. Near and far faces of a closed
  // convex shape have the same outline, so the mistake shows in the shading and not in the
  // outline, which is why the red channel is compared below.
  const auto wrong = draw_cube(-1.0f, 0);  // culling the wrong faces shows the inside
  std::size_t covered = 0, differ = 0;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(drawn(plain[i]), drawn(mirrored[i])) << i;
    if (!drawn(plain[i])) continue;
    ++covered;
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(plain[i][k], mirrored[i][k], 1e-3f) << i;
    if (std::abs(plain[i][0] - wrong[i][0]) > 1e-3f || drawn(plain[i]) != drawn(wrong[i])) ++differ;
  }
  EXPECT_GT(covered, 30u);
  EXPECT_GT(differ, covered / 4);
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST_F(ModelPictures, ComplementaryLevelFadesDrawEveryPixelExactlyOnce) {
  Fixture f(*r_, *models_);
  f.models.state.table.push_back(f.slot({f.plain(0)}));
  const View view = f.look(0.5f);  // the square fills the picture
  const auto fade_picture = [&](float fade) {
    f.instances({at({0, 0, 0}, 1.0f, fade)});
    f.models.state.draws[0] = {{.model_slot = 0, .mesh = 0, .fading = 1, .first = 0, .end = 1}};
    return f.picture([&](ov_gpu::RenderPass& pass) {
      draw_opaque(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, false);
    });
  };
  // The two fades are the two halves of one level change: +0.3 keeps the pixels ranked below 0.3
  // and −0.3 the others. Each pixel must therefore be drawn in exactly one picture, with no hole
  // and no overlap.
  const auto incoming = fade_picture(0.3f);
  const auto outgoing = fade_picture(-0.3f);
  static constexpr std::uint32_t kBayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  std::size_t kept = 0;
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::size_t i = std::size_t{y} * kSide + x;
      ASSERT_NE(drawn(incoming[i]), drawn(outgoing[i])) << x << ", " << y;
      // The root at x = z = 0 shifts no rank.
      const float bayer = (static_cast<float>(kBayer[(y & 3) * 4 + (x & 3)]) + 0.5f) / 16.0f;
      // Adds the view's shift and wraps the sum into 0 to 1. With a shift of 0, entry 4 gives 4.5
      // / 16 ≈ 0.281 and is kept, entry 5 gives 0.344 and is dropped: 5 of each 16 pixels, or 80
      // of 256.
      const float rank = bayer + view.params[3] - std::floor(bayer + view.params[3]);
      EXPECT_EQ(drawn(incoming[i]), rank < 0.3f) << x << ", " << y;
      kept += drawn(incoming[i]) ? 1 : 0;
    }
  }
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, std::size_t{kSide} * kSide);
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST_F(ModelPictures, CutOutTexelsBelowTheThresholdAreDroppedAndAnEmptyKitShowsTheOwnTexel) {
  Fixture f(*r_, *models_);
  const ov_gpu::Texture half = row_texture(*f.r, {{200, 200, 200, 0}, {200, 200, 200, 0}, {200, 200, 200, 255},
                                                    {200, 200, 200, 255}});
  f.models.state.table.push_back(f.slot({f.plain(0, &half, 0.5f)}));
  f.look(0.5f);
  const auto square = [&](std::uint8_t variant, float kit_surface) {
    GpuInstance instance = at({0, 0, 0});
    instance.inst[0] = kit_surface;
    f.instances({instance});
    f.models.state.draws[0] = {{.model_slot = 0, .mesh = 0, .pipeline_class = variant, .first = 0, .end = 1}};
    return f.picture([&](ov_gpu::RenderPass& pass) {
      draw_opaque(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, false);
    });
  };
  const auto cut = square(2, 0.0f);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      // Alpha rises from 0 at texel 1's centre, u 0.375, to 1 at texel 2's, u 0.625. Pixel 5 sits
      // at u ≈ 0.42 with alpha ≈ 0.19 and pixel 10 at u ≈ 0.58 with alpha ≈ 0.81, on either side
      // of the threshold 0.5.
      if (x > 5 && x < 10) continue;  // where the filtered alpha crosses the threshold
      EXPECT_EQ(drawn(cut[std::size_t{y} * kSide + x]), x >= 10) << x << ", " << y;
    }
  }
  // The same material drawn as variant 0: its alpha must now be ignored. Pixel 0 lies over a texel
  // of alpha 0, so its being drawn shows this, and also that the two equal pictures are not both
  // blank.
  const auto own = square(0, 0.0f);
  const auto kit = square(0, 3.0f);  // kit surface 3 of an empty kit
  EXPECT_EQ(own, kit);
  EXPECT_TRUE(drawn(own[0]));
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST_F(ModelPictures, TheCutOutCasterDropsTexelsTheOpaqueCasterKeeps) {
  Fixture f(*r_, *models_);
  const ov_gpu::Texture half = row_texture(*f.r, {{200, 200, 200, 0}, {200, 200, 200, 0}, {200, 200, 200, 255},
                                                    {200, 200, 200, 255}});
  f.models.state.table.push_back(f.slot({f.plain(0, &half, 0.5f)}));
  f.instances({at({0, 0, 0}, 2.0f)});  // the square's middle half covers the map: u from 0.25 to 0.75
  // The caster view of cascade 0: x, y straight to clip space, every point at depth 0.5.
  View caster{};
  // Column by column: x and y pass through, z is multiplied by 0, and the last column sets depth
  // 0.5 and w 1. The depth is exact in a float map, so it can be compared without a tolerance.
  caster.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.5f, 1};
  f.r->queue.write_buffer(f.r->views.caster_views[0], 0, std::as_bytes(std::span(&caster, 1)));
  // Refers into the table, so no slot may be pushed while it is in use.
  const ModelSlot& slot = f.models.state.table[0];
  // Records the pass by hand to set the caster by class, apart from cascade lists and crown
  // proxies. The first 6 indices are the square; vertex buffer 0 holds the mesh and 1 the
  // instances.
  const auto depths = [&](std::uint8_t pipeline_class) {
    ov_gpu::Texture map = f.r->device.create_texture(
        {.label = "test shadow map", .size = {kSide, kSide, 1}, .format = ov_gpu::TextureFormat::Depth32Float,
         .usage = ov_gpu::TextureUsage::RenderAttachment | ov_gpu::TextureUsage::CopySrc});
    ov_gpu::CommandEncoder encoder = f.r->device.create_command_encoder("caster test");
    {
      ov_gpu::RenderPass pass = encoder.begin_render_pass(
          {.label = "sun shadow",
           .depth_stencil_attachment = ov_gpu::RenderPassDepthStencilAttachment{
               map.create_view(), ov_gpu::LoadOp::Clear, ov_gpu::StoreOp::Store, 1.0f}});
      pass.set_pipeline(shadow_pipeline(f.models.pipelines, pipeline_class));
      pass.set_bind_group(0, f.r->views.caster_groups[0]);
      pass.set_bind_group(1, slot.materials[0].bind_group);
      pass.set_vertex_buffer(0, slot.vertices);
      pass.set_vertex_buffer(1, f.models.state.instance_buffer.buffer);
      pass.set_index_buffer(slot.indices, slot.index_format);
      pass.draw_indexed(6);
    }
    submit(f.r->queue, {encoder.finish()});
    const std::vector<std::byte> bytes = ov_render::testing::read_level(*f.r, map);
    std::vector<float> out(std::size_t{kSide} * kSide);
    // If the readback has another size, the list stays at 0, which is neither the caster's 0.5 nor
    // the cleared 1, so the checks fail instead of the copy running past the end.
    if (bytes.size() == out.size() * 4) std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
  };
  EXPECT_EQ(shadow_pipeline(f.models.pipelines, 3).impl(), f.models.pipelines.shadow_cutout.impl());
  EXPECT_EQ(shadow_pipeline(f.models.pipelines, 1).impl(), f.models.pipelines.shadow.impl());
  const std::vector<float> opaque = depths(0);
  const std::vector<float> cut = depths(2);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const std::size_t i = std::size_t{y} * kSide + x;
      EXPECT_EQ(opaque[i], 0.5f) << x << ", " << y;
      // Alpha 0 up to texel 1's centre (u 0.375), 1 from texel 2's (0.625): kept where the filtered alpha reaches
      // 0.4 × the threshold of 0.5, from u 0.425, i.e. clip x −0.3.
      const float clip_x = (static_cast<float>(x) + 0.5f) / 8.0f - 1.0f;
      // Leaves out pixels 4 to 6, whose centres lie within 0.2 of the edge. Pixels 0 to 3 must
      // keep the cleared depth 1 and pixels 7 to 15 must hold 0.5.
      if (std::abs(clip_x + 0.3f) < 0.2f) continue;
      EXPECT_EQ(cut[i], clip_x > -0.3f ? 0.5f : 1.0f) << x << ", " << y;
    }
  }
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST_F(ModelPictures, IceKeepsItsRemainingShareOfPixelsAndGlowsBlue) {
  Fixture f(*r_, *models_);
  MaterialUniform uniform;
  uniform.params[3] = 3.0f;  // the ice look
  f.models.state.table.push_back(f.slot({material(f.models.materials, f.r->device, f.white, f.flat, uniform, 0, 0)}));
  f.look(0.5f);  // the square fills the picture
  // `share` goes into the instance and the draw is not marked as fading, so the dropped pixels
  // come from the ice look itself. The base texture is white, so the blue cast does not come from
  // it.
  const auto ice = [&](float share) {
    GpuInstance instance = at({0, 0, 0});
    instance.inst[1] = share;
    f.instances({instance});
    f.models.state.draws[0] = {{.model_slot = 0, .mesh = 0, .first = 0, .end = 1}};
    return f.picture([&](ov_gpu::RenderPass& pass) {
      draw_opaque(f.models, pass, 0, f.r->kit.textures.surfaces, f.r->stones.group, false);
    });
  };
  const auto count = [](const std::vector<std::array<float, 4>>& picture) {
    return static_cast<std::size_t>(std::count_if(picture.begin(), picture.end(), drawn));
  };
  EXPECT_EQ(count(ice(0.0f)), 0u);
  const auto whole = ice(1.0f);
  EXPECT_EQ(count(whole), std::size_t{kSide} * kSide);
  for (const auto& texel : whole) EXPECT_GT(texel[2], texel[0]);
  // A share of 0.5 is checked only loosely, between 64 and 192 of the 256 pixels, as the pattern
  // need not keep exactly half; shares 0 and 1 must be exact.
  const std::size_t half = count(ice(0.5f));
  EXPECT_GT(half, std::size_t{kSide} * kSide / 4);
  EXPECT_LT(half, std::size_t{kSide} * kSide * 3 / 4);
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::models::draws_test
