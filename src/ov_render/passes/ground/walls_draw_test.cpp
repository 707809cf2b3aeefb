// The walls' draws on lavapipe with a stand-in pipeline of the walls' layout: which ranges of which buffers
// each list records, and the totals the frame adds up.
#include "ov_render/passes/ground/walls_draw.hpp"

#include "ov_gpu/testing/lavapipe.hpp"
#include "ov_render/core/timing.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace ov_render::walls {
namespace {

constexpr std::string_view kStandInText = R"(
#ifdef OV_VERTEX
layout(location = 0) in vec3 pos;
void main() { gl_Position = vec4(pos * 0.0, 1.0); }
#endif
#ifdef OV_FRAGMENT
layout(location = 0) out vec4 colour;
void main() { colour = vec4(1.0); }
#endif
)";

WallsVertex vertex_at(float x) {
  WallsVertex v;
  v.position = {x, 0, 0};
  return v;
}

std::vector<WallsVertex> triangles(std::size_t n) { return std::vector<WallsVertex>(3 * n, vertex_at(1)); }

struct WallsDraws : ::testing::Test {
  WallsDraws() : gpu(ov_gpu::testing::Lavapipe::open()), state(walls_state(gpu.device)) {
    empty_layout = gpu.device.create_bind_group_layout({"empty", {}});
    kit = gpu.device.create_bind_group({"empty", empty_layout, {}});
    ov_gpu::RenderPipelineDescriptor d;
    d.label = "walls";
    d.layout = gpu.device.create_pipeline_layout({"walls", {empty_layout, state.chunk_layout, empty_layout}});
    d.module = gpu.device.create_shader_module("walls stand-in", std::string(kStandInText));
    d.buffers = {{sizeof(WallsVertex), ov_gpu::VertexStepMode::Vertex, {{ov_gpu::VertexFormat::Float32x3, 0, 0}}}};
    d.targets = {{.format = ov_gpu::TextureFormat::Rgba8Unorm}};
    pipeline = gpu.device.create_render_pipeline(d);
    target = gpu.device.create_texture({"target", {4, 4, 1}, 1, 1, ov_gpu::TextureFormat::Rgba8Unorm,
                                        ov_gpu::TextureUsage::RenderAttachment});
  }

  // Records one pass with `body` and returns its totals and counted commands.
  template <class Body>
  std::pair<DrawTotals, timing::FrameCounts> record(Body body) {
    ov_gpu::CommandEncoder encoder = gpu.device.create_command_encoder("walls");
    timing::take_frame_counts();
    DrawTotals totals;
    {
      ov_gpu::RenderPass pass = encoder.begin_render_pass({"walls", {{target.create_view()}}, {}, {}});
      timing::set_bind_group(pass, 0, kit);
      totals = body(pass);
      pass.end();
    }
    timing::FrameCounts counts = timing::take_frame_counts();
    gpu.queue.submit({encoder.finish()});
    return {totals, counts};
  }

  ov_gpu::testing::Lavapipe gpu;
  WallsState state;
  ov_gpu::BindGroupLayout empty_layout;
  ov_gpu::BindGroup kit;
  ov_gpu::RenderPipeline pipeline;
  ov_gpu::Texture target;
};

