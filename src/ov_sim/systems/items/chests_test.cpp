/*
 * Tests the upkeep system on a flat plain and `place_chest` by itself. `ChestsWorld` holds the
 * resources the system takes and runs it alone at a chosen clock tick. Chest spots go the long way
 * round: they are written as chunk file bytes and read back by the real chunk reader, so the
 * placement tests also cover how the reader hands over kind, flag and facing. The last test skips
 * world and schedule and calls `place_chest` on local objects, with one solid in the way.
 */
#include "ov_sim/systems/items/chests.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ov_sim::systems::items::chests_cases {
namespace {

namespace rules = ov_rules::items;
using ov_world::ChunkCoord;

// These numbers go into the file bytes and must agree with what the chunk reader expects.
constexpr std::uint8_t kPropsSection = 9;
constexpr std::uint8_t kChestProp = 4;
constexpr std::uint8_t kForageProp = 10;

// A chest spot as a chunk file stores it: a chest prop of source 1 whose `a` is the spot's kind and whose flag
// is its mark, at (x, z) metres within the chunk, facing (fx, fz).
struct SpotInFile {
  std::uint32_t kind = 0;
  bool marked = false;
  // The middle of a chunk, which is 64 m wide; the default facing is +z.
  double x = 32.0;
  double z = 32.0;
  double fx = 0.0;
  double fz = 1.0;
  std::uint8_t source = 1;
};

ov_world::sample::FileProp chest_prop(const SpotInFile& s, std::uint32_t id) {
  ov_world::sample::ChunkBytes payload;
  if (s.source == 1) {
    // A chest spot carries its kind and, as the last byte, its mark.
    payload.u8(1).u8(0).varint(s.kind).varint(0).u8(s.marked ? 1 : 0);
  } else {
    // A household container has a payload of a different shape, without kind or mark; those fields
    // of `SpotInFile` are ignored for it.
    payload.u8(0).u8(0).varint(0).varint(0).zigzag(0).varint(0);
  }
  // Positions are stored in 1/256 m and facings as fractions of 32767, so 32 m becomes 8192 and a
  // facing of 1 becomes 32767.
  return {.kind = kChestProp,
          .id = id,
          .x = static_cast<std::int32_t>(s.x * 256),
          .y = 0,
          .z = static_cast<std::int32_t>(s.z * 256),
          .a = static_cast<std::int16_t>(std::lround(s.fx * 32767)),
          .b = static_cast<std::int16_t>(std::lround(s.fz * 32767)),
          .payload = payload.take()};
}

// The props record the chunk reader makes of a chunk file holding these chest spots.
world_data::PropsRecord chunk_props(ChunkCoord c, const std::vector<SpotInFile>& spots) {
  std::vector<ov_world::sample::FileProp> props;
  for (std::size_t k = 0; k < spots.size(); ++k)
    props.push_back(chest_prop(spots[k], static_cast<std::uint32_t>(k + 1)));
  ov_world::sample::ChunkFile f;
  f.coord = c;
  // A chunk without spots gets no props section at all.
  if (!props.empty()) f.sections.push_back({kPropsSection, ov_world::sample::props_section(props)});
  ov_world::chunk_data::ChunkRead read =
      ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(f), c);
  // In a helper that returns a value a failed check can only be reported, not end the test, so the
  // code goes on.
  EXPECT_EQ(read.problem, std::nullopt);
  // An empty record stands in for none, because the system looks through the pointer of every
  // chunk it places.
  if (read.data.solids == nullptr) return std::make_shared<const ov_world::chunk_data::ChunkSolids>();
  return read.data.solids;
}

