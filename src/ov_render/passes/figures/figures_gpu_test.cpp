/*
 * Draws two small figure models on an offscreen renderer and checks how many pipelines, binds and
 * draws are recorded. The fixture builds geometry, instances, palettes and pipelines once per test
 * and writes the camera before anything is drawn. Each test then only swaps the item list and
 * records it, either inside a scene pass the fixture opens or through the function that opens its
 * own pass. Expected tallies depend on item order, since neighbours with the same key share their
 * binds.
 */
#include "ov_render/passes/figures/figures.hpp"

#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/passes/models/draws.hpp"
#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/offscreen.hpp"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace ov_render::figures {
namespace {

constexpr std::uint32_t kSide = 16;

// Figures drawn through stand-ins on the model pipelines' layouts: the model shader unskinned, the empty
// kit's group as the palettes and 80-byte model instances.
struct Fixture {
  // The counted commands are per thread: what a test recorded must not reach the next test's frame.
  ~Fixture() { timing::take_frame_counts(); }
  // Declared first because the initializer of `models` reads its device, queue and layouts;
  // members are also destroyed in reverse, so the renderer goes last.
  std::unique_ptr<Renderer> r = ov_render::testing::offscreen_renderer(kSide, kSide);
  // The lean model text: its shaded entries read no stone maps, a group the stand-in layouts below leave out.
  models::Models models =
      models::create_models(r->device, r->queue, r->frame_view_layout, r->stones.layout, r->shadow_caster_view_layout,
                            ov_gpu::TextureFormat::Rgba16Float, terrain::GroundDetail::Flat);
  Figures figures;
  ov_gpu::BindGroup first_material;  // the stand-in velocity layout has a material group; the real one not

