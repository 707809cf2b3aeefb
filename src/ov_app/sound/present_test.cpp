/*
 * Drives the sound presenter one frame at a time from hand-built sources and checks what it leaves
 * in the sound state. Each test fills a SoundSources, calls present with a listener position and a
 * time step, then reads state.presenter, the points or the command ring. The state lives on
 * between frames, so several tests run a second frame with changed sources to tell a kept result
 * from a recomputed one. Two tests build their sources through sources_of from an ECS world
 * instead, which covers the path from the play world's resources to the presenter.
 */
#include "ov_app/sound/cues.hpp"

#include "ov_app/game/sound_frame.hpp"
#include "ov_app/present/air/air.hpp"
#include "ov_app/present/interiors/interiors.hpp"
#include "ov_app/testing/room_realm.hpp"
#include "ov_app/present/water/chunks.hpp"
#include "ov_audio/places.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/lightning.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <span>

namespace ov_app::sound {
namespace {

using ov_world::ChunkCoord;
using ov_world::chunk_data::ChunkData;

// A play world's sources with chunks of their own.
struct PresentRig {
  // The lookup captures this, so a rig must stay where it was built: a copy or a move would leave
  // the lambda reading the old rig's chunks. A coordinate that was never added gives null, which
  // is how a test says that no chunk is loaded there.
  PresentRig() {
    sources.chunk = [this](ChunkCoord c) -> const ChunkData* {
      const auto it = chunks.find({c.i, c.j});
      return it == chunks.end() ? nullptr : &it->second;
    };
  }
  void frame(std::array<double, 3> at, double dt = 0.016) { present(state, sources, at, dt); }
  // Creates the chunk on first use and returns the same one afterwards. The reference stays valid
  // while more chunks are added, because std::map never moves its nodes, but chunks.clear() ends
  // it.
  ChunkData& chunk(std::int32_t i, std::int32_t j) {
    ChunkData& d = chunks[{i, j}];
    d.coord = {i, j};
    return d;
  }
  sound_files::SoundState state;
  SoundSources sources;
  std::map<std::pair<std::int32_t, std::int32_t>, ChunkData> chunks;
};

// Puts count trees and as many bushes on one spot, so 12 gives 24 placements of which 12 should
// count. A placement's model is an index into model_names: 0 is the tree and 1 the bush.
void add_trees(ChunkData& d, int count, float x, float z) {
  if (d.model_names.empty()) d.model_names = {"oak/tree#2", "oak/bush"};
  for (int k = 0; k < count; ++k) {
    ov_world::chunk_data::Placement p;
    p.position = {x, 0.0f, z};
    p.model = 0;
    d.placements.push_back(p);
    p.model = 1;  // a bush never counts
    d.placements.push_back(p);
  }
}

TEST(SoundPresenter, DaylightByTimeOfDay) {
  // 0.48 and 0.98 are the midpoints of dusk and dawn, where the light is half. A time below zero
  // wraps by a whole day, so -0.02 must read as 0.98.
  EXPECT_NEAR(daylight_of(0.48f), 0.5f, 1e-5);
  EXPECT_EQ(daylight_of(0.3f), 1.0f);
  EXPECT_EQ(daylight_of(0.7f), 0.0f);
  EXPECT_NEAR(daylight_of(0.98f), 0.5f, 1e-5);
  EXPECT_EQ(daylight_of(-0.02f), daylight_of(0.98f));
  PresentRig rig;
  rig.frame({0, 0, 0});
  EXPECT_EQ(rig.state.presenter.daylight, 1.0f) << "no time of day reads as 0.3";
}

TEST(SoundPresenter, TreesShelterTheWindAndAreCountedPerCell) {
  struct Case {
    int trees;
    float density;
  };
  // Twelve trees already give full density and six give half. The shelter factor below is then
  // 0.35 for twelve, 0.675 for six and 1 for none.
  for (const Case c : {Case{12, 1.0f}, Case{6, 0.5f}, Case{0, 0.0f}}) {
    PresentRig rig;
    add_trees(rig.chunk(0, 0), c.trees, 12.0f, 12.0f);
    rig.frame({12, 0, 12});
    const auto& p = rig.state.presenter;
    EXPECT_EQ(p.tree_density, c.density) << c.trees;
    const double shelter = 1.0 - 0.65 * c.density;
    EXPECT_DOUBLE_EQ(p.wind[1], shelter * p.wind[3]);
    // With no trees the shelter factor is 1, so the first pair of wind values must agree exactly
    // as well.
    if (c.trees == 0) {
      EXPECT_EQ(p.wind[0], p.wind[2]);
    }
  }
  PresentRig rig;
  add_trees(rig.chunk(0, 0), 12, 12.0f, 12.0f);
  rig.frame({12, 0, 12});
  // With the chunks gone a new count could find only zero trees, so a density still at 1 proves
  // that the old count was kept. On an 8 m grid (15.9, 8.1) falls in cell (1, 1) like (12, 12),
  // while x = 16.0 opens cell (2, 1).
  rig.chunks.clear();
  rig.frame({15.9, 0, 8.1});
  EXPECT_EQ(rig.state.presenter.tree_density, 1.0f) << "the same 8 m cell is not counted again";
  rig.frame({16.0, 0, 12});
  EXPECT_EQ(rig.state.presenter.tree_density, 0.0f) << "the next cell is";
}

TEST(SoundPresenter, RegionMixWithHeightsAndAreas) {
  PresentRig rig;
  rig.frame({0, 0, 0});
  EXPECT_FALSE(rig.state.presenter.region_mix_present);

  const auto map = ov_world::regions::RegionMap::parse("OVREGIONS 1 256 64 7 1000 5000\nmeadow\n0000\n0000\n0000\n0000\n");
  ASSERT_TRUE(map.has_value()) << map.error();
  // The sources hold plain pointers to the map and the places, so both locals must outlive every
  // frame that reads them.
  rig.sources.regions = &*map;
  ov_world::sound_places::SoundPlaces places;
  places.areas.push_back({"pass", 500.0, 0.0, 20.0});
  // The snow-line frame at the end stands on this area's centre, and the channels checked there
  // still carry the snow-line preset.
  places.areas.push_back({"nowhere", 0.0, 0.0, 20.0});
  rig.sources.places = &places;
  // The expected mix is built with the audio library's own functions: the default mix blended
  // fully towards the meadow. One region fills the map, so this holds wherever no area or height
  // takes part.
  ov_audio::distance::MixParams meadow = ov_audio::places::default_mix();
  ov_audio::distance::blend_mix(ov_audio::places::place_kind("meadow"), meadow, 1.0f);
  rig.frame({900, 0, 900});  // outside the map: clamped to its edge cells
  ASSERT_TRUE(rig.state.presenter.region_mix_present);
  for (std::size_t c = 0; c < meadow.size(); ++c) EXPECT_NEAR(rig.state.presenter.region_mix[c], meadow[c], 1e-6) << c;

  rig.frame({500, 0, 0});  // the centre of the pass: its preset at weight 1 (entries 2, 3, 8: channels 14, 15, 20)
  EXPECT_FLOAT_EQ(rig.state.presenter.region_mix[14], 1.5f);
  EXPECT_FLOAT_EQ(rig.state.presenter.region_mix[15], 1.7f);
  EXPECT_FLOAT_EQ(rig.state.presenter.region_mix[20], 1.0f);
  // 520 is exactly the area's radius of 20 from its centre at 500, where the weight has fallen to
  // 0 and the plain meadow value returns.
  rig.frame({520, 0, 0});  // the rim
  EXPECT_FLOAT_EQ(rig.state.presenter.region_mix[14], meadow[14]);

  rig.frame({0, 6000, 0});  // above the snow line: the snow-line preset at weight 1 (entry 9: channel 21)
  EXPECT_FLOAT_EQ(rig.state.presenter.region_mix[21], 1.0f);
  EXPECT_FLOAT_EQ(rig.state.presenter.region_mix[11], 0.3f) << "entry 25 sets channel 11";
}

TEST(SoundPresenter, ShoreOfTheStillWaters) {
  PresentRig rig;
  ov_world::sound_places::SoundPlaces places;
  // The fields are centre x, centre z, radius and surface height. From x = 20 the first shore is
  // 20 - 10 = 10 m away and the second 40 - 20 - 10 = 10 m. The shore point sits 0.2 above the
  // surface, hence 3.2 for a height of 3.
  places.waters.push_back({0.0, 0.0, 10.0, 3.0});
  places.waters.push_back({40.0, 0.0, 10.0, 5.0});
  rig.sources.places = &places;
  rig.frame({20, 7, 0});  // equally far from both: the earlier stays
  const auto& shore = rig.state.presenter.shore;
  ASSERT_TRUE(shore.present);
  EXPECT_EQ(shore.distance, 10.0);
  EXPECT_EQ(shore.position, (std::array<double, 3>{10.0, 3.2, 0.0}));
  // Inside the circle there is no way to go to the shore: the distance is 0 and the point takes
  // the listener's own x and z, still at the water's height.
  rig.frame({2, 7, 1});  // inside the first
  EXPECT_EQ(rig.state.presenter.shore.distance, 0.0);
  EXPECT_EQ(rig.state.presenter.shore.position, (std::array<double, 3>{2.0, 3.2, 1.0}));
}

TEST(SoundPresenter, RiverBankWithinSixtyMetres) {
  PresentRig rig;
  auto rivers = std::make_shared<water::RiverList>();
  // The river runs along z = 0 with a half width of 5, so its bank is at z = 5. A listener at z =
  // 64.9 is 59.9 m from it.
  rivers->push_back({.x = {0.0, 100.0}, .z = {0.0, 0.0}, .distance = {0.0, 100.0}, .half_width = {5.0, 5.0}});
  rig.sources.rivers = rivers;
  rig.frame({50, 10, 64.9});
  const auto& river = rig.state.presenter.river;
  ASSERT_TRUE(river.present);
  EXPECT_NEAR(river.distance, 59.9, 1e-9);
  EXPECT_NEAR(river.position[1], 10.0 - 1.2, 1e-12) << "no chunk: the listener's height less 1.2";
  EXPECT_NEAR(river.position[2], 5.0, 1e-12);
  // Here the bank is exactly 60 m away, which is already out of range.
  rig.frame({50, 10, 65.0});
  EXPECT_FALSE(rig.state.presenter.river.present);

  // The same handle keeps the grid; a new one rebuilds it.
  const auto* grid = &rig.state.presenter.river_grid;
  const std::size_t cells = grid->size();
  rig.frame({50, 10, 10});
  EXPECT_EQ(rig.state.presenter.river_grid.size(), cells);
  // The new list holds a river 1000 m off. If the grid of the old list were still in use, the
  // river near x = 50 would be found again.
  auto moved = std::make_shared<water::RiverList>();
  moved->push_back({.x = {1000.0, 1100.0}, .z = {0.0, 0.0}, .distance = {0.0, 100.0}, .half_width = {5.0, 5.0}});
  rig.sources.rivers = moved;
  rig.frame({50, 10, 10});
  EXPECT_FALSE(rig.state.presenter.river.present);
  EXPECT_EQ(rig.state.presenter.river_source, moved);

  // A river whose bank lies on loaded water takes the surface.
  rig.sources.rivers = rivers;
  // Every sample has its ground at 0 and its water at 2, so the bank point takes the water's
  // height plus 0.3, not the listener's height less 1.2.
  ChunkData& d = rig.chunk(0, 0);
  d.heights.assign(4225, 0.0f);
  d.water.assign(4225, 2.0f);
  rig.frame({50, 10, 20});
  ASSERT_TRUE(rig.state.presenter.river.present);
  EXPECT_NEAR(rig.state.presenter.river.position[1], 2.3, 1e-6);
}

// The realm's camp sites whose dwellers value is 1 are the far dwellings, copied once the realm is there.
TEST(SoundPresenter, DwellingsAreTheLivedInCampSitesCopiedOnce) {
  PresentRig rig;
  rig.frame({0, 0, 0});
  EXPECT_FALSE(rig.state.presenter.dwellings_loaded) << "no realm yet: asked for again";
  ov_realm::Realm realm;
  const auto camp = [](double x, double z, std::uint8_t dwellers, std::optional<double> height) {
    ov_realm::CampSite c;
    c.position = {x, z};
    c.dwellers = dwellers;
    c.extra = height;
    return c;
  };
  // Only the second and fourth sites have a dwellers value of exactly 1; 0 and 2 are both left
  // out. The optional height becomes y, and a site without one gets 0.
  realm.camp_sites = {camp(1, 2, 0, 7.0), camp(3, 4, 1, 9.5), camp(5, 6, 2, 7.0), camp(-7, 8, 1, std::nullopt)};
  rig.sources.realm = &realm;
  rig.frame({0, 0, 0});
  EXPECT_TRUE(rig.state.presenter.dwellings_loaded);
  const std::vector<std::array<double, 3>> expected{{3.0, 9.5, 4.0}, {-7.0, 0.0, 8.0}};
  EXPECT_EQ(rig.state.presenter.dwellings, expected);
  realm.camp_sites.push_back(camp(9, 9, 1, 1.0));
  rig.frame({0, 0, 0});
  EXPECT_EQ(rig.state.presenter.dwellings, expected) << "never refreshed";
}

// What the play world holds reaches the presenter: the air's snow share, the water presenter's rivers (the
// same list while it stands) and the simulation's realm.
TEST(SoundPresenter, TheSourcesAreThePlayWorldsAirRiversAndRealm) {
  ov_ecs::World world;
  air::Air air;
  air.tail.snow_band = 0.75f;
  world.insert_resource(air);
  water::WaterJobs jobs;
  auto rivers = std::make_shared<water::RiverList>();
  rivers->push_back({.x = {0.0, 100.0}, .z = {0.0, 0.0}, .distance = {0.0, 100.0}, .half_width = {5.0, 5.0}});
  // The lane holds the list as a shared pointer to const. Comparing pointers below shows that no
  // copy is made, which matters because the presenter rebuilds its river grid when the handle
  // changes.
  jobs.rivers = ov_platform::LaneAttachment::make(std::shared_ptr<const water::RiverList>(rivers));
  world.insert_resource(std::move(jobs));
  play::sim_host::SimHost host = play::sim_host::host_around(ov_sim::new_simulation({}), 0);
  auto realm = std::make_shared<ov_realm::Realm>();
  ov_realm::CampSite camp;
  camp.position = {40.0, 50.0};
  camp.dwellers = 1;
  realm->camp_sites.push_back(camp);
  host.sim.world.insert_resource(ov_sim::world_data::Realm{realm});

  const SoundSources s = sources_of(world, &host);
  EXPECT_EQ(s.snow_share, 0.75f);
  EXPECT_EQ(s.rivers, rivers) << "the shared list itself";
  EXPECT_EQ(s.realm, realm.get());

  sound_files::SoundState state;
  present(state, s, {50, 10, 20}, 0.016);
  EXPECT_EQ(state.presenter.snow_share, 0.75f);
  EXPECT_TRUE(state.presenter.river.present);
  // The listener is 20 m from the centre line, less the half width of 5.
  EXPECT_NEAR(state.presenter.river.distance, 15.0, 1e-9);
  EXPECT_EQ(state.presenter.dwellings, (std::vector<std::array<double, 3>>{{40.0, 0.0, 50.0}}));

  host.sim.world.insert_resource(ov_sim::world_data::Realm{});
  EXPECT_EQ(sources_of(world, &host).realm, nullptr) << "a realm not installed yet";
}

// A listener standing in a room of an interior near it is indoors for the soundscape: in pouring rain the
// rain bed is silent and the rain falls as drips on the roof (cue 126); out in the open the same rain plays
// the bed at 0.11 and its drops (cue 124). Whether the listener is inside is what the interiors found at it.
TEST(SoundPresenter, AListenerInARoomIsIndoorsTheRainDripsOnTheRoof) {
  // One building at (10, 0, 20) with one 4 x 4 m room from height 0 to 3.
  const std::array<double, 2> origin{10.0, 20.0};
  const ov_realm::Realm realm = ov_app::testing::room_realm(std::span(&origin, 1));

  struct Case {
    std::array<double, 3> listener;
    bool indoors;
  };
  // Both listeners share x and height. The second stands 10 m in z from the building's origin,
  // well beyond a 4 m room.
  for (const Case c : {Case{{12.0, 1.6, 22.0}, true}, Case{{12.0, 1.6, 30.0}, false}}) {
    ov_ecs::World world;
    interiors::Interiors found;
    // The building is entered as in range by hand, since find_near is the only interiors step this
    // test runs.
    found.in_range.emplace(interiors::interior_key(0, 0), 0);
    interiors::find_near(found, &realm, {c.listener[0], c.listener[1], c.listener[2]});
    world.insert_resource(std::move(found));
    ov_world::sky::Weather rain;
    rain.rain = 1.0f;
    world.insert_resource(rain);

    // A null host is allowed: the weather and the interiors come from the world alone.
    const SoundSources s = sources_of(world, nullptr);
    EXPECT_EQ(s.indoors, c.indoors);
    sound_files::SoundState state;
    // The sender writes its commands to this ring, and no mixer runs here to drain it, so the cues
    // of the frame can be popped and counted below.
    state.ends.ring = std::make_shared<ov_audio::ring::CommandRing>();
    state.ends.shared = std::make_shared<ov_audio::mixer::MixerShared>();
    state.sender.emplace(state.ends.ring, state.ends.shared);
    state.sender->enabled = true;
    present(state, s, c.listener, 0.016);

    EXPECT_FLOAT_EQ(state.scape.ambience.rain_level_target, c.indoors ? 0.0f : 0.11f) << c.indoors;
    std::size_t roof = 0;
    std::size_t open = 0;
    while (auto got = state.ends.ring->pop()) {
      if (got->cue == 126) ++roof;
      if (got->cue == 124) ++open;
    }
    EXPECT_EQ(roof > 0, c.indoors) << roof;
    EXPECT_EQ(open > 0, !c.indoors) << open;
  }
}

TEST(SoundPresenter, LiveOwlsSilenceTheOwlPlaces) {
  // The range for a live owl is open at 60 m: at 50 it is heard and mutes the owl place, at
  // exactly 60 it is not and the place plays.
  for (const double distance : {50.0, 60.0}) {
    PresentRig rig;
    ov_world::sound_places::SoundPlaces places = ov_world::sound_places::parse_sound_places("e owl 10 0 10 1\ne frogs 12 0 10 1\n");
    rig.sources.places = &places;
    rig.sources.has_host = true;
    ov_sim::view::WildView owl;
    owl.species = 4;
    owl.id = 3;
    owl.pos = {distance, 0.0, 0.0};
    rig.sources.wildlife = {&owl, 1};
    rig.frame({0, 0, 0});
    std::size_t owl_places = 0;
    bool live = false;
    for (const auto& p : rig.state.points) {
      // Points of live animals carry the animal's id on top of 2^40, here 2^40 + 3, and points
      // from places stay below that. Kind 1 picks out the owl place, so the frogs never enter the
      // count.
      if (p.id == (std::uint64_t{1} << 40) + 3) live = true;
      if (p.kind == 1 && p.id < (std::uint64_t{1} << 40)) ++owl_places;
    }
    EXPECT_EQ(live, distance < 60.0);
    EXPECT_EQ(owl_places, distance < 60.0 ? 0u : 1u) << distance;
  }
}

TEST(SoundPresenter, ThunderOfTheSlotsSinceTheLastFrame) {
  PresentRig rig;
  const auto map = ov_world::regions::RegionMap::parse("OVREGIONS 1 256 64 11 1000 5000\nmeadow\n0000\n0000\n0000\n0000\n");
  ASSERT_TRUE(map.has_value());
  rig.sources.regions = &*map;
  ov_world::sky::Weather storm;
  storm.storm = 1.0f;
  rig.sources.weather = storm;
  rig.sources.clock = 1000.0;
  rig.frame({0, 0, 0});
  EXPECT_TRUE(rig.state.presenter.strikes.empty()) << "the first frame has no previous time";
  // With the clock unmoved the span since the last frame is empty, so no strike can fall in it.
  rig.frame({0, 0, 0});
  EXPECT_TRUE(rig.state.presenter.strikes.empty()) << "a still clock";
  // A jump of 200 s: only the first five slots count.
  rig.sources.clock = 1200.0;
  rig.frame({0, 0, 0});
  std::vector<double> expected;
  // The slots are counted from 100 for a previous clock of 1000 and stop after 104, although the
  // clock has moved on much further.
  for (std::int32_t slot = 100; slot <= 104; ++slot) {
    const auto s = ov_world::sky::strike_in_slot(11, 1.0f, slot);
    // The span excludes its start and includes its end, so a strike exactly on a frame's time
    // belongs to one frame only.
    if (s && s->time > 1000.0 && s->time <= 1200.0) expected.push_back(s->distance);
  }
  EXPECT_EQ(rig.state.presenter.strikes, expected);
}

TEST(SoundPresenter, ThreatOfTheFoesNearThePlayer) {
  const auto view = [](std::uint32_t id, std::uint8_t kind, std::uint8_t state, double value, double x) {
    ov_sim::view::EntityView v;
    v.id = id;
    v.kind = kind;
    v.foe_state = state;
    v.act_time = {value, 0.0};
    v.pos = {x, 0.0, 0.0};
    return v;
  };
  struct Case {
    std::vector<ov_sim::view::EntityView> views;
    float threat;
  };
  // Each view gives id, kind, foe state, act time and x; id 1 is the player. The first two cases
  // show that in state 2 the act time must exceed 3.0. The third has a foe at 29 m, the fourth
  // reaches the cap of 1, and the last puts a lone foe at 31 m, where it no longer counts.
  const Case cases[] = {
      {{view(1, 0, 255, 0, 0), view(2, 5, 2, 3.0, 5)}, 0.0f},
      {{view(1, 0, 255, 0, 0), view(2, 5, 2, 3.01, 5)}, 0.45f},
      {{view(1, 0, 255, 0, 0), view(2, 5, 3, 0, 5), view(3, 6, 14, 0, 5), view(4, 2, 4, 0, 29)}, 0.75f},
      {{view(1, 0, 255, 0, 0), view(2, 5, 3, 0, 5), view(3, 6, 4, 0, 5), view(4, 2, 5, 0, 5), view(5, 2, 2, 0, 5),
        view(6, 5, 5, 0, 5)},
       1.0f},
      {{view(1, 0, 255, 0, 0), view(2, 5, 3, 0, 31)}, 0.0f},
  };
  for (const Case& c : cases) {
    PresentRig rig;
    rig.sources.has_host = true;
    rig.sources.player = 1;
    rig.sources.views = c.views;
    rig.frame({0, 0, 0});
    // A whole second is passed but the recorded step is 0.25, so a long frame is capped.
    rig.frame({0, 0, 0}, 1.0);
    EXPECT_FLOAT_EQ(rig.state.presenter.threat, c.threat);
    EXPECT_EQ(rig.state.presenter.step, 0.25);
    rig.state.mute_flag = true;
    // With the mute flag up the threat drops to 0 although the foes have not moved, and a negative
    // time step is taken as 0.
    rig.frame({0, 0, 0}, -1.0);
    EXPECT_EQ(rig.state.presenter.threat, 0.0f);
    EXPECT_EQ(rig.state.presenter.step, 0.0);
  }
}

}  // namespace
}  // namespace ov_app::sound
