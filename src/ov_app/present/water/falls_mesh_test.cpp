#include "ov_app/present/water/falls_mesh.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/present/water/falls.hpp"
#include "ov_app/testing/sync_suite.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/frame/details/frame_view.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/wind_gusts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ov_app::falls {
namespace {

// A fall at (100, 200) flowing along +x, so that D = (1, 0) and L = (0, 1).
ov_world::Fall fall(double top, double bottom, double width = 4.0) {
  return ov_world::Fall{100.0, 200.0, 1.0, 0.0, top, bottom, width};
}

TEST(FallsMesh, EachFallAddsItsNearThenFarPiecesWithIndicesIntoItsOwnVertices) {
  const std::vector<ov_world::Fall> two{fall(30.0, 10.0), fall(12.0, 2.0)};
  const FallsMesh mesh = falls_mesh(two, {64.0, 0.0, 128.0});
  constexpr std::uint32_t kFall = kNearVertices + kFarVertices;
  ASSERT_EQ(mesh.vertices.size(), 2u * kFall);
  ASSERT_EQ(mesh.indices.size(), 2u * (kNearIndices + kFarIndices));
  for (std::uint32_t k = 0; k < 2; ++k) {
    const std::uint32_t first = k * kFall;
    for (std::uint32_t v = 0; v < kFall; ++v) {
      EXPECT_EQ(mesh.vertices[first + v].pos[3], v < kNearVertices ? 0.0f : 1.0f) << k << ", " << v;
    }
    // Each level's indices stay inside that level's vertices of that fall.
    const std::size_t near = k * (kNearIndices + kFarIndices);
    const auto [nlo, nhi] = std::minmax_element(mesh.indices.begin() + near, mesh.indices.begin() + near + kNearIndices);
    EXPECT_EQ(*nlo, first);
    EXPECT_EQ(*nhi, first + kNearVertices - 1);
    const auto [flo, fhi] = std::minmax_element(mesh.indices.begin() + near + kNearIndices,
                                                mesh.indices.begin() + near + kNearIndices + kFarIndices);
    EXPECT_EQ(*flo, first + kNearVertices);
    EXPECT_EQ(*fhi, first + kFall - 1);
  }
  // Every vertex carries its fall's middle, relative to the origin.
  EXPECT_EQ(mesh.vertices[0].mid, (ov_render::Vec4{36.0f, 20.0f, 72.0f, 0.0f}));
  EXPECT_EQ(mesh.vertices[kFall].mid, (ov_render::Vec4{36.0f, 7.0f, 72.0f, 0.0f}));
  // The sheet's first vertex: the lip's left edge, 0.4 m out, 0.2 m above the top.
  const ov_render::falls::FallVertex& lip = mesh.vertices[0];
  EXPECT_FLOAT_EQ(lip.pos[0], 100.0f + 0.4f - 64.0f);
  EXPECT_FLOAT_EQ(lip.pos[1], 30.2f);
  EXPECT_FLOAT_EQ(lip.pos[2], 200.0f - 0.5f * 0.78f * 4.0f - 128.0f);
  EXPECT_EQ(lip.fall, (ov_render::Vec4{40.0f - 0.5f * 0.78f * 4.0f, 0.0f, -1.0f, 0.0f}));
}

TEST(FallsMesh, AFlatFallKeepsEveryPieceAndATallOnesBillowsStopAtEighteenMetres) {
  const std::vector<ov_world::Fall> flat{fall(5.0, 5.0)};
  const FallsMesh mesh = falls_mesh(flat, {0.0, 0.0, 0.0});
  ASSERT_EQ(mesh.vertices.size(), kNearVertices + kFarVertices);
  // The sheet's last row, middle column: the throw of 1.2 plus 0.4 plus 0.5 out, the bottom width 1.05 × 4.
  const ov_render::falls::FallVertex& foot = mesh.vertices[16 * 7 + 3];
  EXPECT_NEAR(foot.pos[0], 100.0 + 1.2 + 0.4 + 0.5, 1e-4);
  EXPECT_NEAR(foot.pos[1], 5.0 + 0.2 - 0.4, 1e-5);
  EXPECT_NEAR(mesh.vertices[16 * 7 + 6].pos[2] - 200.0f, 0.5 * 1.05 * 4.0, 1e-4);
  EXPECT_EQ(mesh.vertices[119].fall[2], 3.0f) << "the billows' height";
  EXPECT_EQ(mesh.vertices[119].fall[3], 1.0f);

  const std::vector<ov_world::Fall> tall{fall(80.0, 10.0)};
  EXPECT_EQ(falls_mesh(tall, {0.0, 0.0, 0.0}).vertices[119].fall[2], 18.0f);
  EXPECT_TRUE(falls_mesh({}, {0.0, 0.0, 0.0}).vertices.empty());
}

// The step over a play world holding what it reads and the renderer's falls pass.
class SyncFalls : public testing::SyncSuite {
 protected:
  void SetUp() override {
    SyncSuite::SetUp();
    world_.insert_resource(game::Clock{123.5});
    world_.insert_resource(ov_world::regions::RegionMapSet{});
    world_.insert_resource(Falls{});
    pass().falls = {};
  }
  ov_render::falls::FallsPass& pass() { return renderer_->world.passes().falls; }
  void load(std::vector<ov_world::Fall> list) {
    Falls& falls = world_.resource_mut<Falls>();
    falls.list = ov_platform::LaneAttachment::make(std::make_shared<const FallList>(std::move(list)));
    falls.loaded = true;
  }
  ov_render::timing::FrameCounts step() {
    return counted([&] {
      ov_render::water::HandOver handed = *ov_render::water_hand_over(*renderer_);
      sync_falls(world_, handed);
      static_cast<void>(ov_render::prepare_water(*renderer_, handed));
    });
  }
};

TEST_F(SyncFalls, TheWindEveryFrameTheMeshOncePerOriginMoveAfterTheListLoaded) {
  world_.resource_mut<ov_world::origin::RenderOrigin>().origin = {640.0, 0.0, -128.0};
  EXPECT_EQ(step().queue_writes, 0u) << "no list yet";
  EXPECT_TRUE(pass().falls.empty());
  // No focus and no weather: the gusts at the origin with storminess 0 (whose steady wind is still 0.2–0.5).
  const ov_world::wind::Gusts gusts = ov_world::wind::gusts_at(0, 123.5, 640.0, -128.0, 0.0);
  EXPECT_EQ(pass().pending.wind, (ov_render::Vec4{gusts.direction[0], gusts.direction[1], gusts.steady, 0.0f}));
  EXPECT_EQ(pass().pending.far, (ov_render::Vec4{1.0f, 0.0025f, 1.6f, 420.0f}));

  load({fall(30.0, 10.0), fall(12.0, 2.0)});
  EXPECT_GT(step().queue_writes, 0u);
  EXPECT_EQ(pass().falls.index_count, 2u * (kNearIndices + kFarIndices));
  EXPECT_EQ(step().queue_writes, 0u) << "the origin did not move";
  world_.resource_mut<ov_world::origin::RenderOrigin>().moves += 1;
  EXPECT_GT(step().queue_writes, 0u) << "a move rebuilds";

  load({});
  world_.resource_mut<ov_world::origin::RenderOrigin>().moves += 1;
  step();
  EXPECT_TRUE(pass().falls.empty()) << "an empty list empties the mesh";
  EXPECT_EQ(world_.resource<Falls>().built, world_.resource<ov_world::origin::RenderOrigin>().moves);
  EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
}

// One fall's mesh through the falls pass on lavapipe, seen from 70 m downstream: its sheet and billows cover
// the middle of the picture from the lip down to the pool, and nothing shows beside them or above the lip.
TEST(FallsMeshPicture, TheSheetAndBillowsDrawWhereTheMeshPutsThem) {
  constexpr std::uint32_t kSide = 64;
  std::unique_ptr<ov_render::Renderer> renderer = ov_render::testing::offscreen_renderer(kSide, kSide);
  namespace shots = ov_render::shots;
  const ov_render::Vec3 eye{0.0f, 15.0f, 30.0f}, target{0.0f, 15.0f, -40.0f};
  ov_render::FrameInput in = shots::ground_input(kSide, kSide, eye, target);
  in.camera.view_proj = shots::look_at_perspective(eye, target, 1.0f, 1.0f);
  ov_render::write_frame_views(*renderer, in, nullptr);
  ov_render::falls::FallsPass pass =
      ov_render::falls::falls_pass(renderer->device, renderer->frame_view_layout, ov_gpu::TextureFormat::Rgba16Float);
  // Its lip at z = −40, 30 m above its pool, 10 m wide, falling towards the eye.
  const std::vector<ov_world::Fall> one{ov_world::Fall{0.0, -40.0, 0.0, 1.0, 30.0, 0.0, 10.0}};
  const FallsMesh mesh = falls_mesh(one, {0.0, 0.0, 0.0});
  ov_render::falls::upload_mesh(pass.falls, renderer->device, renderer->queue, mesh.vertices, mesh.indices);
  ov_gpu::CommandEncoder encoder = renderer->device.create_command_encoder("falls mesh test");
  ov_render::begin_scene_pass(*renderer, "clear", encoder, renderer->hdr_scene_view,
                              {.clear = true, .clear_color = {0, 0, 0, 0}})
      .end();
  EXPECT_TRUE(ov_render::falls::record_falls(pass, ov_render::scene_context(*renderer), encoder));
  renderer->queue.submit({encoder.finish()});
  const std::vector<std::array<float, 4>> picture = shots::read_rgba16f(*renderer, renderer->hdr_scene);
  ASSERT_EQ(picture.size(), std::size_t{kSide} * kSide);
  const auto lit = [&](std::uint32_t x, std::uint32_t y) {
    const auto& t = picture[std::size_t{y} * kSide + x];
    return t[0] + t[1] + t[2] > 1e-4f;
  };
  // The sheet's top width of 7.8 m at 70 m spans about ±3.5 pixels of the middle column; the lip, 15 m above
  // the eye, is about 12 rows above the middle row, the pool as far below.
  std::size_t middle = 0, outside = 0;
  for (std::uint32_t y = 24; y < 40; ++y) {
    for (std::uint32_t x = 30; x < 34; ++x) middle += lit(x, y) ? 1 : 0;
  }
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (const std::uint32_t x : {0u, 1u, 2u, 61u, 62u, 63u}) outside += lit(x, y) ? 1 : 0;
  }
  for (std::uint32_t x = 0; x < kSide; ++x) outside += lit(x, 2) ? 1 : 0;  // above the lip
  EXPECT_GE(middle, 16u * 4u * 3u / 4u) << "the sheet covers the middle";
  EXPECT_EQ(outside, 0u) << "nothing beside the fall or above its lip";
  EXPECT_EQ(renderer->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::falls
