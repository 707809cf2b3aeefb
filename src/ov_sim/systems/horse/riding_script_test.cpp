// Plays one scripted afternoon through the whole tick on loaded terrain with a stable and a lake: a knight
// calls a stable horse and takes its reins, rides it backwards and at every gait forward, jumps, is struck
// off it by a companion, takes it again with the companion riding along behind, and gets off, leaving the
// reins to the companion; the stable's horses go when both players are far away and come back with them;
// then the knight rows across the lake and lands on the far shore. The interact presses are carried out as
// the use system does: the horse and boat searches pick the act, and the act runs between two ticks. A second
// script plays a called horse at a house's doorway, narrower than the horse, and its rider riding it away; a
// third rows the sample pond's boat out and back to its landing.
#include "ov_base/math.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/horse_events.hpp"
#include "ov_sim/resources.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_sim/systems/horse/stalls.hpp"
#include "ov_sim/testing/lake_chunk.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ov_sim::systems::horse::riding_script_cases {
namespace {

// The lake: water from x = 30 to x = 50 over the whole chunk (0, 0); dry ground around it.
constexpr double kNearShore = 30.0;
constexpr double kFarShore = 50.0;

struct Script {
  Simulation sim;
  std::uint32_t knight = 0;
  std::uint32_t friend_id = 0;
  std::vector<GatheredHorse> gathered;
  std::vector<HorseEntry> horses;
  std::vector<ground::Solid> solids;

  Script() : sim(new_simulation(OptionsRecord{.seed = 5, .options = {}})) {
    ground::insert_ground(sim.world, PlainWorld{});
    add_chunk(sim.world, testing::lake_chunk(0, 30, 50));
    // Dry ground to the west to gallop on.
    add_chunk(sim.world, testing::lake_chunk(-1, 65));
    add_chunk(sim.world, testing::lake_chunk(-2, 65));
    // A place with a stable at (10, 10), facing +z: its horses stand a few metres south of it.
    ov_realm::sample::RealmBuilder b;
    const std::uint32_t place = b.add_place({.centre = {10.0, 10.0}, .radius = 100});
    b.add_building(place, {.place = place, .kind = b.text("stable"), .origin = {10.0, 10.0}});
    sim.world.insert_resource(world_data::Realm{std::make_shared<ov_realm::Realm>(b.build())});
    knight = spawn_player(sim.world, 10.0, 0.0, 40.0, 0.0);
    friend_id = spawn_player(sim.world, 14.0, 0.0, 40.0, 0.0);
  }

  ov_ecs::Entity entity(std::uint32_t id) { return sim.world.resource<ids::Ids>().map.at(id); }
  template <class T>
  T& part(std::uint32_t id) {
    return *sim.world.get_mut<T>(entity(id));
  }
  components::Body& body(std::uint32_t id) { return part<components::Body>(id); }

  // One tick with the given input records (ascending by player); returns the tick's events.
  std::span<const events::Event> tick(std::vector<resources::PlayerInput> inputs = {}) {
    if (inputs.empty()) inputs = {{.player = knight}, {.player = friend_id}};
    sim.world.resource_mut<resources::Inputs>().list = std::move(inputs);
    sim.tick_schedule.run(sim.world);
    events::drain_events(sim.world.resource_mut<events::Events>(), sim.last_events);
    return sim.last_events;
  }

  RidingPerson person(std::uint32_t id) {
    const ov_ecs::Entity e = entity(id);
    return RidingPerson{id, sim.world.get_mut<components::Body>(e), sim.world.get_mut<riding::Rider>(e),
                        sim.world.get_mut<fighting::Combat>(e), sim.world.get_mut<climb::Climber>(e)};
  }

