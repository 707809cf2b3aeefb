// The boats on lavapipe through the presenter's whole hand-over: models uploaded as figure sheets, the hull mask, the
// hulls and oars as figures, the rower pushed to the figure pass, and a frame of the stream with a rowed boat and a
// resting one. The picture is read against the same stream without boats: the pixels the boats change lie about the
// rowed boat's projected hull and take wood and figure colours, not the water's. Each suite builds its renderer and
// world passes once (most of a test's time under the sanitizers); every test starts from it with no boat handed over.
#include "ov_app/present/boats/boats.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/game/sync_view.hpp"
#include "ov_app/present/figures/presenter.hpp"
#include "ov_app/present/water/wakes_sync.hpp"
#include "ov_app/present/water/water_step.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/testing/boat_scene.hpp"
#include "ov_app/testing/stream_water.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_base/mat4.hpp"
#include "ov_render/face/models.hpp"
#include "ov_render/face/water.hpp"
#include "ov_render/frame/details/figure_steps.hpp"
#include "ov_render/passes/figures/figures.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/passes/water/hull_mask.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"
#include "ov_render/testing/shots/terrain.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::boats {
namespace {

using ov_assets::boat_models::BoatModel;
using ov_assets::boat_models::kBoatModels;
using ov_assets::boat_models::kHullModel;
using ov_assets::boat_models::kOarModel;

BoatsView ready_view() {
  BoatsView view = new_boats_view(std::nullopt);
  view.models.slots = {SlotReady{sample::rowboat_model(), {}}, SlotReady{sample::oar_model(), {}},
                       SlotReady{sample::man_model(), {}}};
  return view;
}

std::vector<ov_sim::view::BoatView> two_boats() {
  std::vector<ov_sim::view::BoatView> list(2);
  list[0].index = 3;
  list[0].seats = {7, 0};
  list[0].phase = 0.4;
  list[1].index = 4;
  list[1].pos = {5.0, 0.0, 0.0};
  return list;
}

// One boats step as the frame sync runs it: the presenter fills its record, the renderer's prepare step takes it.
void present(ov_render::Renderer& r, BoatsView& view, std::uint8_t mode, const BoatFrameInput& in) {
  ov_render::models::MovingHandOver moving = ov_render::moving_hand_over(r);
  present_boats(view, ov_render::water_hand_over(r), moving, mode, in);
  ov_render::prepare_moving(r, moving);
}
// The water step the same way, with the renderer's prepare steps after it as the frame sync runs them.
void water_step(ov_ecs::World& world, ov_render::Renderer& r) {
  ov_render::wakes::HandOver wakes = ov_render::wakes_hand_over(r);
  std::optional<ov_render::water::HandOver> passes = ov_render::water_hand_over(r);
  ov_render::models::MovingHandOver moving = ov_render::moving_hand_over(r);
  water::hand_over_water(world, wakes, passes, moving);
  if (passes) static_cast<void>(ov_render::prepare_water(r, *passes));
  ov_render::prepare_wakes(r, wakes);
  ov_render::prepare_moving(r, moving);
}

// Leaves the renderer as a new one stands for the boats: no figure pushed, no hull shape or hull counted.
void clear_boats(ov_render::Renderer& r) {
  ov_render::figures::clear_figures(ov_render::figures::renderer_figures(r).frame);
  ov_render::hull_mask::HullMaskPass& mask = r.world.passes().hull_mask;
  ov_render::hull_mask::set_hulls(mask, r.device, r.queue, {}, 0);
  mask.shape_vertices = 0;
}

// How many of the frame's figures are of `sheet`.
std::size_t figures_of(const ov_render::figures::Figures& drawn, std::uint32_t sheet) {
  std::size_t n = 0;
  for (const ov_render::figures::FigureInstance& f : drawn.frame.instances) n += f.sheet == sheet ? 1 : 0;
  return n;
}

// One renderer of `Width` × `Height` with every world pass, shared by the suite's tests.
template <std::uint32_t Width, std::uint32_t Height>
class SharedRenderer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    renderer_ = ov_render::testing::offscreen_renderer(Width, Height).release();
    ov_render::shots::ensure_world(*renderer_);
  }
  static void TearDownTestSuite() {
    delete renderer_;
    renderer_ = nullptr;
  }
  void SetUp() override { clear_boats(*renderer_); }
  void TearDown() override {
    renderer_->device.poll(ov_gpu::PollType::Wait);
    EXPECT_EQ(renderer_->health->gpu_errors.load(), 0u);
  }

  static inline ov_render::Renderer* renderer_ = nullptr;
};

