/*
 * Runs `track_indoors` alone in a small world and checks the events it logs and the `Indoors` it
 * leaves. `TwoRooms` supplies hand-made geometry, `DoorsWorld` holds the world and a schedule with
 * that one system, and each test places bodies, runs, moves them and runs again. The first run
 * settles a body's stored state at its starting position; the run after it shows the change under
 * test.
 */
#include "ov_sim/systems/doors.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/plain_world.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::systems::doors {
namespace {

constexpr std::uint32_t kInn = 3u << 11 | 5;     // place 3, room 5
constexpr std::uint32_t kChapel = 3u << 11 | 6;  // place 3, room 6

// Flat ground with two rooms side by side along x: the inn over 0 <= x < 10 with floor 0 up to y = 3 and
// floor 1 above; the chapel over 10 <= x < 20, one floor. Outdoors elsewhere.
class TwoRooms : public EmptyWorld {
 public:
  // Ranges are half open: x = 10 is already the chapel, and y = 3 is already the upper floor. The
  // third coordinate plays no part, so tests move bodies in x and y alone.
  std::optional<ground::RoomHit> room_at(double x, double y, double) const override {
    if (x >= 0 && x < 10) {
      const bool upper = y >= 3;
      return ground::RoomHit{.floor_number = upper ? std::optional<std::uint32_t>(1) : std::nullopt,
                             .room = kInn,
                             .floor = upper ? 1u : 0u,
                             .floor_flag = upper ? std::uint8_t{4} : std::uint8_t{0}};
    }
    if (x >= 10 && x < 20) return ground::RoomHit{.floor_number = 0, .room = kChapel, .floor = 0, .floor_flag = 2};
    return std::nullopt;
  }
};

// The ground and the event log must both be resources of the world, since the system takes them as
// parameters. The schedule is initialized once here and reused by every `run`.
struct DoorsWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"doors"};

  template <class W>
  explicit DoorsWorld(W access) {
    ground::insert_ground(world, std::move(access));
    world.insert_resource(events::Events{});
    schedule.add_systems(ov_ecs::system<track_indoors>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }
  ov_ecs::Entity add(std::uint32_t id, double x, double y, Indoors indoors = {}) {
    return world.spawn(components::Id{id}, components::Body{.x = x, .y = y}, indoors);
  }
  void move(ov_ecs::Entity e, double x, double y) {
    components::Body* body = world.get_mut<components::Body>(e);
    body->x = x;
    body->y = y;
  }
  // Runs the system once and returns the kinds and bodies of the events it logged.
  std::vector<std::pair<std::uint8_t, std::uint32_t>> run() {
    // Cleared before the system runs, so the log holds the events of the latest run only, even for
    // a test that reads it directly.
    world.resource_mut<events::Events>().log.clear();
    schedule.run(world);
    std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
    for (const events::Event& e : world.resource<events::Events>().log) {
      // Stays 0 for an event of another kind, which would then differ from the expected pairs, as
      // no body here has id 0.
      std::uint32_t body = 0;
      if (const auto* v = e.get<EnteredRoom>()) body = v->at.body;
      if (const auto* v = e.get<ChangedFloor>()) body = v->at.body;
      if (const auto* v = e.get<LeftRoom>()) body = v->at.body;
      out.emplace_back(e.kind(), body);
    }
    return out;
  }
  const Indoors& indoors(ov_ecs::Entity e) const { return *world.get<Indoors>(e); }
};

using Log = std::vector<std::pair<std::uint8_t, std::uint32_t>>;