  Fixture() {
    const ov_gpu::Texture white = r->device.create_texture(
        {.label = "white", .size = {1, 1, 1}, .format = ov_gpu::TextureFormat::Rgba8Unorm,
         .usage = ov_gpu::TextureUsage::TextureBinding | ov_gpu::TextureUsage::CopyDst});
    const std::array<std::uint8_t, 4> texel{255, 255, 255, 255};
    // One texel of four bytes, hence a row pitch of 4 and a single row.
    r->queue.write_texture({white}, std::as_bytes(std::span(texel)), {0, 4, 1}, {1, 1, 1});
    const models::ModelMaterial material =
        models::material(models.materials, r->device, white, white, models::MaterialUniform{}, 0, 1);
    // A square facing the camera: parts 0 (both triangles) and 1 (the first).
    std::vector<models::ModelVertex> vertices(4);
    const std::array<std::array<float, 2>, 4> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (std::size_t i = 0; i < 4; ++i) {
      vertices[i].pos = {corners[i][0], corners[i][1], 0.0f};
      vertices[i].normal = {0.0f, 0.0f, 1.0f};
    }
    // Both triangles share the diagonal 0-2, so the first three indices alone form a valid part.
    const std::vector<std::uint32_t> indices{0, 1, 2, 0, 2, 3};
    // Two keys with equal geometry in separate buffers: a change of key is what splits a run, not
    // a change of shape.
    for (const std::int32_t key : {5, 7}) {
      FigureModel model;
      model.parts = {{0, 6, 0}, {0, 3, 0}};
      model.vertices = buffer("figure vertices", std::as_bytes(std::span(vertices)), ov_gpu::BufferUsage::Vertex);
      model.indices = buffer("figure indices", std::as_bytes(std::span(indices)), ov_gpu::BufferUsage::Index);
      // Both keys hold the same group, so the bind counts below show that a material is set again
      // for each run even when the group is identical.
      model.material = material.bind_group;
      figures.models[key] = model;
    }
    models::GpuInstance instance;
    // The last row shifts the square from z = 0 to z = -1, two units in front of the eye at z = 1.
    instance.rows = {Vec4{1, 0, 0, 0}, Vec4{0, 1, 0, 0}, Vec4{0, 0, 1, -1}};
    instance.inst_cave = {1, 0, 0, 0};
    // Four instances, because the item ranges in the tests go up to 3..4.
    const std::vector<models::GpuInstance> list(4, instance);
    figures.instances = buffer("figure instances", std::as_bytes(std::span(list)), ov_gpu::BufferUsage::Vertex);
    // The previous frame's instances are the current ones, so the figures stand still between
    // frames.
    figures.instances_before = figures.instances;
    figures.palettes = {r->kit.textures.surfaces, r->kit.textures.surfaces};
    figures.palettes_motion = figures.palettes;
    // Groups 0 view, 1 material, 2 palettes (the kit's layout).
    models::PipelineSet set = models.set;
    // Only the copy gets this layout; `models.set` keeps its own and still supplies the module and
    // the vertex layout below.
    set.layout = r->device.create_pipeline_layout(
        {"figures", {r->frame_view_layout, models.materials.layout, models.kit_layout}});
    // The last argument is all that separates the depth pipeline from the opaque one of a variant.
    for (std::uint32_t variant = 0; variant < 2; ++variant) {
      figures.pipelines.depth[variant] = models::pipeline(r->device, set, variant, 0, 1);
      figures.pipelines.opaque[variant] = models::pipeline(r->device, set, variant, 0, 0);
    }
    first_material = material.bind_group;
    // The second slot packs six 16-byte vectors, the last at offset 80, which gives the stride of
    // 96. The third slot has a stride but feeds no attribute to the shader.
    std::vector<ov_gpu::VertexBufferLayout> buffers = {models.set.buffers[0],
                                                       {96,
                                                        ov_gpu::VertexStepMode::Instance,
                                                        {{ov_gpu::VertexFormat::Float32x4, 0, 5},
                                                         {ov_gpu::VertexFormat::Float32x4, 16, 6},
                                                         {ov_gpu::VertexFormat::Float32x4, 32, 7},
                                                         {ov_gpu::VertexFormat::Float32x4, 48, 10},
                                                         {ov_gpu::VertexFormat::Float32x4, 64, 11},
                                                         {ov_gpu::VertexFormat::Float32x4, 80, 12}}},
                                                       {80, ov_gpu::VertexStepMode::Instance, {}}};
    // The colour target must match the scene pass in which `in_pass` runs the motion draws. Depth
    // is tested but not written, and equal depth passes.
    figures.pipelines.velocity = r->device.create_render_pipeline(
        {.label = "figures velocity",
         .layout = set.layout,
         .module = models.set.module,
         .entry = "fs_velocity",
         .buffers = buffers,
         .depth_stencil = ov_gpu::DepthStencilState{.depth_write_enabled = false,
                                                    .depth_compare = ov_gpu::CompareFunction::GreaterEqual},
         .targets = {{.format = ov_gpu::TextureFormat::Rgba16Float}}});

    FrameInput in = shots::light_input(kSide, kSide, shots::Look::Anchor);
    in.camera.eye = {0.0f, 0.0f, 1.0f};
    in.camera.view_proj = shots::look_at_perspective(in.camera.eye, {0.0f, 0.0f, -1.0f}, 1.5707964f, 1.0f);
    in.light.sun_dir = {0.0f, 0.6f, 0.8f};
    // Runs after the camera and sun are overridden, since the views are filled from `in`.
    write_frame_views(*r, in, nullptr);
  }

  ov_gpu::Buffer buffer(const char* label, std::span<const std::byte> bytes, ov_gpu::BufferUsage usage) {
    // `CopyDst` is added to every usage because the contents arrive through a queue write.
    const ov_gpu::Buffer made = r->device.create_buffer({label, bytes.size(), usage | ov_gpu::BufferUsage::CopyDst});
    r->queue.write_buffer(made, 0, bytes);
    return made;
  }

