#include "ov_app/present/interiors/block.hpp"

#include "ov_app/present/interiors/index.hpp"
#include "ov_app/present/interiors/indoors.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/streaming.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace ov_app::interiors {
namespace {

using ov_world::chunk_data::ChunkContent;
using ov_world::chunk_data::ChunkData;

constexpr double kTestPi = 3.14159265358979323846;

// A realm of one place whose buildings each have an interior of one 4 × 3 m room, a door (number 2, a
// quarter turn) and two lights, a hearth and a lantern; the buildings stand in chunk (1, 0), turned by 30°.
struct BlockWorld : ::testing::Test {
  ov_realm::Realm realm;
  ov_ecs::World world;
  Interiors state;
  lights::LightSet lights;
  BlockInputs in;

  BlockWorld() {
    realm.strings = {"", "hearth", "lantern", "door", "none"};
    realm.places.push_back({.first_building = 0, .building_count = 0});
    in.realm = &realm;
    in.world = &world;
    in.lights = &lights;
    in.time_of_day = 0.2;
    in.clock = 3.0;
    in.origin = {64.0, 0.0, 0.0};
    lights.block.night = 0.5f;
  }
  // Adds building `n` at (80 + 10 n, 5) with its inside in the index; `windows` window marks in its chunk.
  std::uint32_t building(std::uint32_t n, std::size_t windows = 0) {
    ov_realm::RealmInterior inside;
    inside.rooms = {{.area = {-2.0, -1.5, 2.0, 1.5}, .floor = 0.0, .top = 2.5}};
    inside.openings = {{.code = 2, .at = {0.0, 0.0, -1.5}, .facing = 1, .width = 1.0, .height = 2.0, .label = 3},
                       {.code = 3, .at = {2.0, 0.0, 0.0}, .width = 1.0, .height = 2.0, .label = 4}};
    inside.fires = {{.kind = 1, .at = {1.0, 0.5, 0.0}, .radius = 6.0, .strength = 1.5},
                    {.kind = 2, .at = {-1.0, 2.0, 1.0}, .radius = 4.0, .strength = 0.5},
                    {.kind = 99, .at = {0.0, 2.0, 0.0}, .radius = 4.0, .strength = 0.5}};
    realm.interiors.push_back(inside);
    realm.buildings.push_back({.origin = {80.0 + 10.0 * n, 5.0},
                               .rot_cos = std::cos(kTestPi / 6),
                               .rot_sin = std::sin(kTestPi / 6),
                               .base_height = 3.0,
                               .interior = static_cast<std::uint32_t>(realm.interiors.size() - 1)});
    ++realm.places[0].building_count;
    const std::uint32_t id = interior_key(0, n);
    ChunkData data;
    data.insides.push_back({.key = id});
    for (std::size_t w = 0; w < windows; ++w) {
      data.insides[0].marks.push_back({.point = {20.0f, 4.0f, 6.0f}, .values = {0.0f, 1.0f, 1.5f, 2.0f}});
    }
    ov_world::streaming::Chunk where;
    where.coord = {1, 0};
    const ov_ecs::Entity e = world.spawn(std::move(where), ChunkContent::make(data));
    enter_chunk(state, e, {1, 0}, data);
    state.near.push_back(id);
    return id;
  }
  const ov_render::Indoors& block() {
    build_indoor_block(state, in);
    return state.indoor_block;
  }
};

TEST_F(BlockWorld, ABlockBuiltAfterALargerOneHoldsNothingOfIt) {
  // The build clears only the rows it counted last time: a smaller block after a larger one must be the smaller
  // one alone, byte for byte, with nothing of the larger past its counts.
  const std::uint32_t first = building(0, 1);
  const ov_render::Indoors alone = block();
  building(1, 2);
  state.door_openness[first * 64 + 2] = 1.0f;
  EXPECT_EQ(block().count, (ov_render::UVec4{2, 2, 4, 6}));
  state.near.pop_back();
  state.door_openness.clear();
  EXPECT_EQ(std::memcmp(&block(), &alone, sizeof(alone)), 0);
  in.realm = nullptr;  // no realm: an empty block, day and dim aside
  ov_render::Indoors empty{};
  empty.day = block().day;
  empty.dim = block().dim;
  EXPECT_EQ(std::memcmp(&block(), &empty, sizeof(empty)), 0);
}

// The day light is kept between builds with the same time of day and weather: each input it reads, changed
// alone, reaches the block, and a build with the inputs of two builds before finds their light again.
TEST_F(BlockWorld, TheDayLightFollowsEachOfItsInputs) {
  in.time_of_day = 0.47;  // in the dusk ramp, where the light follows the time
  in.weather = {.clouds = 0.8f, .rain = 0.1f, .storm = 0.1f, .mist = 0.4f, .wetness = 0.0f};
  struct Case {
    const char* input;
    void (*change)(BlockInputs&);
  };
  const Case cases[] = {
      {"none", [](BlockInputs&) {}},
      {"the time of day", [](BlockInputs& b) { b.time_of_day = 0.48; }},
      {"the clouds", [](BlockInputs& b) { b.weather.clouds = 0.9f; }},
      {"the rain", [](BlockInputs& b) { b.weather.rain = 0.3f; }},
      {"the storm", [](BlockInputs& b) { b.weather.storm = 0.5f; }},
      {"the mist", [](BlockInputs& b) { b.weather.mist = 0.6f; }},
  };
  const auto expect_light_of = [&](const char* input) {
    const IndoorDay light = indoor_day(in.time_of_day, in.weather);
    const ov_render::Indoors& b = block();
    EXPECT_EQ(b.day, light.day) << input;
    EXPECT_EQ(b.dim, light.dim) << input;
  };
  for (const Case& c : cases) {
    const BlockInputs before = in;
    c.change(in);
    expect_light_of(c.input);
    in = before;
    expect_light_of(c.input);
  }
}

TEST_F(BlockWorld, ABuildingsRoomGrowsAndItsHeaderHoldsItsPlaceAndReach) {
  building(0);
  const ov_render::Indoors& b = block();
  EXPECT_EQ(b.count, (ov_render::UVec4{1, 1, 0, 3}));
  EXPECT_EQ(b.room[0], (ov_render::Vec4{-2.12f, -1.62f, 2.12f, 1.62f}));
  EXPECT_FLOAT_EQ(b.room_y[0][0], 2.7f);  // floor 0 − 0.3 over the base height 3
  EXPECT_FLOAT_EQ(b.room_y[0][1], 5.75f);
  EXPECT_FLOAT_EQ(b.place[0][0], 16.0f);
  EXPECT_FLOAT_EQ(b.place[0][2], static_cast<float>(std::cos(kTestPi / 6)));
  EXPECT_FLOAT_EQ(b.reach[0][2], static_cast<float>(2.12 * 2.12 + 1.62 * 1.62 + 0.5));
  EXPECT_FLOAT_EQ(b.span[0][1], 5.75f);
  EXPECT_EQ(b.index[0], (ov_render::UVec4{0, 1, 0, 3 * 65536}));
  ASSERT_EQ(state.shelters.size(), 1u);
  EXPECT_FLOAT_EQ(state.shelters[0][0][0], 16.0f) << "the room is centred on the building";
  EXPECT_EQ(state.shelters[0][1], (ov_render::Vec4{2.12f, 1.62f, 2.7f, 3.0f + 2.5f + 0.05f}));
  EXPECT_FLOAT_EQ(b.day[0], 0.82f);
}

TEST_F(BlockWorld, HearthsBurnOrangeByTheFireStrengthAndOtherLightsYellowByTheLamps) {
  building(0);
  const ov_render::Indoors& b = block();
  const ov_realm::RealmBuilding& house = realm.buildings[0];
  const ov_realm::Point hearth = house.to_world({1.0, 0.0});
  EXPECT_NEAR(b.flame_at[0][0], hearth.x - 64.0, 1e-4);
  EXPECT_NEAR(b.flame_at[0][2], hearth.z, 1e-4);
  EXPECT_FLOAT_EQ(b.flame_at[0][1], 3.5f);
  EXPECT_FLOAT_EQ(b.flame_at[0][3], 6.0f);
  const auto flicker = [&](ov_realm::Point at) {
    const double p = at.x * 0.37 + 3.0 + at.z * 0.11;
    return 0.86 + 0.09 * std::sin(11.3 * p) + 0.05 * std::sin(23.7 * p + 1.3);
  };
  // No schedule at the building: the lamps follow the night (0.5), the fires burn at 0.7 · 0.5 + 0.3.
  const double fire = flicker(hearth) * 0.65 * 1.5 * 4.0;
  EXPECT_NEAR(b.flame_col[0][0], fire, 1e-5);
  EXPECT_NEAR(b.flame_col[0][1], fire * 0.5, 1e-5);
  EXPECT_NEAR(b.flame_col[0][2], fire * 0.2, 1e-5);
  const double lamp = flicker(house.to_world({-1.0, 1.0})) * 0.5 * 0.5 * 4.0;
  EXPECT_NEAR(b.flame_col[1][0], lamp, 1e-5);
  EXPECT_NEAR(b.flame_col[1][1], lamp * 0.66, 1e-5);
  EXPECT_NEAR(b.flame_col[2][2] / b.flame_col[2][0], 0.34, 1e-6) << "a kind past the names is a lamp";
  // A schedule outside its hours dims the fire to 0.25.
  lights.buildings[{1, 0}].push_back({.gloom_threshold = std::nullopt, .wake = 6.0f, .bed = 20.0f, .x = 80.0, .z = 5.0, .width = 4.0, .depth = 3.0});
  lights.block.hour = 23.0f;
  EXPECT_NEAR(block().flame_col[0][0], flicker(hearth) * 0.25 * 1.5 * 4.0, 1e-5);
}

TEST_F(BlockWorld, WindowsThenDoorsOpenByMoreThanFiveHundredthsLetTheDayIn) {
  const std::uint32_t id = building(0, 1);
  struct Case {
    float swing;
    std::uint32_t openings;
  };
  for (const Case& c : {Case{0.05f, 1}, Case{0.06f, 2}, Case{1.0f, 2}}) {
    state.door_openness[id * 64 + 2] = c.swing;
    state.door_openness[id * 64 + 3] = 1.0f;  // an opening of kind "none" has no leaf
    const ov_render::Indoors& b = block();
    EXPECT_EQ(b.count[2], c.openings) << c.swing;
    EXPECT_EQ(b.index[0][2], c.openings * 65536) << c.swing;
    EXPECT_EQ(b.open_at[0], (ov_render::Vec4{64.0f + 20.0f - 64.0f, 4.0f, 6.0f, 3.0f})) << "the window first";
    EXPECT_EQ(b.open_dir[0], (ov_render::Vec4{0.0f, 1.0f, 0.0f, 0.0f}));
    if (c.openings < 2) continue;
    EXPECT_FLOAT_EQ(b.open_at[1][3], c.swing * 1.0f * 2.0f) << c.swing;
    EXPECT_FLOAT_EQ(b.open_at[1][1], 4.0f) << "the middle of the door";
    // A quarter turn: −(c·1 + s·0, c·0 − s·1) = (−cos 30°, sin 30°).
    EXPECT_NEAR(b.open_dir[1][0], -std::cos(kTestPi / 6), 1e-6);
    EXPECT_NEAR(b.open_dir[1][1], std::sin(kTestPi / 6), 1e-6);
  }
}

TEST_F(BlockWorld, EightBuildingsAreLitButEveryShownInteriorShelters) {
  for (std::uint32_t n = 0; n < 10; ++n) building(n);
  state.near.insert(state.near.begin(), 12345u);  // not in the realm: passed over
  const ov_render::Indoors& b = block();
  EXPECT_EQ(b.count, (ov_render::UVec4{8, 8, 0, 24}));
  EXPECT_EQ(b.index[7], (ov_render::UVec4{7, 1, 0, 21 + 3 * 65536}));
  EXPECT_EQ(state.shelters.size(), 10u);
  in.realm = nullptr;
  EXPECT_EQ(block().count, (ov_render::UVec4{})) << "no realm: no building";
  EXPECT_TRUE(state.shelters.empty());
}

}  // namespace
}  // namespace ov_app::interiors