using BoatsPresenter = SharedRenderer<64, 64>;

TEST_F(BoatsPresenter, ModeTwoUploadsTheReadyModelsAndDrawsNothing) {
  ov_render::Renderer* r = renderer_;
  models::ModelRegistry registry = models::new_registry(std::nullopt);
  BoatsView view = ready_view();
  const std::vector<ov_sim::view::BoatView> boats = two_boats();
  std::vector<ov_sim::view::EntityView> views(1);
  views[0].id = 7;
  BoatFrameInput in;
  in.boats = boats;
  in.views = views;
  in.registry = &registry;
  ov_render::figures::Figures& drawn = ov_render::figures::renderer_figures(*r);

  present(*r, view, 2, in);
  EXPECT_TRUE(models_in(view)) << "the ready models were taken";
  for (const BoatModel& model : kBoatModels) {
    EXPECT_TRUE(drawn.frame.sheets.contains(model.key)) << model.name << ": a figure sheet under its tag";
  }
  EXPECT_EQ(registry.next_slot, 0u) << "the boats' sheets take no slot of the registry";
  const ov_render::hull_mask::HullMaskPass& mask = r->world.passes().hull_mask;
  EXPECT_EQ(mask.shape_vertices, view.hull_mask.size());
  EXPECT_GT(mask.shape_vertices, 0u);
  EXPECT_EQ(mask.count, 0u);
  EXPECT_TRUE(drawn.frame.instances.empty());

  present(*r, view, 0, in);
  EXPECT_EQ(mask.count, 2u);
  ASSERT_TRUE(view.crew.has_value()) << "the man's sheet made the crew figure";
  ASSERT_EQ(drawn.frame.instances.size(), 7u) << "a hull and two oars a boat, then the rower";
  EXPECT_EQ(figures_of(drawn, 0xB0A70000u), 2u);
  EXPECT_EQ(figures_of(drawn, 0xB0A70001u), 4u);
  EXPECT_EQ(drawn.frame.instances[6].sheet, 0xB0A70002u) << "the crew figure: the knight kit is not loaded";
  EXPECT_EQ(drawn.frame.instances[6].motion_key, 7u) << "the rower's id";

  // Mode 1 empties the figure lists first; an empty boat list leaves the hull count 0 and pushes nothing.
  present(*r, view, 1, in);
  EXPECT_EQ(drawn.frame.instances.size(), 7u);
  in.boats = {};
  present(*r, view, 0, in);
  EXPECT_EQ(mask.count, 0u);
  EXPECT_EQ(drawn.frame.instances.size(), 7u);
}

TEST_F(BoatsPresenter, NoBoatIsDrawnUntilAllThreeModelsAreIn) {
  ov_render::Renderer* r = renderer_;
  BoatsView view = ready_view();
  view.models.slots[2] = SlotDecoding{0};
  const std::vector<ov_sim::view::BoatView> boats = two_boats();
  BoatFrameInput in;
  in.boats = boats;
  present(*r, view, 0, in);
  EXPECT_FALSE(models_in(view));
  EXPECT_EQ(r->world.passes().hull_mask.count, 0u);
  view.models.slots[2] = SlotReady{sample::man_model(), {}};
  present(*r, view, 0, in);
  EXPECT_EQ(r->world.passes().hull_mask.count, 2u);
  // A model that failed keeps the boats away for good.
  BoatsView failed = ready_view();
  failed.models.slots[1] = SlotFailed{};
  present(*r, failed, 0, in);
  present(*r, failed, 0, in);
  EXPECT_EQ(r->world.passes().hull_mask.count, 0u);
}