// The chests system alone on a flat plain.
struct ChestsWorld {
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"chests"};

  // Every resource `chests_system` names must be in the world before the schedule is initialized,
  // which is why that comes last.
  ChestsWorld() {
    world.insert_resource(Tuning::defaults());
    world.insert_resource(SimClock{});
    // Holds no realm, so chests come out at level 1, which is stored as no level.
    world.insert_resource(world_data::Realm{});
    world.insert_resource(ground::Ground::empty());
    world.insert_resource(world_data::Props{});
    world.insert_resource(ids::Ids{});
    world.insert_resource(events::Events{});
    world.insert_resource(belongings::Loot{});
    world.insert_resource(belongings::Chests{});
    world.insert_resource(ChestChunks{});
    world.insert_resource(belongings::Picked{});
    schedule.add_systems(ov_ecs::system<chests_system>());
    EXPECT_TRUE(schedule.initialize(world).has_value());
  }

  // Runs one tick at clock tick `tick`.
  void run(std::uint64_t tick) {
    // Sets the clock directly, so a test can jump to any tick. The log is emptied first, leaving
    // only this run's events to check.
    world.resource_mut<SimClock>().ticks = tick;
    world.resource_mut<events::Events>().log.clear();
    schedule.run(world);
  }
  void arrive(ChunkCoord c, const std::vector<SpotInFile>& spots = {}) {
    world_data::Props& props = world.resource_mut<world_data::Props>();
    // A chunk must be both present and listed as arrived: presence is what its neighbours look
    // for, and the arrival is what starts the search. Assigning over an old entry lets a chunk
    // come back.
    props.props.insert_or_assign(c, chunk_props(c, spots));
    props.arrived.insert(c);
  }
  // Every chunk of the square from (i0, j0) to (i1, j1), the centre one holding `spots`.
  void arrive_square(int i0, int j0, int i1, int j1) {
    for (int i = i0; i <= i1; ++i) {
      for (int j = j0; j <= j1; ++j) arrive({i, j}, {SpotInFile{.kind = 1}});
    }
  }
  const std::vector<belongings::Chest>& chests() const { return world.resource<belongings::Chests>().list; }
  ov_ecs::Entity player(double health, double maximum, std::vector<rules::ItemKind> worn, std::int64_t last_hurt,
                        std::uint8_t state = 0, std::vector<double> wounds = {}) {
    fighting::Gear gear;
    // Worn items fill the places from 0 up, whatever their kind; the tests rely only on the
    // bonuses they add up to.
    for (std::size_t k = 0; k < worn.size(); ++k) gear.worn[k] = worn[k];
    belongings::Wounds w;
    for (const double a : wounds) w.list.push_back({a, 1});
    return world.spawn(components::Player{}, components::Health{health, maximum},
                       fighting::Vitals{.last_hurt = last_hurt}, fighting::Combat{.state = state}, std::move(gear),
                       std::move(w));
  }
};

// One tick in seconds, and also the health one mending amulet gives back per tick.
constexpr double kTick = 1.0 / 30.0;

TEST(ChestsRegen, MendingGearHealsOnlyAnUnhurtStandingPlayerBelowFullHealth) {
  struct Case {
    std::string name;
    std::vector<rules::ItemKind> worn;
    double health;
    std::int64_t last_hurt;  // the run is at tick 1000
    std::uint8_t state;
    double expected;
  };
  // With the run at tick 1000, a hurt at 849 is 151 ticks old and heals, while one at 850 is 150
  // old and does not. In the last row half a tick's healing is missing, so the full step must stop
  // at 100.
  const std::vector<Case> cases = {
      {"151 ticks after the hurt", {rules::kAmuletMending}, 50, 849, 0, 50 + kTick},
      {"150 ticks after the hurt", {rules::kAmuletMending}, 50, 850, 0, 50},
      {"hurt in a later tick (wrapped difference)", {rules::kAmuletMending}, 50, 1200, 0, 50},
      {"two equal amulets count once", {rules::kAmuletMending, rules::kAmuletMending}, 50, 0, 0, 50 + kTick},
      {"no mending item", {rules::kRingVigour}, 50, 0, 0, 50},
      {"downed", {rules::kAmuletMending}, 50, 0, fighting::kCombatDown, 50},
      {"knocked down still heals", {rules::kAmuletMending}, 50, 0, fighting::kCombatKnockedDown, 50 + kTick},
      {"capped at the maximum", {rules::kAmuletMending}, 100 - kTick / 2, 0, 0, 100},
  };
  for (const Case& c : cases) {
    ChestsWorld w;
    const ov_ecs::Entity e = w.player(c.health, 100, c.worn, c.last_hurt, c.state);
    w.run(1000);
    EXPECT_DOUBLE_EQ(w.world.get<components::Health>(e)->current, c.expected) << c.name;
  }
}