  // The interact press of player `id` looking along `yaw`, for horses only: the act the horse searches pick,
  // carried out. Returns the act, none when no horse is at hand.
  std::optional<HorseAct> press_for_horse(std::uint32_t id, double yaw) {
    horses.clear();
    const ids::Ids& ids = sim.world.resource<ids::Ids>();
    for (const auto& [horse_id, e] : ids.map) {
      riding::Horse* horse = sim.world.get_mut<riding::Horse>(e);
      if (horse == nullptr) continue;
      bool held = false;
      if (horse->rider != 0) {
        const auto at = ids.map.find(horse->rider);
        held = at != ids.map.end() && sim.world.get<components::Player>(at->second) != nullptr;
      }
      const auto* footing = sim.world.get<collision::Footing>(e);
      horses.push_back(HorseEntry{sim.world.get_mut<components::Body>(e), horse, horse_id,
                                  footing != nullptr && footing->swimming, held});
    }
    const components::Body& b = body(id);
    const Actor actor{.x = b.x,
                      .y = b.y,
                      .z = b.z,
                      .yaw = yaw,
                      .id = id,
                      .horse = part<riding::Rider>(id).horse,
                      .passenger = part<riding::Rider>(id).passenger,
                      .state = part<fighting::Combat>(id).state,
                      .grounded = b.on_ground != 0,
                      .in_water = part<collision::Footing>(id).swimming};
    const Tuning& tuning = sim.world.resource<Tuning>();
    const std::optional<HorseChoice> choice =
        horse_target(tuning.horse_reach, tuning.ride_along_max_speed, actor, horses, gathered);
    if (!choice) return std::nullopt;
    events::Events& events = sim.world.resource_mut<events::Events>();
    const std::uint32_t horse_id = choice->act == HorseAct::Release ? actor.horse : choice->horse;
    const ov_ecs::Entity he = entity(horse_id);
    const RiddenHorse ridden{horse_id, sim.world.get_mut<components::Body>(he), sim.world.get_mut<riding::Horse>(he)};
    switch (choice->act) {
      case HorseAct::TakeReins: take_reins(events, person(id), ridden); break;
      case HorseAct::RideAlong: ride_along(tuning.seat_offset, events, person(id), ridden); break;
      case HorseAct::Release: {
        std::optional<RidingPerson> behind;
        if (ridden.horse->passenger != 0 && ridden.horse->passenger != id) behind = person(ridden.horse->passenger);
        release_horse(tuning.seat_offset, tuning.thrown_stagger_time, events, person(id), ridden, behind);
        break;
      }
      case HorseAct::NoHorseAct: break;
    }
    return choice->act;
  }

  // The interact press of player `id` at a boat: boarding when on foot, getting out when aboard.
  void press_for_boat(std::uint32_t id) {
    boating::Boats& boats = sim.world.resource_mut<boating::Boats>();
    events::Events& events = sim.world.resource_mut<events::Events>();
    components::Body& b = body(id);
    boating::Aboard& aboard = part<boating::Aboard>(id);
    if (aboard.aboard != 0) {
      disembark(events, *sim.world.resource<ground::Ground>(), boats, id, b, &aboard, solids);
      return;
    }
    if (const auto seat = find_seat(b.x, b.y, b.z, boats)) {
      embark(events, boats, id, b, &aboard, part<fighting::Combat>(id), seat->boat, seat->seat);
    }
  }

  // The kinds of the events sent between ticks, taken out of the log.
  std::vector<std::uint8_t> acts_sent() {
    std::vector<std::uint8_t> kinds;
    for (const events::Event& e : sim.world.resource<events::Events>().log) kinds.push_back(e.kind());
    return kinds;
  }