TEST_F(BoatsPresenter, SyncWaterHandsTheHostsBoatsOverAndNoRowerWhileTheFiguresAreHeld) {
  ov_render::Renderer* r = renderer_;
  ov_ecs::World world;
  world.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  auto& host = world.resource_mut<play::sim_host::SimHost>();
  host.current.boats = two_boats();
  host.previous.boats = host.current.boats;
  host.alpha = 1.0;
  world.insert_resource(ready_view());
  world.insert_resource(models::new_registry(std::nullopt));
  world.insert_resource(ov_world::origin::RenderOrigin{});
  water_step(world, *r);
  EXPECT_EQ(r->world.passes().hull_mask.count, 2u);
  EXPECT_EQ(world.resource<BoatsView>().boats.size(), 2u) << "the host's boats, blended";
  EXPECT_EQ(figures_of(ov_render::figures::renderer_figures(*r), 0xB0A70000u), 2u) << "the hulls";

  // The boats' view mode draws them; while the figures presenter holds the figure lists (last frame's stand,
  // its hulls, oars and rowers among them) the hull list still goes over, and no figure is pushed again.
  const std::size_t figures = ov_render::figures::renderer_figures(*r).frame.instances.size();
  figures::Figures held = figures::new_figures();
  held.hold = 1;
  world.insert_resource(std::move(held));
  water_step(world, *r);
  EXPECT_EQ(r->world.passes().hull_mask.count, 2u);
  EXPECT_EQ(ov_render::figures::renderer_figures(*r).frame.instances.size(), figures)
      << "last frame's figure lists stand: no hull, oar or rower is pushed again";
}

// A frame whose boats' step runs gives the wakes the boats where this frame's blend puts them, as the wakes'
// own step finds them: a frame at rest, both boats moved and shown halfway, and alpha alone changed.
TEST_F(BoatsPresenter, SyncWaterStirsTheWakesWhereThisFramesBlendPutsTheBoats) {
  ov_render::Renderer* r = renderer_;
  ov_ecs::World world;
  world.insert_resource(play::sim_host::new_sim_host({}, {0.0, 0.0, 0.0}, 0.0));
  world.insert_resource(ready_view());
  world.insert_resource(models::new_registry(std::nullopt));
  world.insert_resource(ov_world::origin::RenderOrigin{});
  world.insert_resource(game::Clock{});
  world.insert_resource(ov_world::streaming::ChunkIndex{});
  world.insert_resource(wakes::WakeInputs{});
  struct Frame {
    std::string name;
    std::array<double, 3> first, second;
    double alpha;
  };
  const std::vector<Frame> frames = {{"at rest", {1.0, 0.0, 2.0}, {-3.0, 0.0, 1.0}, 1.0},
                                     {"both moved, shown halfway", {4.0, 0.0, -2.0}, {-6.0, 0.0, 3.0}, 0.5},
                                     {"alpha alone", {4.0, 0.0, -2.0}, {-6.0, 0.0, 3.0}, 0.25}};
  for (const Frame& frame : frames) {
    auto& host = world.resource_mut<play::sim_host::SimHost>();
    host.previous.boats = host.current.boats;
    host.current.boats.assign(2, ov_sim::view::BoatView{});
    host.current.boats[0].pos = frame.first;
    host.current.boats[1].index = 1;
    host.current.boats[1].pos = frame.second;
    host.alpha = frame.alpha;
    water_step(world, *r);
    const std::vector<ov_render::wakes::Splat> shared = r->wake.splats;
    ov_render::wakes::HandOver wakes = ov_render::wakes_hand_over(*r);
    wakes::sync_wakes(world, wakes, game::software_adapter(*r));
    ov_render::prepare_wakes(*r, wakes);
    EXPECT_GE(shared.size(), 6u) << frame.name << ": the hull's three splats a boat";
    EXPECT_EQ(shared, r->wake.splats) << frame.name;
  }
}

constexpr std::uint32_t kWidth = 160, kHeight = 120;

std::array<float, 2> pixel_of(const ov_render::Mat4& view_proj, const std::array<double, 3>& p) {
  const ov_render::Vec4 c = ov_base::mat4_apply(
      view_proj, {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 1.0f});
  return {(c[0] / c[3] * 0.5f + 0.5f) * kWidth, (0.5f - c[1] / c[3] * 0.5f) * kHeight};
}