// The wounds add up to 5, so they are touched only once less than 5 health is missing.
TEST(ChestsRegen, WoundsShrinkOldestFirstAsHealthComesBack) {
  struct Case {
    std::string name;
    double health;  // before the tick; the tick adds 1/30
    std::vector<double> expected;
  };
  // At 96 after the tick 4 is missing, 1 less than the wounds, so the first goes from 3 to 2. At
  // 95 exactly 5 is missing and both stay.
  const std::vector<Case> cases = {
      {"one point of excess comes off the first wound", 96 - kTick, {2, 2}},
      {"full health clears both", 100 - kTick, {}},
      {"no excess leaves them", 95 - kTick, {3, 2}},
  };
  for (const Case& c : cases) {
    ChestsWorld w;
    const ov_ecs::Entity e = w.player(c.health, 100, {rules::kAmuletMending}, 0, 0, {3, 2});
    w.run(1000);
    const auto& wounds = w.world.get<belongings::Wounds>(e)->list;
    ASSERT_EQ(wounds.size(), c.expected.size()) << c.name;
    for (std::size_t k = 0; k < wounds.size(); ++k) EXPECT_NEAR(wounds[k].amount, c.expected[k], 1e-9) << c.name;
  }
}

// 3600 ticks of 1/30 s make 120 s, and loot at the limit stays; the next tick takes it over.
TEST(ChestsUpkeep, LootGoesOnItsThirtySixHundredAndFirstTickButSacksStay) {
  ChestsWorld w;
  auto& loot = w.world.resource_mut<belongings::Loot>().list;
  loot.push_back({.id = 1, .count = 1, .kind = rules::kHealthPotion});
  loot.push_back({.id = 2, .count = 1, .kind = rules::kSack});
  // Comparing this timer with the limit is false either way, so the entry must go in the first
  // tick and not lie there for ever.
  loot.push_back({.timer = std::nan(""), .id = 3, .count = 1, .kind = rules::kGold});
  for (std::uint64_t t = 1; t <= 3600; ++t) w.run(t);
  ASSERT_EQ(w.world.resource<belongings::Loot>().list.size(), 2u) << "the timer that is not a number goes at once";
  EXPECT_EQ(w.world.resource<belongings::Loot>().list[0].id, 1u);
  w.run(3601);
  ASSERT_EQ(w.world.resource<belongings::Loot>().list.size(), 1u);
  EXPECT_EQ(w.world.resource<belongings::Loot>().list[0].id, 2u);
  // Exactly 0 after 3601 ticks: a sack's timer is not advanced at all, which is more than the sack
  // merely being spared.
  EXPECT_EQ(w.world.resource<belongings::Loot>().list[0].timer, 0.0);
}

// The two entries differ by one tick, so the run at 9000 must remove the first and leave the
// second.
TEST(ChestsUpkeep, PickedSpotsAreForgottenInTheTickTheirClockReaches) {
  ChestsWorld w;
  w.world.resource_mut<belongings::Picked>().until = {{4, 9000}, {5, 9001}};
  w.run(8999);
  EXPECT_EQ(w.world.resource<belongings::Picked>().until.size(), 2u);
  w.run(9000);
  EXPECT_EQ(w.world.resource<belongings::Picked>().until, (std::map<std::uint32_t, std::uint64_t>{{5, 9001}}));
}

