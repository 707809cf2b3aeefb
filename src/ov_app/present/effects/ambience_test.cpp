/*
 * Checks how the land, the hour and the weather turn into ambience requests, first through the
 * pure helpers and then through whole frames. The frame tests build an `AmbienceWorld` whose one
 * flat chunk lies on a uniform region map, then step it with `frame`, which uses one second by
 * default so that counts equal rates per second. Positions come from the effects' own random
 * state, so they are checked by range, while wisps, which may miss the chunk, are checked by loose
 * bounds on their sum.
 */
#include "ov_app/present/effects/ambience.hpp"

#include "ov_app/present/effects/kinds.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace ov_app::effects {
namespace {

// A 4 × 4 map of 64 m cells centred on the origin: the columns west of x = 0 hold `west`, the others `east`.
ov_world::regions::RegionMap halves(const std::string& west, const std::string& east) {
  // Each grid row reads 0011, so name 0 fills the two western columns and name 1 the two eastern
  // ones. Passing the same name twice gives a uniform map.
  auto map = ov_world::regions::RegionMap::parse("OVREGIONS 1 256 64 7 1000 5000\n" + west + " " + east +
                                                 "\n0011\n0011\n0011\n0011\n");
  EXPECT_TRUE(map.has_value());
  return *map;
}

TEST(EffectsAmbience, RegionChannelsFollowTheNamesAroundTheFocus) {
  struct Case {
    const char* what;
    std::string west, east;
    double x;
    AmbienceChannels want;
  };
  // The map ends at x = ±128, so x = ±1.0e5 lies far outside and must take the nearest edge
  // column: downs in the east, fen in the west. The moor case must still give a value, with all
  // channels zero.
  const Case cases[] = {
      {"pure autumn", "autumn", "autumn", 0.0, {.woods = 1, .leafy = 1, .autumn = 1}},
      {"pure drowned land", "drowned", "drowned", 0.0, {.open = 1, .wet = 1, .drowned = 1}},
      {"a name that feeds nothing", "moor", "moor", 0.0, {}},
      {"far east of the map takes the edge", "fen", "downs", 1.0e5, {.open = 1}},
      {"far west of the map takes the edge", "fen", "downs", -1.0e5, {.open = 1, .wet = 1}},
  };
  for (const Case& c : cases) {
    const auto got = region_channels(halves(c.west, c.east), c.x, 20.0);
    ASSERT_TRUE(got) << c.what;
    EXPECT_NEAR(got->open, c.want.open, 1e-5) << c.what;
    EXPECT_NEAR(got->wet, c.want.wet, 1e-5) << c.what;
    EXPECT_NEAR(got->drowned, c.want.drowned, 1e-5) << c.what;
    EXPECT_NEAR(got->woods, c.want.woods, 1e-5) << c.what;
    EXPECT_NEAR(got->leafy, c.want.leafy, 1e-5) << c.what;
    EXPECT_NEAR(got->autumn, c.want.autumn, 1e-5) << c.what;
  }
  // On the border both halves share: open land everywhere, wet on the fen's side only.
  const auto border = region_channels(halves("fen", "downs"), 0.0, 0.0);
  ASSERT_TRUE(border);
  // Both names feed the open channel, so their shares add up to 1 there; only the fen's share
  // reaches the wet channel, hence about a half.
  EXPECT_NEAR(border->open, 1.0f, 1e-5);
  EXPECT_GT(border->wet, 0.3f);
  EXPECT_LT(border->wet, 0.7f);
  // A map without cells gives no value at all, unlike the moor above, which gives zeros.
  EXPECT_FALSE(region_channels(ov_world::regions::RegionMap{}, 0.0, 0.0));
}

TEST(EffectsAmbience, SkyFactorsByHourAndWeather) {
  struct Case {
    const char* what;
    float time;
    std::optional<ov_world::sky::Weather> weather;
    float night, dusk, clear;
  };
  // Time is a fraction of the day with midday near 0.23 and midnight near 0.73, so 0 is not
  // midnight. Cloud of 0.35 takes nothing from `clear`, so half rain alone leaves 0.5, while cloud
  // of 0.9 brings it to 0 without rain.
  const Case cases[] = {
      {"the sun on the horizon's far side", 0.98f, std::nullopt, 1.0f, 1.0f, 1.0f},
      {"midday", 0.23f, std::nullopt, 0.0f, 0.0f, 1.0f},
      {"midnight", 0.73f, std::nullopt, 1.0f, 1.0f, 1.0f},
      {"rain", 0.23f, ov_world::sky::Weather{.rain = 1.0f}, 0.0f, 0.0f, 0.0f},
      {"half rain under light cloud", 0.23f, ov_world::sky::Weather{.clouds = 0.35f, .rain = 0.5f}, 0.0f, 0.0f, 0.5f},
      {"overcast", 0.23f, ov_world::sky::Weather{.clouds = 0.9f}, 0.0f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    const SkyFactors f = sky_factors(c.time, c.weather ? &*c.weather : nullptr);
    EXPECT_NEAR(f.night, c.night, 1e-4) << c.what;
    EXPECT_NEAR(f.dusk, c.dusk, 1e-4) << c.what;
    EXPECT_NEAR(f.clear, c.clear, 1e-4) << c.what;
  }
}

TEST(EffectsAmbience, WispTreesByTheirNamesStart) {
  // A bare "willow" has no kind although "willow/old" does, so the matched start reaches past the
  // first word; a suffix such as "#2" does no harm.
  const std::pair<const char*, std::optional<std::uint8_t>> cases[] = {
      {"willow/old", 0},          {"alder/bearded", 1}, {"alder/bearded#2", 1}, {"alder/plain", std::nullopt},
      {"deadBroadleaf/tall", 2}, {"willow", std::nullopt}, {"oak/tree", std::nullopt},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(wisp_tree_kind(name), kind) << name;
}

// A play world around one flat chunk at (0, 0), 10 m high, holding a willow whose crown holds wisps (seed 0),
// one that does not (seed 1) and an oak; the focus stands at the chunk's middle.
struct AmbienceWorld {
  ov_ecs::World world;
  Effects effects;
  ov_ecs::Entity chunk;
  static constexpr double kX = 32.0, kZ = 32.0;

  // The chunk must be both spawned and listed in the `ChunkIndex`, because `ground_point` finds
  // land through the index. The focus stands 32 m from each edge, so sources reaching 24 m or less
  // always land on the chunk.
  AmbienceWorld(const std::string& region, float time, ov_world::sky::Weather weather) {
    set_map(halves(region, region));
    world.insert_resource(ov_world::sky::TimeOfDay{time});
    world.insert_resource(weather);
    chunk = world.spawn(ov_world::chunk_data::ChunkContent::make(chunk_data(1)));
    ov_world::streaming::ChunkIndex index;
    index.chunks[{0, 0}] = chunk;
    world.insert_resource(std::move(index));
  }
  // The chunk's content with `willows` willows of seed 0 in a row from the middle, a willow of seed 1 and
  // an oak; the first stretched to twice its height and turned a quarter about the vertical.
  static ov_world::chunk_data::ChunkData chunk_data(int willows) {
    ov_world::chunk_data::ChunkData data;
    // 4225 is 65 × 65 heights. All are 10 m, so the tests can measure each effect's height above
    // ground by subtracting 10.
    data.heights.assign(4225, 10.0f);
    data.model_names = {"oak/tree", "willow/old"};
    // A quarter turn has a half angle of 45°, whose sine and cosine are both √0.5; they fill the
    // quaternion's y and w.
    const float s = std::sqrt(0.5f);
    for (int k = 0; k < willows; ++k) {
      data.placements.push_back({.rotation = {0, s, 0, s},
                                 .position = {32.0f + 4.0f * k, 10.0f, 32.0f},
                                 .scale = {1.0f, 2.0f, 1.0f},
                                 .model = 1});
    }
    data.placements.push_back({.position = {10.0f, 10.0f, 10.0f}, .variation = 1, .model = 1});
    data.placements.push_back({.position = {50.0f, 10.0f, 50.0f}, .model = 0});
    return data;
  }
  void set_map(ov_world::regions::RegionMap map) {
    world.insert_resource(ov_world::regions::RegionMapSet{
        .data = ov_platform::LaneAttachment::make(std::make_shared<const ov_world::regions::RegionMap>(std::move(map))),
        .loaded = true});
  }
  std::vector<EffectRequest> frame(double dt = 1.0) {
    // `begin_frame` must come first, as it sets the time step and the frame stamp that
    // `rate_count` reads. The requests are cleared by hand because no `hand_over` runs here to do
    // it.
    begin_frame(effects, dt);
    effects.requests.clear();
    ambient_effects(effects, world, kX, kZ);
    return effects.requests;
  }
};

std::size_t count_kind(const std::vector<EffectRequest>& rs, std::uint64_t kind) {
  std::size_t n = 0;
  // One request can stand for several particles, so the counts are summed rather than the
  // requests.
  for (const auto& r : rs) n += r.kind == kind ? r.count : 0;
  return n;
}

TEST(EffectsAmbience, FirefliesLightsAndLeavesByLandHourAndStorm) {
  struct Case {
    const char* what;
    std::string region;
    float time;
    ov_world::sky::Weather weather;
    std::size_t fireflies, lights, leaves;
  };
  // The counts can be exact because one second leaves no fraction to wait for and no try falls off
  // the chunk. A storm ends the fireflies and lights, yet the autumn wood still sheds 5 leaves
  // against 10 on a clear day.
  const Case cases[] = {
      {"open fen at night", "fen", 0.98f, {}, 28, 0, 0},
      {"open fen in a storm's night", "fen", 0.98f, {.storm = 1.0f}, 0, 0, 0},
      {"open fen by day", "fen", 0.23f, {}, 0, 0, 0},
      {"pines by day", "pines", 0.23f, {}, 0, 32, 0},
      {"pines by day in rain", "pines", 0.23f, {.rain = 1.0f}, 0, 0, 0},
      {"autumn wood by day", "autumn", 0.23f, {}, 0, 32, 10},
      {"autumn wood at night in a storm", "autumn", 0.73f, {.storm = 1.0f}, 0, 0, 5},
  };
  for (const Case& c : cases) {
    AmbienceWorld w(c.region, c.time, c.weather);
    const auto rs = w.frame();
    EXPECT_EQ(count_kind(rs, kFireflies), c.fireflies) << c.what;
    EXPECT_EQ(count_kind(rs, kWoodlandLights), c.lights) << c.what;
    EXPECT_EQ(count_kind(rs, kFallingLeaves), c.leaves) << c.what;
    for (const auto& r : rs) {
      const double across = std::hypot(r.at[0] - AmbienceWorld::kX, r.at[2] - AmbienceWorld::kZ);
      const double up = r.at[1] - 10.0;
      if (r.kind == kFireflies) {
        // The inner bound has a tiny slack because the distance is worked out again from rounded
        // coordinates; the outer one needs none, as a draw stays below 1.
        EXPECT_TRUE(across >= 3.0 - 1e-9 && across <= 24.0 && up >= 0.6 && up < 2.2) << c.what;
      } else if (r.kind == kWoodlandLights) {
        EXPECT_TRUE(across >= 2.5 - 1e-9 && across <= 16.0 && up >= 0.4 && up < 2.2) << c.what;
        EXPECT_TRUE(r.tint == (std::array<float, 3>{5.0f, 2.6f, 1.6f}) ||
                    r.tint == (std::array<float, 3>{3.0f, 3.0f, 3.0f}))
            << c.what;
      } else if (r.kind == kFallingLeaves) {
        EXPECT_TRUE(across >= 1.5 - 1e-9 && across <= 12.0 && up >= 1.5 && up < 6.0) << c.what;
        EXPECT_NEAR(r.tint[0], 1.9f, 1e-5) << c.what;
        EXPECT_NEAR(r.tint[1], 0.95f, 1e-5) << c.what;
        EXPECT_NEAR(r.tint[2], 0.5f, 1e-5) << c.what;
      }
    }
  }
  // A map without cells leaves the land still.
  AmbienceWorld bare("fen", 0.98f, {});
  // The same hour over fen gives 28 fireflies in the table above, so an empty frame here can only
  // come from the map without cells.
  bare.set_map({});
  EXPECT_TRUE(bare.frame().empty());
}

TEST(EffectsAmbience, WispsSitInTheCrownsOfFenTreesAndTheirListsAreKept) {
  AmbienceWorld w("drowned", 0.23f, {});
  std::size_t wisps = 0;
  // Four frames of 64 tries at about 0.63 give near 161 wisps, well inside the bounds of 100 and
  // 220 below. Drowned land by day may send no other kind.
  for (int f = 0; f < 4; ++f) {
    for (const auto& r : w.frame()) {
      ASSERT_EQ(r.kind, kTreeWisps);
      ++wisps;
      // By day the tint is the brightest; the stretched crown sits 2 × (5 − 2.6 × 0.85 × 1.1) to
      // 2 × (5 + 2.6 × 0.35 × 1.1) above the willow's foot and reaches 5.5 m out.
      EXPECT_NEAR(r.tint[0], 3.4f, 1e-5);
      EXPECT_NEAR(r.tint[1], 2.2f, 1e-5);
      EXPECT_NEAR(r.tint[2], 2.4f, 1e-5);
      EXPECT_LE(std::hypot(r.at[0] - 32.0, r.at[2] - 32.0), 5.5 + 1e-4);
      // In numbers the band runs from 2 × (5 − 2.431) = 5.14 m to 2 × (5 + 1.001) = 12.0 m above
      // the foot.
      EXPECT_GE(r.at[1] - 10.0, 2.0 * (5.0 - 2.6 * 0.85 * 1.1) - 1e-4);
      EXPECT_LE(r.at[1] - 10.0, 2.0 * (5.0 + 2.6 * 0.35 * 1.1) + 1e-4);
    }
  }
  // 64 tries a second land on the chunk about 0.63 of the time.
  EXPECT_GT(wisps, 100u);
  EXPECT_LT(wisps, 220u);
  ASSERT_EQ(w.effects.wisp_trees.size(), 1u);
  const WispTrees& kept = w.effects.wisp_trees.at({0, 0});
  EXPECT_EQ(kept.chunk, w.chunk);
  // All placements of the chunk are counted, the oak and the wispless willow too, while `trees`
  // keeps only pairs of placement index and kind for trees that hold wisps.
  EXPECT_EQ(kept.placements, 3u);
  EXPECT_EQ(kept.trees, (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0, 0}}));

  // New content with a second willow: the list is built again.
  w.world.insert(w.chunk, ov_world::chunk_data::ChunkContent::make(AmbienceWorld::chunk_data(2)));
  // The chunk entity is the same as before and only its content differs, so the entity alone
  // cannot tell that the kept list is stale.
  w.frame();
  EXPECT_EQ(w.effects.wisp_trees.at({0, 0}).trees,
            (std::vector<std::pair<std::uint32_t, std::uint8_t>>{{0, 0}, {1, 0}}));

  // A full cache is emptied before a new list enters it.
  w.effects.wisp_trees.clear();
  // The 64 filler cells lie far from the chunk, so a size of 1 afterwards shows that they were
  // dropped, not merely that one entry made room.
  for (int k = 0; k < 64; ++k) w.effects.wisp_trees[{100 + k, 0}] = {};
  w.frame();
  EXPECT_EQ(w.effects.wisp_trees.size(), 1u);
  EXPECT_TRUE(w.effects.wisp_trees.contains({0, 0}));

  // Wet land without drowning holds wisps at dusk only; storms blow them out.
  AmbienceWorld fen_day("fen", 0.23f, {});
  EXPECT_EQ(count_kind(fen_day.frame(), kTreeWisps), 0u);
  AmbienceWorld storm("drowned", 0.23f, {.storm = 1.0f});
  EXPECT_EQ(count_kind(storm.frame(), kTreeWisps), 0u);
  AmbienceWorld fen_night("fen", 0.98f, {});
  std::size_t at_dusk = 0;
  for (int f = 0; f < 4; ++f) at_dusk += count_kind(fen_night.frame(), kTreeWisps);
  EXPECT_GT(at_dusk, 100u);
}

}  // namespace
}  // namespace ov_app::effects