using BoatsPicture = SharedRenderer<kWidth, kHeight>;

TEST_F(BoatsPicture, ARowedBoatOnTheStreamShowsInWoodWhereItsHullProjects) {
  ov_render::Renderer* r = renderer_;
  testing::draw_boat_scene(*r, false);
  const auto water = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  const testing::BoatShot shot = testing::draw_boat_scene(*r, true);
  const auto boats = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  ASSERT_EQ(water.size(), boats.size());
  EXPECT_EQ(shot.hulls, 2u);
  EXPECT_EQ(shot.instances, 6u);
  EXPECT_EQ(shot.figures, 1u);
  // The planked hull's sheet is textured by the picture handed with it; the oar, handed none, keeps the white.
  const auto& sheets = ov_render::figures::renderer_figures(*r).models;
  const auto hull = sheets.find(static_cast<std::int32_t>(kBoatModels[kHullModel].key));
  const auto oar = sheets.find(static_cast<std::int32_t>(kBoatModels[kOarModel].key));
  ASSERT_NE(hull, sheets.end());
  ASSERT_NE(oar, sheets.end());
  ASSERT_TRUE(hull->second.sheet.valid());
  EXPECT_EQ(hull->second.sheet.format(), ov_gpu::TextureFormat::Rgba8UnormSrgb);
  EXPECT_FALSE(oar->second.sheet.valid());

  std::size_t changed = 0;
  std::array<double, 3> gain{};  // the boats' picture less the water's
  std::array<float, 2> lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
  for (std::size_t i = 0; i < boats.size(); ++i) {
    float d = 0.0f;
    for (int k = 0; k < 3; ++k) d += std::fabs(boats[i][k] - water[i][k]);
    if (d < 0.03f) continue;
    ++changed;
    for (int k = 0; k < 3; ++k) gain[k] += boats[i][k] - water[i][k];
    const auto x = static_cast<float>(i % kWidth), y = static_cast<float>(i / kWidth);
    lo = {std::min(lo[0], x), std::min(lo[1], y)};
    hi = {std::max(hi[0], x), std::max(hi[1], y)};
  }
  const double share = static_cast<double>(changed) / static_cast<double>(boats.size());
  EXPECT_GT(share, 0.01) << "two boats, four oars and a rower cover more than a few pixels";
  EXPECT_LT(share, 0.5) << "and leave most of the stream and its banks alone";
  // Wood and skin over water that mirrors the sky: where they change the picture they take away far more blue
  // than red (0.14 a pixel here; the changed pixels also hold the water about the hulls, so their own sum stays
  // bluish).
  EXPECT_GT(gain[0] - gain[2], 0.05 * static_cast<double>(changed)) << "red " << gain[0] << ", blue " << gain[2];
  // The rowed boat's centre projects inside the changed region.
  const std::array<double, 3> centre{testing::kRowedAt[0], testing::stream_level(testing::kRowedAt[2]) + 0.2,
                                     testing::kRowedAt[2]};
  const std::array<float, 2> at = pixel_of(shot.input.camera.view_proj, centre);
  EXPECT_GE(at[0], lo[0]);
  EXPECT_LE(at[0], hi[0]);
  EXPECT_GE(at[1], lo[1]);
  EXPECT_LE(at[1], hi[1]);
}

TEST_F(BoatsPicture, TheOarsMoveWithTheStroke) {
  ov_render::Renderer* r = renderer_;
  testing::draw_boat_scene(*r, true, 0.0);
  const auto catch_picture = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  testing::draw_boat_scene(*r, true, 1.1);
  const auto release_picture = ov_render::shots::read_rgba16f(*r, r->hdr_scene);
  std::size_t changed = 0;
  for (std::size_t i = 0; i < catch_picture.size(); ++i) {
    float d = 0.0f;
    for (int k = 0; k < 3; ++k) d += std::fabs(catch_picture[i][k] - release_picture[i][k]);
    if (d >= 0.03f) ++changed;
  }
  EXPECT_GT(changed, 40u) << "blades, shafts and the rower's arms moved between the catch and the release";
}

}  // namespace
}  // namespace ov_app::boats