// Builds the neighbourhood up in steps, checking after each one what has been placed.
TEST(ChestPlacement, AChunksChestsWaitForAllEightNeighbours) {
  ChestsWorld w;
  w.arrive({0, 0}, {SpotInFile{.kind = 1}});
  w.run(1);
  EXPECT_TRUE(w.chests().empty()) << "a chunk arriving alone places nothing";
  for (int i = -1; i <= 1; ++i) {
    for (int j = -1; j <= 1; ++j) {
      if ((i != 0 || j != 0) && !(i == 1 && j == 1)) w.arrive({i, j}, {SpotInFile{.kind = 1}});
    }
  }
  w.run(2);
  EXPECT_TRUE(w.chests().empty()) << "one neighbour is still missing";
  // The arrivals are used up although nothing was placed, so the waiting chunk has to be found
  // again through its last neighbour.
  EXPECT_TRUE(w.world.resource<world_data::Props>().arrived.empty());
  w.arrive({1, 1}, {SpotInFile{.kind = 1}});
  w.run(3);
  ASSERT_EQ(w.chests().size(), 1u);
  EXPECT_DOUBLE_EQ(w.chests()[0].x, 32.0);
  // The chunks around it hold spots too, but each still lacks neighbours of its own, so only the
  // centre counts as placed.
  EXPECT_EQ(w.world.resource<ChestChunks>().placed, (std::set<ChunkCoord>{{0, 0}}));

  // A fourth column completes the neighbourhoods of (1, 0); its chest comes next, then the chunk is placed
  // once and never again, even after it leaves and comes back.
  for (int j = -1; j <= 1; ++j) w.arrive({2, j}, {SpotInFile{.kind = 1}});
  w.run(4);
  ASSERT_EQ(w.chests().size(), 2u);
  // Chunk (1, 0) begins at x = 64 and its spot lies 32 m in.
  EXPECT_DOUBLE_EQ(w.chests()[1].x, 64.0 + 32.0);
  EXPECT_GT(w.chests()[1].id, w.chests()[0].id);
  // Takes the chunk out of the props but not out of `ChestChunks`, which is what must stop a
  // second chest when it returns.
  w.world.resource_mut<world_data::Props>().props.erase({0, 0});
  w.run(5);
  w.arrive({0, 0}, {SpotInFile{.kind = 1}});
  w.run(6);
  EXPECT_EQ(w.chests().size(), 2u);
}