  std::size_t stall_horses() { return sim.world.resource<Stalls>().slots.size(); }
};

template <class E>
const E* find_event(std::span<const events::Event> events) {
  for (const events::Event& e : events) {
    if (const E* found = e.get<E>()) return found;
  }
  return nullptr;
}

TEST(RidingScript, AKnightRidesIsThrownSharesHisHorseAndRowsAcrossTheLake) {
  Script s;
  s.tick();
  const std::size_t stalled = s.stall_horses();
  ASSERT_GT(stalled, 0u) << "the stable fills its stalls for the players nearby";

  // The call: the stable's horses answer from anywhere; the nearest comes to the knight.
  std::span<const events::Event> out = s.tick({{.player = s.knight, .call_horse = true}, {.player = s.friend_id}});
  const HorseCalled* called = find_event<HorseCalled>(out);
  ASSERT_NE(called, nullptr);
  const std::uint32_t horse = called->horse;
  for (int i = 0; i < 300 && s.part<riding::Horse>(horse).mode == riding::kModeCome; ++i) s.tick();
  ASSERT_NE(s.part<riding::Horse>(horse).mode, riding::kModeCome) << "the horse arrived";

  // Mounting: the horse turned west, the knight turns to it and presses.
  s.body(horse).heading = ov_base::kPi / 2;
  auto yaw_to = [&](std::uint32_t from, std::uint32_t to) {
    const components::Body& a = s.body(from);
    const components::Body& b = s.body(to);
    return ov_base::atan2(-(b.x - a.x), -(b.z - a.z));
  };
  ASSERT_EQ(s.press_for_horse(s.knight, yaw_to(s.knight, horse)), HorseAct::TakeReins);
  EXPECT_EQ(s.acts_sent().back(), ReinsTaken::kKind);
  EXPECT_EQ(s.part<riding::Rider>(s.knight).horse, horse);
  EXPECT_EQ(s.part<riding::Horse>(horse).owner, s.knight);

  // Every gait: backing, then walk, trot, canter and gallop forward, a jump at the gallop, then a halt.
  std::set<int> gaits;
  bool jumped = false;
  const double heading = s.body(horse).heading;
  struct Leg {
    int ticks;
    double move_y;
    bool sprint, gallop;
  };
  const Leg legs[] = {{40, -1.0, false, false}, {30, 0.0, false, false}, {45, 0.4, false, false},
                      {60, 1.0, false, false},  {60, 1.0, true, false},  {90, 1.0, true, true},
                      {150, 0.0, false, false}};
  for (const Leg& leg : legs) {
    for (int i = 0; i < leg.ticks; ++i) {
      const bool jump = leg.gallop && i == 70;
      out = s.tick({{.player = s.knight, .move_y = leg.move_y, .yaw = heading, .sprint = leg.sprint,
                     .gallop = leg.gallop, .jump = jump},
                    {.player = s.friend_id}});
      gaits.insert(s.part<riding::Horse>(horse).shown_gait);
      jumped = jumped || find_event<Jumped>(out) != nullptr;
    }
  }
  EXPECT_EQ(gaits, (std::set<int>{-1, 0, 1, 2, 3, 4}));
  EXPECT_TRUE(jumped);
  ASSERT_EQ(s.part<riding::Rider>(s.knight).horse, horse) << "still in the saddle after the jump";
  EXPECT_LT(std::fabs(s.part<riding::Horse>(horse).speed), 3.0) << "slow enough to be thrown";

  // The companion's blows land on the slow rider (as the fighting code reports them) until one throws him;
  // the horse bolts away from the companion.
  const Dismounted* thrown = nullptr;
  s.body(s.friend_id).x = s.body(s.knight).x + 1.2;
  s.body(s.friend_id).z = s.body(s.knight).z;
  for (int i = 0; i < 60 && thrown == nullptr; ++i) {
    events::send(s.sim.world.resource_mut<events::Events>(),
                 combat::PlayerHurt{.damage = 1.0, .source = s.friend_id, .player = s.knight});
    out = s.tick();
    thrown = find_event<Dismounted>(out);
  }
  ASSERT_NE(thrown, nullptr) << "a blow threw the knight";
  EXPECT_TRUE(thrown->thrown);
  EXPECT_EQ(s.part<riding::Rider>(s.knight).horse, 0u);
  EXPECT_EQ(s.part<riding::Horse>(horse).rider, 0u);
  EXPECT_EQ(s.part<riding::Horse>(horse).mode, riding::kModeBolt);
  for (int i = 0; i < 150; ++i) s.tick();
  ASSERT_LE(s.part<fighting::Combat>(s.knight).state, 9) << "the knight is back on his feet";

  // Back in the saddle, with the companion behind.
  const components::Body& hb = s.body(horse);
  s.body(s.knight).x = hb.x - 2.0;
  s.body(s.knight).z = hb.z;
  s.body(s.friend_id).x = hb.x + 2.0;
  s.body(s.friend_id).z = hb.z;
  s.tick();
  ASSERT_EQ(s.press_for_horse(s.knight, yaw_to(s.knight, horse)), HorseAct::TakeReins);
  ASSERT_EQ(s.press_for_horse(s.friend_id, yaw_to(s.friend_id, horse)), HorseAct::RideAlong);
  EXPECT_EQ(s.part<riding::Horse>(horse).passenger, s.friend_id);
  for (int i = 0; i < 60; ++i) {
    s.tick({{.player = s.knight, .move_y = 0.4, .yaw = s.body(horse).heading}, {.player = s.friend_id}});
  }
  const components::Body& carried = s.body(s.friend_id);
  EXPECT_LT(std::hypot(carried.x - s.body(horse).x, carried.z - s.body(horse).z), 1.0) << "carried along";

  // The knight gets off and leaves the reins to his companion, who gets off in turn.
  for (int i = 0; i < 60; ++i) s.tick();
  const std::size_t sent = s.acts_sent().size();
  EXPECT_EQ(s.press_for_horse(s.knight, 0.0), HorseAct::Release);
  const std::vector<std::uint8_t> handed = s.acts_sent();
  EXPECT_EQ(std::vector<std::uint8_t>(handed.begin() + sent, handed.end()),
            (std::vector<std::uint8_t>{::ov_sim::systems::horse::Dismounted::kKind,
                                       ::ov_sim::systems::horse::Mounted::kKind}));
  EXPECT_EQ(s.part<riding::Horse>(horse).rider, s.friend_id);
  s.tick();
  EXPECT_EQ(s.press_for_horse(s.friend_id, 0.0), HorseAct::Release);
  EXPECT_EQ(s.part<riding::Horse>(horse).rider, 0u);
  EXPECT_EQ(s.part<riding::Rider>(s.knight), riding::Rider{});
  EXPECT_EQ(s.part<riding::Rider>(s.friend_id), riding::Rider{});

  // Both players ride off far away: the untaken stall horses go, and come back when the players return.
  for (const std::uint32_t id : {s.knight, s.friend_id}) s.body(id).x += 2000.0;
  for (int i = 0; i < 61; ++i) s.tick();
  for (const auto& [key, id] : s.sim.world.resource<Stalls>().slots) {
    EXPECT_TRUE(s.part<riding::Horse>(id).stall->taken) << "only taken horses stay: slot " << key;
  }
  EXPECT_LT(s.stall_horses(), stalled);
  for (const std::uint32_t id : {s.knight, s.friend_id}) s.body(id).x -= 2000.0;
  for (int i = 0; i < 61; ++i) s.tick();
  EXPECT_EQ(s.stall_horses(), stalled) << "every stall filled again";

  // The row: a boat beside the near shore facing across (+x), the knight boards, rows and lands.
  s.sim.world.resource_mut<boating::Boats>().list = {
      boating::Boat{.x = kNearShore + 1.5, .z = 40.0, .heading = -ov_base::kPi / 2, .number = 0}};
  s.body(s.knight).x = kNearShore - 1.5;
  s.body(s.knight).z = 40.0;
  s.tick();
  s.press_for_boat(s.knight);
  ASSERT_EQ(s.part<boating::Aboard>(s.knight).aboard, 1u);
  EXPECT_EQ(s.acts_sent().back(), Embarked::kKind);
  double last_x = 0.0;
  for (int i = 0; i < 1200; ++i) {
    s.tick({{.player = s.knight, .move_y = 1.0, .yaw = -ov_base::kPi / 2}, {.player = s.friend_id}});
    const double x = s.sim.world.resource<boating::Boats>().list[0].x;
    if (i % 90 == 89) {
      if (x - last_x < 0.05) break;  // run aground
      last_x = x;
    }
  }
  EXPECT_GT(s.sim.world.resource<boating::Boats>().list[0].x, kFarShore - 6.0) << "the boat crossed";
  s.press_for_boat(s.knight);
  EXPECT_EQ(s.acts_sent().back(), Disembarked::kKind);
  EXPECT_EQ(s.part<boating::Aboard>(s.knight).aboard, 0u);
  EXPECT_GE(s.body(s.knight).x, kFarShore - 1.0) << "landed on the far shore";
  EXPECT_EQ(s.sim.world.resource<boating::Boats>().list[0].seats[0], 0u);
  s.tick();
}

// A house of the typical chunks: walls of posts with two doorways in its front, each narrower between its
// posts (1.1 m) than a horse (1.4 m). A horse called by its owner from the room behind an open doorway comes
// to the doorway and stays out of the room; the owner comes out and takes its reins, turns it about on the
// spot and rides it away from the wall.
TEST(RidingScript, ACalledHorseStaysOutOfARoomAndItsRiderRidesItAwayFromTheWall) {
  Simulation sim = new_simulation(OptionsRecord{.seed = 5, .options = {}});
  ground::insert_ground(sim.world, PlainWorld{});
  for (std::int32_t i = -1; i <= 1; ++i) {
    for (std::int32_t j = -1; j <= 1; ++j) {
      const ov_world::sample::ChunkFile file = ov_world::sample::typical_chunk({i, j});
      auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), file.coord);
      ASSERT_FALSE(read.problem);
      add_chunk(sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  // The west doorway of the house whose front wall runs along z = 8 from x = 8 to 16, its room at z 8 to 14.
  const ov_world::sample::HouseDoorway door = ov_world::sample::typical_house_doorways({0, 0})[0];
  ASSERT_EQ(door.z, 8.0);
  sim.world.resource_mut<ground::OpenDoors>().ids.insert(door.link);
  const ground::WorldAccess& world = *sim.world.resource<ground::Ground>();
  const std::uint32_t knight = spawn_player(sim.world, door.x, world.floor_height(door.x, 11.0, 25.0), 11.0, 0.0);
  // The horse stands in the lane between the front wall and the yard's kit pieces, 1.5 m east of the doorway.
  const std::uint32_t horse = spawn_horse(sim.world, door.x + 1.5, door.z - 1.2, 0.0);
  const auto entity = [&](std::uint32_t id) { return sim.world.resource<ids::Ids>().map.at(id); };
  const auto tick = [&](resources::PlayerInput in) {
    in.player = knight;
    sim.world.resource_mut<resources::Inputs>().list = {in};
    sim.tick_schedule.run(sim.world);
    events::drain_events(sim.world.resource_mut<events::Events>(), sim.last_events);
  };
  riding::Horse& called = *sim.world.get_mut<riding::Horse>(entity(horse));
  called.owner = knight;
  called.mode = riding::kModeCome;
  const components::Body& hb = *sim.world.get<components::Body>(entity(horse));
  double deepest = -100.0;
  for (int i = 0; i < 20 * 30; ++i) {
    tick({});
    deepest = std::max(deepest, hb.z);
  }
  EXPECT_LT(deepest, door.z - 0.3) << "the horse's centre kept out of the doorway";

  // Out of the door, at the horse's flank, and up.
  components::Body& kb = *sim.world.get_mut<components::Body>(entity(knight));
  kb.x = hb.x - 1.5 * ov_base::cos(hb.heading);
  kb.z = hb.z + 1.5 * ov_base::sin(hb.heading);
  kb.y = world.floor_height(kb.x, kb.z, std::nullopt);
  const double yaw = ov_base::atan2(-(hb.x - kb.x), -(hb.z - kb.z));
  tick({.yaw = yaw});
  tick({.yaw = yaw, .interact_pressed = true});
  ASSERT_EQ(sim.world.get<riding::Rider>(entity(knight))->horse, horse);
  // The stick to the right turns him about on the spot, his back to the wall; then forward, out of the lane
  // between the kit pieces.
  const double facing = hb.heading;
  const auto turned = [&] {
    return std::fabs(ov_base::atan2(ov_base::sin(hb.heading - facing), ov_base::cos(hb.heading - facing)));
  };
  for (int i = 0; i < 90 && turned() < 3.0; ++i) tick({.move_x = 1.0, .yaw = hb.heading});
  EXPECT_GE(turned(), 3.0) << "turned about";
  const double from_x = hb.x, from_z = hb.z;
  for (int i = 0; i < 60; ++i) tick({.move_y = 0.5, .yaw = hb.heading});
  EXPECT_GE(std::hypot(hb.x - from_x, hb.z - from_z), 1.0) << "rode off, from " << from_x << ", " << from_z;
}

// The sample world's pond, 14 m of water along x, with a rowboat moored at its west shore, bow to the water, as
// the simulation builds the boat of a landing. Rowed 5.5 m out, its rower finds no shore in the pond's middle
// and a press leaves him seated; rowed back to its landing, one press sets him ashore beside it.
TEST(RidingScript, ARowerRowedBackToHisLandingGoesAshoreWithOnePress) {
  Simulation sim = new_simulation(OptionsRecord{.seed = 5, .options = {}});
  ground::insert_ground(sim.world, PlainWorld{});
  for (std::int32_t i = -1; i <= 1; ++i) {
    for (std::int32_t j = -2; j <= 0; ++j) {
      const ov_world::sample::ChunkFile file =
          i == 0 && j == -1 ? ov_world::sample::pond_chunk() : ov_world::sample::typical_chunk({i, j});
      auto read = ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(file), file.coord);
      ASSERT_FALSE(read.problem);
      add_chunk(sim.world, std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  const ov_world::sample::PondShape& pond = ov_world::sample::kSamplePond;
  const double pond_x = 64.0 * ov_world::sample::kSamplePondChunk.i + pond.x;
  const double pond_z = 64.0 * ov_world::sample::kSamplePondChunk.j + pond.z;
  const double mooring_x = pond_x - pond.half_x + 0.6;  // on the west shore's water line
  constexpr double kBow = 1.9684;                        // the centre lies this far ahead of the spot
  sim.world.resource_mut<boating::Boats>().list = {boating::Boat{.x = mooring_x + kBow,
                                                                 .y = pond.level,
                                                                 .z = pond_z,
                                                                 .heading = -ov_base::kPi / 2,
                                                                 .phase = 2.4,
                                                                 .mooring_x = mooring_x,
                                                                 .mooring_z = pond_z,
                                                                 .number = 0}};
  const ground::WorldAccess& world = *sim.world.resource<ground::Ground>();
  const double shore_x = mooring_x - 2.0;
  const std::uint32_t knight =
      spawn_player(sim.world, shore_x, world.floor_height(shore_x, pond_z, std::nullopt), pond_z, -ov_base::kPi / 2);
  const auto tick = [&](resources::PlayerInput in) {
    in.player = knight;
    in.yaw = -ov_base::kPi / 2;
    sim.world.resource_mut<resources::Inputs>().list = {in};
    sim.tick_schedule.run(sim.world);
    events::drain_events(sim.world.resource_mut<events::Events>(), sim.last_events);
  };
  const boating::Boat& boat = sim.world.resource<boating::Boats>().list[0];
  const auto aboard = [&] {
    return sim.world.get<boating::Aboard>(sim.world.resource<ids::Ids>().map.at(knight))->aboard;
  };
  for (int i = 0; i < 30; ++i) tick({});
  tick({.interact_pressed = true});
  ASSERT_EQ(aboard(), 1u) << "seated at the oars";

  for (int i = 0; i < 600 && boat.x < mooring_x + kBow + 5.5; ++i) tick({.move_y = 1.0});
  for (int i = 0; i < 600 && !(boat.x < pond_x + 1.0 && boat.vx < 0.0); ++i) tick({.move_y = -1.0});
  ASSERT_LT(std::fabs(boat.x - pond_x), 1.5) << "in the pond's middle, rowing back";
  tick({.move_y = -1.0, .interact_pressed = true});
  EXPECT_EQ(aboard(), 1u) << "no shore within reach of the pond's middle";
  EXPECT_TRUE(std::any_of(sim.last_events.begin(), sim.last_events.end(),
                          [](const events::Event& e) { return e.kind() == NoLanding::kKind; }));

  for (int i = 0; i < 600 && boat.x > mooring_x + kBow + 1.0; ++i) tick({.move_y = -1.0});
  for (int i = 0; i < 90; ++i) tick({});
  EXPECT_LT(std::fabs(boat.x - (mooring_x + kBow)), 1.0) << "back at the landing";
  tick({.interact_pressed = true});
  EXPECT_EQ(aboard(), 0u) << "set ashore by one press";
  const components::Body& body = *sim.world.get<components::Body>(sim.world.resource<ids::Ids>().map.at(knight));
  EXPECT_LT(body.x, mooring_x + 0.5) << "on the west shore";
  EXPECT_EQ(boat.seats[0], 0u);
}

}  // namespace
}  // namespace ov_sim::systems::horse::riding_script_cases