TEST(TrackIndoors, EachMoveBetweenRoomsFloorsAndOutdoorsSendsItsEvents) {
  struct Case {
    std::string_view name;
    double x0, y0, x1, y1;
    Log events;  // on the move from (x0, y0) to (x1, y1)
    Indoors after;
  };
  // In the expected events 0x60 is entering, 0x61 a change of floor and 0x62 leaving. The body
  // that walks out keeps `kInn` in its state because leaving clears only `inside`; the one never
  // indoors keeps all zeros.
  const Case cases[] = {
      {"outdoors into a room", -5, 0, 5, 0, {{0x60, 7}}, {1, kInn, 0}},
      {"out of a room", 5, 0, -5, 0, {{0x62, 7}}, {0, kInn, 0}},
      {"up a floor of the same room", 5, 0, 5, 4, {{0x61, 7}}, {1, kInn, 1}},
      {"straight into the next room", 5, 0, 15, 0, {{0x62, 7}, {0x60, 7}}, {1, kChapel, 0}},
      {"within one floor", 5, 0, 6, 1, {}, {1, kInn, 0}},
      {"outdoors all along", -5, 0, -9, 0, {}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    DoorsWorld w(TwoRooms{});
    const ov_ecs::Entity e = w.add(7, c.x0, c.y0);
    // This run's events are dropped by the next `run`; it is needed so that `Indoors` matches the
    // starting point before the move.
    w.run();
    w.move(e, c.x1, c.y1);
    EXPECT_EQ(w.run(), c.events) << c.name;
    EXPECT_EQ(w.indoors(e), c.after) << c.name;
  }
}

TEST(TrackIndoors, EventsCarryTheRoomSplitIntoPlaceAndRoomAndLeavingHasNoFloorNumber) {
  DoorsWorld w(TwoRooms{});
  const ov_ecs::Entity e = w.add(9, 5, 4);
  w.run();
  // A reference to the world's own log, so after the second run it shows that run's two events
  // without being fetched again.
  const auto& log = w.world.resource<events::Events>().log;
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(*log[0].get<EnteredRoom>(),
            (EnteredRoom{.at = {.floor_number = 1, .room = kInn, .place = 3, .room_index = 5, .body = 9},
                         .floor = 1,
                         .floor_flag = 4}));
  w.move(e, 15, 0);
  w.run();
  ASSERT_EQ(log.size(), 2u);
  // The body left from the upper floor, whose number is 1, yet the event has none: `Indoors` does
  // not store the floor number, and leaving passes `nullopt`.
  EXPECT_EQ(*log[0].get<LeftRoom>(),
            (LeftRoom{.at = {.floor_number = std::nullopt, .room = kInn, .place = 3, .room_index = 5, .body = 9}}));
  // Floor number 0 is a real value, distinct from the missing number the inn gives for its lower
  // floor.
  EXPECT_EQ(log[1].get<EnteredRoom>()->at.floor_number, std::optional<std::uint32_t>(0));
}

TEST(TrackIndoors, EventsOfOneTickComeInIdOrderWhateverTheSpawnOrder) {
  DoorsWorld w(TwoRooms{});
  w.add(30, 5, 0);
  w.add(4, 15, 0);
  w.add(12, 5, 4);
  // Ids 4, 12 and 30 were spawned as 30, 4, 12 and stand in different rooms, so only the sort by
  // id gives this order.
  EXPECT_EQ(w.run(), (Log{{0x60, 4}, {0x60, 12}, {0x60, 30}}));
}

TEST(TrackIndoors, ABodyStandingStillIndoorsIsNeitherToldNorMarkedChanged) {
  DoorsWorld w(TwoRooms{});
  const ov_ecs::Entity e = w.add(7, 5, 0);
  w.run();
  // Copied by value, so the later runs can't alter the tick they are compared with.
  const ov_ecs::ComponentTicks entered = *w.world.component_ticks<Indoors>(e);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(w.run(), Log{});
  EXPECT_EQ(w.world.component_ticks<Indoors>(e)->changed, entered.changed);
}

TEST(TrackIndoors, ThePlainWorldHasNoRoomsSoABodySpawnedInsideLeavesAtOnce) {
  DoorsWorld w(PlainWorld{});
  // The stored state claims the chapel while this world finds no room, so the first run sends one
  // leaving event. The second run is silent because `inside` is then 0.
  const ov_ecs::Entity inside = w.add(2, 5, 0, Indoors{.inside = 1, .room = kChapel, .floor = 0});
  const ov_ecs::Entity outside = w.add(3, 5, 0);
  EXPECT_EQ(w.run(), (Log{{0x62, 2}}));
  EXPECT_EQ(w.indoors(inside).inside, 0u);
  EXPECT_EQ(w.indoors(outside).inside, 0u);
  EXPECT_EQ(w.run(), Log{});
}

}  // namespace
}  // namespace ov_sim::systems::doors