// The z values show the offset: 32 + 4 = 36 for kind 0 and 32 + 1.8 = 33.8 for kind 4. Rows that
// place nothing leave the remaining columns unused.
TEST(ChestPlacement, TheSpotKindDecidesTierPageChanceAndOffset) {
  struct Case {
    std::string name;
    SpotInFile spot;
    bool placed;
    std::uint8_t tier;
    std::optional<double> page;
    double z;  // the spot is at z = 32 facing +z
  };
  const Tuning t = Tuning::defaults();
  const std::vector<Case> cases = {
      {"kind 0, clear: 4 m ahead", {.kind = 0}, true, 0, std::nullopt, 36.0},
      {"kind 0, marked", {.kind = 0, .marked = true}, false, 0, std::nullopt, 0},
      {"kind 1", {.kind = 1, .marked = true}, true, 1, std::nullopt, 32.0},
      {"kind 2: the page chance", {.kind = 2}, true, 1, t.chest_value_a, 32.0},
      {"kind 3 is never placed", {.kind = 3}, false, 0, std::nullopt, 0},
      {"kind 4, marked: 1.8 m ahead", {.kind = 4, .marked = true}, true, 0, t.chest_value_b, 33.8},
      {"kind 4, clear", {.kind = 4}, false, 0, std::nullopt, 0},
      {"kind 5", {.kind = 5}, false, 0, std::nullopt, 0},
      {"a household container", {.kind = 1, .source = 0}, false, 0, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    ChestsWorld w;
    // All nine chunks arrive in one tick, so the centre is ready in the first run; only it has a
    // spot, so any chest comes from there.
    for (int i = -1; i <= 1; ++i) {
      for (int j = -1; j <= 1; ++j)
        w.arrive({i, j}, i == 0 && j == 0 ? std::vector{c.spot} : std::vector<SpotInFile>{});
    }
    w.run(1);
    ASSERT_EQ(w.chests().size(), c.placed ? 1u : 0u) << c.name;
    if (!c.placed) continue;
    const belongings::Chest& chest = w.chests()[0];
    EXPECT_EQ(chest.tier, c.tier) << c.name;
    EXPECT_EQ(chest.page_chance, c.page) << c.name;
    EXPECT_NEAR(chest.z, c.z, 1e-3) << c.name;
    EXPECT_NEAR(chest.heading, 0.0, 1e-9) << c.name;
    EXPECT_EQ(chest.source, belongings::kChestFromChunk) << c.name;
    EXPECT_FALSE(chest.level.has_value()) << c.name << ": no realm, level 1";
    // Placing a chest is the only thing that sends an event in this run, so the log must hold just
    // that one.
    ASSERT_EQ(w.world.resource<events::Events>().log.size(), 1u) << c.name;
    const auto* placed = w.world.resource<events::Events>().log[0].get<ChestPlaced>();
    ASSERT_NE(placed, nullptr) << c.name;
    EXPECT_EQ(placed->chest, chest.id) << c.name;
  }
}

// A plain with one solid: a post of radius 0.5 at (10, 10).
class PostWorld : public EmptyWorld {
 public:
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override {
    // The list is reused between calls, so solids from an earlier query must go first.
    out.clear();
    ground::Solid post;
    post.x = 10.0;
    post.z = 10.0;
    post.radius = 0.5;
    // Reports the post when its circle overlaps the circle asked about, not only when its centre
    // lies inside.
    if (std::hypot(x - post.x, z - post.z) < r + post.radius) out.push_back(post);
  }
};

// Places five chests one after another into the same list, so the later checks go by index.
TEST(ChestPlacement, PlaceChestStepsAsideFromSolidsAndKnowsOpenedSpots) {
  ids::Ids ids;
  belongings::Chests chests;
  // The key a chest at (12.5, -3.5) rounds to, put in beforehand as if it had been opened.
  chests.opened.insert({13, -3});
  events::Events events;
  const PostWorld ground;
  const world_data::Realm realm;
  ChestPlacing placing{.ids = ids, .chests = chests, .events = events, .ground = ground, .realm = realm};
  std::vector<ground::Solid> solids;

  // The post blocks the spot; the first point of the first ring, 1.2 m along the heading (0: +z), is free.
  place_chest(placing, {.x = 10.0, .z = 10.0, .tier = 2, .source = belongings::kChestFromCamp}, solids);
  EXPECT_NEAR(chests.list[0].x, 10.0, 1e-9);
  // 10 + 1.2 = 11.2: a heading of 0 points along +z, and x does not change.
  EXPECT_NEAR(chests.list[0].z, 11.2, 1e-9);
  EXPECT_EQ(chests.list[0].tier, 2);

  // A chunk chest at (12.5, -3.5) rounds halves up to (13, -3), a spot opened before; a wave chest there does
  // not look.
  place_chest(placing, {.x = 12.5, .z = -3.5}, solids);
  // The same spot with another source, so only the source can explain why it is not marked taken.
  place_chest(placing, {.x = 12.5, .z = -3.5, .source = belongings::kChestFromWave}, solids);
  EXPECT_TRUE(chests.list[1].taken);
  EXPECT_FALSE(chests.list[2].taken);

  // A fixed level is kept from 2 up; a page chance only when above 0.
  place_chest(placing, {.x = 0, .z = 0, .level = 2, .page_chance = 0.0}, solids);
  place_chest(placing, {.x = 0, .z = 0, .level = 1, .page_chance = 0.12}, solids);
  EXPECT_EQ(chests.list[3].level, 2u);
  EXPECT_EQ(chests.list[3].page_chance, std::nullopt);
  // A requested level of 1 comes back as none, the same as a chest without a level.
  EXPECT_EQ(chests.list[4].level, std::nullopt);
  EXPECT_EQ(chests.list[4].page_chance, 0.12);
  // Five chests took five ids, the one marked taken included, and the next free id is 6.
  EXPECT_EQ(ids.next, 6u);
}

}  // namespace
}  // namespace ov_sim::systems::items::chests_cases