  // One scene pass; `body` records into it.
  template <class Body>
  void in_pass(const Body& body) {
    ov_gpu::CommandEncoder encoder = r->device.create_command_encoder("figures test");
    {
      ov_gpu::RenderPass pass = begin_scene_pass(*r, "figures test", encoder, r->hdr_scene_view);
      // Bound before `body`, so the velocity pipeline finds its material group already set.
      pass.set_bind_group(1, first_material);
      body(pass);
      // The pass has to end before the encoder can be finished.
      pass.end();
    }
    submit(r->queue, {encoder.finish()});
  }
};

TEST(FigureDraws, OnlyLayerZeroReachesTheCameraPassesAndEqualKeysBindOnce) {
  Fixture f;
  // An item is key, part, layer and the bounds of its instances: {5, 1, 3, 2, 3} is part 1 of key
  // 5 in layer 3, instance 2. No item here is in layer 0.
  f.figures.items = {{5, 0, 1, 0, 1}, {7, 0, 2, 1, 2}, {5, 1, 3, 2, 3}};
  ov_gpu::CommandEncoder encoder = f.r->device.create_command_encoder("no figures");
  timing::take_frame_counts();
  EXPECT_EQ(record_figures_pass(*f.r, encoder, f.figures), FigureTally{});
  EXPECT_EQ(timing::take_frame_counts(), timing::FrameCounts{});  // no pass, nothing set
  submit(f.r->queue, {encoder.finish()});
  f.in_pass([&](ov_gpu::RenderPass& pass) {
    EXPECT_EQ(draw_camera(f.figures, pass, CameraPass::Depth), FigureTally{});
  });

  // Runs of keys 5, 5, (7 of layer 1 skipped), 7, 5: three binds, four draws.
  f.figures.items = {{5, 0, 0, 0, 1}, {5, 1, 0, 1, 2}, {7, 0, 1, 2, 3}, {7, 0, 0, 2, 3}, {5, 0, 0, 3, 4}};
  f.in_pass([&](ov_gpu::RenderPass& pass) {
    // Clears what opening the pass and binding `first_material` recorded, so the counts cover
    // `draw_camera` alone.
    timing::take_frame_counts();
    // Pipelines, binds and draws: the two leading items of key 5 share a run but draw separately,
    // so 3 runs give 4 draws. The palettes are left out of the second number, while
    // `counts.bind_groups` includes them.
    EXPECT_EQ(draw_camera(f.figures, pass, CameraPass::Depth), (FigureTally{3, 3, 4}));
    const timing::FrameCounts counts = timing::take_frame_counts();
    EXPECT_EQ(counts.pipelines, 3u);
    EXPECT_EQ(counts.bind_groups, 4u);  // the palettes once, a material a run
    EXPECT_EQ(counts.draws, 4u);
  });
  // Drops the passes counted so far, so that the one expected below is the pass
  // `record_figures_pass` opens.
  timing::take_frame_counts();
  ov_gpu::CommandEncoder shaded = f.r->device.create_command_encoder("figures");
  EXPECT_EQ(record_figures_pass(*f.r, shaded, f.figures), (FigureTally{3, 3, 4}));
  EXPECT_EQ(timing::take_frame_counts().passes, 1u);
  submit(f.r->queue, {shaded.finish()});
  // The tallies only show what was recorded; this checks that the device reported no error for it.
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

TEST(FigureDraws, MotionFiltersDrawTheirLayersOnly) {
  Fixture f;
  // Layers 0, 2, 3 and 1 in list order, so the filter {2, 3} picks the two middle items.
  f.figures.items = {{5, 0, 0, 0, 1}, {5, 0, 2, 1, 2}, {7, 1, 3, 2, 3}, {7, 0, 1, 3, 4}};
  struct Case {
    std::vector<std::uint8_t> filter;
    FigureTally tally;
  };
  // The first number stays 1 even with two keys: one velocity pipeline serves both runs, unlike
  // the camera pass, which sets a pipeline per run.
  const std::vector<Case> cases = {
      {{2, 3}, {1, 2, 2}},  // the held items: layers 2 and 3, key 5 then 7
      {{0}, {1, 1, 1}},
      {{1}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    f.in_pass([&](ov_gpu::RenderPass& pass) { EXPECT_EQ(draw_motion(f.figures, pass, c.filter), c.tally); });
  }
  // With nothing in layers 2 or 3 the tally stays zero, so not even the pipeline is set.
  f.figures.items = {{5, 0, 0, 0, 1}};
  f.in_pass([&](ov_gpu::RenderPass& pass) {
    const std::vector<std::uint8_t> held{2, 3};
    EXPECT_EQ(draw_motion(f.figures, pass, held), FigureTally{});
  });
  EXPECT_EQ(f.r->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_render::figures
