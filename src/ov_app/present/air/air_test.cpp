#include "ov_app/present/air/air.hpp"

#include "ov_app/frame/time.hpp"
#include "ov_app/present/air/weather.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>

namespace ov_app::air {
namespace {

TEST(InitAirResources, GivesDaylightNoWeatherNoSnapNothingPlayedAndFullFlashes) {
  ov_ecs::World world;
  init_air_resources(world);
  EXPECT_EQ(world.resource<ov_world::sky::TimeOfDay>().value, 0.3f);
  EXPECT_EQ(world.resource<ov_world::sky::Weather>(), ov_world::sky::Weather{});
  EXPECT_EQ(world.resource<AirSnap>().on, 0);
  EXPECT_FALSE(world.resource<weather::PlayedWeather>().present);
  EXPECT_EQ(world.resource<Flashing>().strength, 1.0f);
}

TEST(InitAirResources, KeepsWhatTheWorldHoldsAndChangesNothingASecondTime) {
  ov_ecs::World world;
  world.insert_resource(ov_world::sky::TimeOfDay{0.7f});
  init_air_resources(world);
  EXPECT_EQ(world.resource<ov_world::sky::TimeOfDay>().value, 0.7f);
  world.resource_mut<Flashing>().strength = 0.2f;
  const auto ticks = world.resource_ticks<AirSnap>();
  world.increment_change_tick();
  init_air_resources(world);
  EXPECT_EQ(world.resource<Flashing>().strength, 0.2f);
  EXPECT_EQ(world.resource_ticks<AirSnap>(), ticks);
}

TEST(InitAirResources, StartsTheAtmosphereFromTheDefaultInput) {
  ov_ecs::World world;
  init_air_resources(world);
  EXPECT_EQ(world.resource<Air>(), ov_render::sky::compute(ov_render::sky::default_input()));
  EXPECT_FALSE(world.resource<Air>().under_water.has_value());
}

TEST(AirPlace, TreeSquareAndCoverFactor) {
  // View (13, 20): x0 = 0, z0 = 8; the square is [0, 24) × [8, 32).
  struct Case {
    double px, pz;
    bool in;
  };
  for (const Case c : {Case{0.0, 8.0, true}, Case{23.99, 31.99, true}, Case{24.0, 10.0, false},
                       Case{5.0, 32.0, false}, Case{-0.01, 10.0, false}}) {
    EXPECT_EQ(in_tree_square(13.0, 20.0, c.px, c.pz), c.in) << c.px << ", " << c.pz;
  }
  EXPECT_FLOAT_EQ(tree_cover_factor(0), 0.35f);
  EXPECT_FLOAT_EQ(tree_cover_factor(12), 1.0f);
  EXPECT_FLOAT_EQ(tree_cover_factor(40), 1.0f);
  EXPECT_LT(tree_cover_factor(3), tree_cover_factor(5));
}

TEST(AirPlace, EasingRatesAndStillFrames) {
  PlaceEase ease;
  PlaceEase open;
  ease_place(ease, open, 0.5, false);  // the first run copies
  EXPECT_TRUE(ease.initialised);
  PlaceEase cave = open;
  cave.cave = 1.0f;
  cave.canopy = 1.0f;
  cave.cast_weight = 1.0f;
  cave.cast = {0.2f, 0.1f, 0.0f};
  ease_place(ease, cave, 0.0, false);  // a still frame moves nothing
  EXPECT_EQ(ease.cave, 0.0f);
  EXPECT_EQ(ease.canopy, 0.0f);
  EXPECT_EQ(ease.cast_weight, 0.0f);
  ease_place(ease, cave, 0.1, false);
  EXPECT_NEAR(ease.cave, 0.3f, 1e-6f);
  EXPECT_NEAR(ease.canopy, 0.09f, 1e-6f);
  EXPECT_NEAR(ease.cast_weight, 0.22f, 1e-6f);
  EXPECT_NEAR(ease.cast[0], 0.2f, 1e-6f);  // the first cast is taken whole, its weight thin
  // A region without a cast thins the weight and keeps the cast.
  ease_place(ease, open, 0.1, false);
  EXPECT_NEAR(ease.cast[0], 0.2f, 1e-6f);
  EXPECT_LT(ease.cast_weight, 0.22f);
  ease_place(ease, cave, 0.1, true);  // a snap jumps
  EXPECT_EQ(ease, (PlaceEase{true, 1.0f, open.region_tint, open.region_shape, 1.0f, cave.cast, 1.0f}));
}

TEST(AirOverrides, CaveInteriorsAndWater) {
  ov_render::sky::SkyInput in = ov_render::sky::default_input();
  in.weather = {0.8f, 1.0f, 0.0f, 0.0f, 0.0f};
  in.view_height = 2000.0f;  // above the snow band: it snows
  const Air base = ov_render::sky::compute(in);
  const std::size_t snow = ov_render::sky::row(offsetof(ov_render::View, snow));
  ASSERT_GT(base.sky[snow][3], 0.0f);
  ASSERT_GT(base.tail.rain, 0.0f);
  struct Case {
    float cave;
    std::optional<float> indoors;
    float rain;
  };
  for (const Case c : {Case{0.5f, std::nullopt, 1.0f}, Case{0.51f, std::nullopt, 0.0f}, Case{0.0f, 1.0f, 0.35f},
                       Case{0.0f, 0.0f, 1.0f}}) {
    Air air = base;
    apply_overrides(air, c.cave, c.indoors, std::nullopt, 0.0);
    EXPECT_NEAR(air.tail.rain, c.rain * base.tail.rain, 1e-6f) << c.cave;
    EXPECT_NEAR(air.sky[snow][3], c.rain * base.sky[snow][3], 1e-6f) << c.cave;
  }
  Air on_surface = base;
  apply_overrides(on_surface, 0.0f, std::nullopt, 10.0f, 10.0);
  EXPECT_EQ(on_surface, base);
  Air below = base;
  apply_overrides(below, 0.0f, std::nullopt, 10.0f, 9.99);
  ASSERT_TRUE(below.under_water.has_value());
  EXPECT_EQ(*below.under_water, 10.0);
  EXPECT_EQ(below.sky[ov_render::sky::row(offsetof(ov_render::View, haze))], (ov_render::Vec4{1.0f, 0.0f, 1e9f, 0.0f}));
  EXPECT_EQ(below.tail.fog_density, 0.16f);
  EXPECT_EQ(below.tail.rain, 0.0f);
  EXPECT_EQ(below.tail.sun_rays, (std::array<float, 4>{}));
}

// A play world with the air's resources, a focus at `pos` and one chunk at (0, 0) whose ground is 5 m high
// with water at 8 m.
struct AirWorld {
  ov_ecs::World world;
  ov_ecs::Entity focus;
  explicit AirWorld(ov_world::WorldPos pos) {
    init_air_resources(world);
    world.insert_resource(ov_world::origin::RenderOrigin{});
    world.insert_resource(game::Clock{});
    world.insert_resource(game::FrameTime{});
    focus = world.spawn(ov_world::streaming::StreamFocus{}, pos);
    ov_world::chunk_data::ChunkData data;
    data.heights.assign(4225, 5.0f);
    data.water.assign(4225, 8.0f);
    const ov_ecs::Entity chunk = world.spawn(ov_world::chunk_data::ChunkContent::make(std::move(data)));
    ov_world::streaming::ChunkIndex index;
    index.chunks[{0, 0}] = chunk;
    world.insert_resource(std::move(index));
  }
};

TEST(UpdateAir, ComputesTheAtmosphereAtTheFocus) {
  {
    AirWorld w({20.0, 7.0, 20.0});
    w.world.resource_mut<ov_world::sky::TimeOfDay>().value = 0.73f;
    update_air(w.world);
    const Air& air = w.world.resource<Air>();
    ASSERT_TRUE(air.under_water.has_value());
    EXPECT_EQ(*air.under_water, 8.0);
    EXPECT_EQ(air.tail.time_of_day, 0.73f);
    // The mist lies on the water surface below the view, at most the view's height.
    EXPECT_EQ(air.sky[ov_render::sky::row(offsetof(ov_render::View, mist_shape))][0], 7.0f);
  }
  {
    AirWorld w({20.0, 30.0, 20.0});
    update_air(w.world);
    const Air& air = w.world.resource<Air>();
    EXPECT_FALSE(air.under_water.has_value());
    EXPECT_EQ(air.sky[ov_render::sky::row(offsetof(ov_render::View, mist_shape))][0], 8.0f);
  }
  {
    // Outside the loaded chunk: nothing below but the view itself, never under water.
    AirWorld w({-20.0, 2.0, 20.0});
    update_air(w.world);
    EXPECT_FALSE(w.world.resource<Air>().under_water.has_value());
    EXPECT_EQ(w.world.resource<Air>().sky[ov_render::sky::row(offsetof(ov_render::View, mist_shape))][0], 2.0f);
  }
}

TEST(UpdateAir, EachRunWritesTheWholeRecordWhateverItHeldBefore) {
  // The record is computed in place: nothing of the last run's may stay behind (here the under-water flag and
  // rows), and a world that holds no record yet gets the same one.
  AirWorld fresh({20.0, 30.0, 20.0});
  update_air(fresh.world);
  const Air& expected = fresh.world.resource<Air>();
  ASSERT_FALSE(expected.under_water.has_value());

  AirWorld surfaced({20.0, 7.0, 20.0});
  update_air(surfaced.world);
  ASSERT_TRUE(surfaced.world.resource<Air>().under_water.has_value());
  *surfaced.world.get_mut<ov_world::WorldPos>(surfaced.focus) = {20.0, 30.0, 20.0};
  update_air(surfaced.world);
  EXPECT_EQ(surfaced.world.resource<Air>(), expected);

  AirWorld bare({20.0, 30.0, 20.0});
  ASSERT_TRUE(bare.world.remove_resource<Air>().has_value());
  update_air(bare.world);
  EXPECT_EQ(bare.world.resource<Air>(), expected);
}

// Glow spots at (10, 10) with radius 4 and at (40, 10) with radius 0.5 (counted as 1).
places::Places glowing_groves() {
  places::Places p;
  places::GlowMap map;
  places::GroveGlowSpot wide;
  wide.x = 10.0;
  wide.z = 10.0;
  wide.glow = {0.0f, 1.0f, 0.0f, 4.0f};
  places::GroveGlowSpot small = wide;
  small.x = 40.0;
  small.glow[3] = 0.5f;
  map[{0, 0}] = {wide, small};
  p.glow = std::make_shared<const places::GlowMap>(std::move(map));
  return p;
}

TEST(GroveGlow, RisesOverTheOuterFourTenthsOfASpotAndTakesTheLargest) {
  const places::Places p = glowing_groves();
  const struct {
    double x, z;
    float g;
  } cases[] = {
      {10.0, 10.0, 1.0f},   {12.4, 10.0, 1.0f},  // d at most 0.6: full
      {13.0, 10.0, 0.625f},                      // d = 0.75: (1 − 0.75) / 0.4
      {14.0, 10.0, 0.0f},   {20.0, 10.0, 0.0f},  // d = 1 and beyond: none
      {40.5, 10.0, 1.0f},                        // radius 0.5 counts as 1: d = 0.5
      {40.9, 10.0, 0.25f},                       // d = 0.9
      {41.0, 10.0, 0.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(grove_glow(p, c.x, c.z), c.g, 1e-6f) << c.x;
  EXPECT_EQ(grove_glow(places::Places{}, 10.0, 10.0), 0.0f) << "no spots";
}

TEST(UpdateAir, AGrovesGlowBlendsItsLookIn) {
  // Value 28 of the look is passed on unchanged (the fourth kept value): 0.45 in the default look, 0.5 in the
  // grove's.
  const auto kept_28 = [](double x) {
    AirWorld w({x, 30.0, 10.0});
    w.world.insert_resource(glowing_groves());
    update_air(w.world);
    return w.world.resource<Air>().tail.look_kept[3];
  };
  EXPECT_FLOAT_EQ(kept_28(30.0), 0.45f) << "away from the spots";
  EXPECT_FLOAT_EQ(kept_28(10.0), 0.5f) << "in the middle of a spot";
  EXPECT_FLOAT_EQ(kept_28(13.0), 0.45f * 0.375f + 0.5f * 0.625f);
}

}  // namespace
}  // namespace ov_app::air