TEST_F(WallsDraws, WallsPiecesFlatAndGlassByList) {
  WallsMesh house;  // 4 wall triangles, 2 glass, 3 + 1 piece triangles (tags 7 and 9), 5 flat
  house.walls = triangles(4);
  house.glass = triangles(2);
  house.pieces = triangles(4);
  house.piece_ranges = {{7, 0, 9}, {9, 9, 12}};
  house.flat = triangles(5);
  set_chunk(state, gpu.device, 1, 1, house, {0, 0, 0}, {0, 0});
  WallsMesh shed;  // only flat triangles: it draws and casts
  shed.flat = triangles(2);
  set_chunk(state, gpu.device, 2, 1, shed, {64, 0, 0}, {64, 0});
  ASSERT_EQ(state.chunks.size(), 2u);

  WallsPass walls;
  walls.main_keys = {1, 2};
  walls.mirror_keys = {1};
  walls.shown = {9};
  const auto draw_main = [&](ov_gpu::RenderPass& pass) { return draw(state, walls, pass, kit, pipeline, false); };
  // House: the wall range, piece 9, the flat buffer; shed: its flat buffer.
  const auto [main, main_counts] = record(draw_main);
  EXPECT_EQ(main, (DrawTotals{4, 4 + 1 + 5 + 2}));
  EXPECT_EQ(main_counts.draws, 4u);
  EXPECT_EQ(main_counts.bind_groups, 1u + 1 + 2);  // the view stand-in, the kit, one chunk group each
  walls.shown = {7, 9};
  EXPECT_EQ(record(draw_main).first, (DrawTotals{5, 4 + 3 + 1 + 5 + 2}));
  walls.shown = {};
  EXPECT_EQ(record(draw_main).first, (DrawTotals{3, 4 + 5 + 2}));
  // The mirror draws no tagged parts.
  walls.shown = {7, 9};
  EXPECT_EQ(record([&](ov_gpu::RenderPass& pass) { return draw(state, walls, pass, kit, pipeline, true); }).first,
            (DrawTotals{2, 4 + 5}));
  // Drawn ranges replace the wall range (an empty one draws nothing).
  state.chunks.at(1).drawn = std::vector<Range>{{0, 3}, {6, 12}, {5, 5}};
  walls.shown = {};
  EXPECT_EQ(record(draw_main).first, (DrawTotals{4, 1 + 2 + 5 + 2}));
  // Glass: the glass range [4 × 3, 6 × 3) of the house only.
  const auto [glass, glass_counts] =
      record([&](ov_gpu::RenderPass& pass) { return draw_glass(state, walls, pass, kit, pipeline); });
  EXPECT_EQ(glass, (DrawTotals{1, 2}));
  EXPECT_EQ(glass_counts.draws, 1u);
  // Casters: as the chunk draw without pieces (the stand-in's layout still has a group 2).
  const std::vector<std::uint64_t> casters = {2, 1};
  const auto casting = [&](ov_gpu::RenderPass& pass) {
    timing::set_bind_group(pass, 2, kit);
    return draw_shadow(state, casters, pass, pipeline);
  };
  EXPECT_EQ(record(casting).first,
            (DrawTotals{4, 2 + 1 + 2 + 5}));
  EXPECT_THAT(gpu.errors(), ::testing::IsEmpty());
}

TEST(WallsShown, OneIdComparedManySearched) {
  EXPECT_TRUE(is_shown(std::vector<std::uint32_t>{5}, 5));
  EXPECT_FALSE(is_shown(std::vector<std::uint32_t>{5}, 4));
  EXPECT_FALSE(is_shown({}, 0));
  const std::vector<std::uint32_t> many = {1, 4, 9, 200};
  EXPECT_TRUE(is_shown(many, 9));
  EXPECT_FALSE(is_shown(many, 10));
}

TEST(WallsShown, TheUploadReplacesTheShownIdsOnlyWhenTheyDiffer) {
  WallsPass walls;
  EXPECT_FALSE(set_shown(walls, {})) << "none shown, none handed";
  const std::vector<std::uint32_t> three = {3, 5, 9};
  EXPECT_TRUE(set_shown(walls, three));
  EXPECT_EQ(walls.shown, three);
  EXPECT_FALSE(set_shown(walls, three));
  EXPECT_TRUE(set_shown(walls, std::vector<std::uint32_t>{5}));
  EXPECT_EQ(walls.shown, (std::vector<std::uint32_t>{5}));
  // Out of order or repeated, they still ascend for the draw's search.
  EXPECT_TRUE(set_shown(walls, std::vector<std::uint32_t>{9, 2, 9}));
  EXPECT_EQ(walls.shown, (std::vector<std::uint32_t>{2, 9}));
  EXPECT_TRUE(is_shown(walls.shown, 9));
  EXPECT_TRUE(set_shown(walls, {}));
  EXPECT_TRUE(walls.shown.empty());
}

}  // namespace
}  // namespace ov_render::walls
