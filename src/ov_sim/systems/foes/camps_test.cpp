/*
 * Runs the camps system against a small flat world and checks what it does to camps, foes, finds,
 * chests and events. Most cases lay down camps and players through `CampWorld`, call `tick`,
 * change something by hand (a position, a foe's state, the day) and tick again, because the system
 * reacts to changed state only when it next runs. The results are then read from the `Camps`
 * resource, the components, the chest and loot lists, and the events of the last tick.
 * `ClearedCamp` builds on this for the rewards of a cleared camp, and the last case calls
 * `skeleton_role` directly without a world.
 */
#include "ov_sim/systems/foes/camps.hpp"

#include "ov_sim/empty_world.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/systems/foes/camp_loot.hpp"
#include "ov_sim/systems/foes/spawn.hpp"
#include "ov_sim/testing/fight_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace ov_sim::systems::foes::camps_cases {
namespace {

using namespace camps;

// A plain whose ground counts as loaded only where a test says so.
class PatchyGround : public EmptyWorld {
 public:
  // True by default, so only a test about unloaded ground has to touch it.
  bool loaded = true;
  bool area_loaded(double, double, double, double) const override { return loaded; }
};

// A new simulation (no terrain) with the camps a test lays down and `camps_system` alone in its schedule, so
// that its scratch lives from tick to tick as in the game.
class CampWorld {
 public:
  explicit CampWorld(WorldOptions options = {}) : fights_(options) {
    auto ground = std::make_unique<PatchyGround>();
    // Taken before the move below hands ownership to the world. The pointer owns nothing and is
    // good only while that ground stays in the resource.
    patchy_ = ground.get();
    world().resource_mut<ground::Ground>().access = std::move(ground);
    schedule_.add_systems(ov_ecs::system<&camps_system>());
    if (!schedule_.initialize(world())) ov_base::fatal("the camp schedule doesn't build");
  }

  ov_ecs::World& world() { return fights_.world(); }
  testing::FightWorld& fights() { return fights_; }
  Camps& camps() { return world().resource_mut<Camps>(); }
  // The reference points into the camps vector, so a later `add_camp` can leave it dangling. The
  // tests ask again by index after each step instead of keeping it.
  Camp& camp(std::size_t i) { return camps().camps[i]; }
  PatchyGround& ground() { return *patchy_; }
  Tuning& tuning() { return world().resource_mut<Tuning>(); }

  // A camp at (x, z) of `size` foes, full.
  std::uint32_t add_camp(double x, double z, std::uint32_t size, std::uint8_t band = kBandSkeletons,
                         std::uint8_t tier = 0) {
    camps().camps.push_back(
        Camp{.x = x, .z = z, .level = 1, .size = size, .remaining = size, .tier = tier, .band = band});
    // This position in the vector is the camp's identity: a foe's `Home::camp` and a find's
    // `CampFind::camp` both refer to it.
    return static_cast<std::uint32_t>(camps().camps.size() - 1);
  }

  ov_ecs::Entity player(double x, double z) { return fights_.player(x, z); }
  // Sets the position outright, so the next tick sees the whole jump at once. Leaving out `y` puts
  // the body back at height 0.
  void move(ov_ecs::Entity e, double x, double z, double y = 0.0) {
    auto& body = *world().get_mut<components::Body>(e);
    body.x = x;
    body.y = y;
    body.z = z;
  }

  // One run of the camps system, with `before` sending this tick's earlier events.
  void tick(const std::function<void(events::Events&)>& before = {}) {
    // The events of the previous run go first, so `sent` afterwards shows what belongs to the
    // latest tick alone. A test must read its events before it ticks again.
    auto& events = world().resource_mut<events::Events>();
    events.log.clear();
    for (auto& [key, channel] : events.channels) channel->clear();
    // Has to come after the clearing, which would otherwise wipe these events, and before the run,
    // so that the system meets them in the same tick.
    if (before) before(events);
    schedule_.run(world());
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }

  // Meant for foes still in the world: once a camp is taken away, the ids of its foes are gone
  // from this map.
  ov_ecs::Entity foe_entity(std::uint32_t id) { return world().resource<ids::Ids>().map.at(id); }
  template <class T>
  T& get(ov_ecs::Entity e) {
    return *world().get_mut<T>(e);
  }
  // Kills the camp's k-th foe as a blow would: its state turns to killed.
  void kill(std::uint32_t camp_index, std::size_t k) {
    // Only marks the foe. The camp's `foes` and `remaining`, the kill count and the refill
    // countdown follow in the next tick.
    get<fighting::Foe>(foe_entity(camp(camp_index).foes[k])).state = fighting::kFoeKilled;
  }
  void kill_all(std::uint32_t camp_index) {
    // Indexing up to the live size works because `kill` leaves the list as it is; the dead foes
    // drop out in the tick that follows.
    for (std::size_t k = 0; k < camp(camp_index).foes.size(); ++k) kill(camp_index, k);
  }

  template <class E>
  std::vector<E> sent() {
    return fights_.sent<E>();
  }

 private:
  testing::FightWorld fights_;
  PatchyGround* patchy_ = nullptr;
  ov_ecs::Schedule schedule_{"camps"};
};

TEST(FoeCamps, AnApproachedCampBringsItsFoesOntoThreeRingsRoundItsCentre) {
  CampWorld w;
  w.add_camp(500.0, 500.0, 2);  // far away: index 0 stays empty
  const std::uint32_t c = w.add_camp(0.0, 0.0, 5);
  // 59 m here and 61 m further down lie on either side of the distance at which a camp comes and
  // goes.
  const ov_ecs::Entity knight = w.player(59.0, 0.0);
  w.tick();
  ASSERT_EQ(w.camp(c).foes.size(), 5u);
  EXPECT_TRUE(w.camp(c).active);
  EXPECT_TRUE(w.camp(0).foes.empty());
  // The ring repeats after three foes, so the fourth stands at 1.5 m again and the fifth at 2.3 m.
  const double radii[] = {1.5, 2.3, 3.1, 1.5, 2.3};
  for (std::size_t n = 0; n < 5; ++n) {
    const auto& body = w.get<components::Body>(w.foe_entity(w.camp(c).foes[n]));
    // For n = 1 this is 1/5 of a turn plus 1, about 2.257 rad, which on the 2.3 m ring gives
    // roughly x = -1.457 and z = 1.780. The empty camp at index 0 makes the index part non-zero,
    // so leaving it out would show.
    const double angle = static_cast<double>(n) / 5.0 * 2.0 * std::numbers::pi + 1.0;  // plus the camp index
    EXPECT_NEAR(body.x, radii[n] * std::cos(angle), 1e-9) << n;
    EXPECT_NEAR(body.z, radii[n] * std::sin(angle), 1e-9) << n;
    const auto& mind = w.get<fighting::Mind>(w.foe_entity(w.camp(c).foes[n]));
    EXPECT_EQ(mind.home, (fighting::Home{.home_x = 0.0, .home_z = 0.0, .camp = c})) << n;
    EXPECT_EQ(w.get<components::Health>(w.foe_entity(w.camp(c).foes[n])).maximum, 120.0) << "camp health factor";
  }
  EXPECT_EQ(w.sent<spawn::FoeSpawned>().size(), 5u);

  // The player steps back to 61 m: nobody is near, nobody hunts, so the camp is taken away whole.
  const std::vector<std::uint32_t> ids = w.camp(c).foes;
  w.move(knight, 61.0, 0.0);
  w.tick();
  EXPECT_FALSE(w.camp(c).active);
  EXPECT_TRUE(w.camp(c).foes.empty());
  EXPECT_EQ(w.camp(c).remaining, 5u) << "the same five come back";
  for (const std::uint32_t id : ids) EXPECT_FALSE(w.world().resource<ids::Ids>().map.contains(id));
}

TEST(FoeCamps, EachBandSpawnsItsOwnFoes) {
  struct Case {
    const char* name;
    std::uint8_t band;
    std::uint8_t kind;
  };
  const Case cases[] = {{"skeletons", kBandSkeletons, components::kKindSkeleton},
                        {"wolves", kBandWolves, components::kKindWolf},
                        {"a bear", kBandBear, components::kKindBear}};
  for (const Case& c : cases) {
    // A new world for each band, so the camp under test has index 0 and no foes of an earlier case
    // are about.
    CampWorld w;
    w.add_camp(0.0, 0.0, 2, c.band);
    w.player(10.0, 0.0);
    w.tick();
    ASSERT_EQ(w.camp(0).foes.size(), 2u) << c.name;
    for (const std::uint32_t id : w.camp(0).foes) {
      EXPECT_EQ(w.get<components::Kind>(w.foe_entity(id)).code, c.kind) << c.name;
    }
  }
}

TEST(FoeCamps, TheFoeCapHoldsBackSpawnsAndTheNearestCampIsServedFirst) {
  CampWorld w;
  w.tuning().max_alive = 6;
  // The farther camp is added first on purpose: serving camps in index order would give it the
  // free places and fail the test.
  const std::uint32_t far = w.add_camp(40.0, 0.0, 3);
  const std::uint32_t near = w.add_camp(-20.0, 0.0, 3);
  w.player(0.0, 0.0);
  std::vector<ov_ecs::Entity> others;
  // These wolves belong to no camp and stand 300 m off, yet they count towards the cap: 6 allowed
  // minus 4 alive leaves 2.
  for (int i = 0; i < 4; ++i) others.push_back(w.fights().foe({.kind = components::kKindWolf, .x = 300.0 + i}));
  w.tick();
  EXPECT_EQ(w.camp(near).foes.size(), 2u) << "four live foes leave room for two, and the nearer camp takes them";
  EXPECT_TRUE(w.camp(far).active) << "the farther camp is active although nothing of it spawned";
  EXPECT_TRUE(w.camp(far).foes.empty());

  // Two of the others die: the nearer camp takes its third foe, the farther one its first.
  w.get<fighting::Foe>(others[0]).state = fighting::kFoeKilled;
  w.get<fighting::Foe>(others[1]).state = fighting::kFoeKilled;
  // Alive now are two wolves and two camp foes, 4 of 6, so two may spawn. The nearer camp lacks
  // only one, and the other place passes on to the farther camp.
  w.tick();
  EXPECT_EQ(w.camp(near).foes.size(), 3u);
  EXPECT_EQ(w.camp(far).foes.size(), 1u);
}

TEST(FoeCamps, AFoeKilledWhileThePlayerStaysIsNotReplaced) {
  CampWorld w;
  w.add_camp(0.0, 0.0, 3);
  w.player(5.0, 0.0);
  w.tick();
  w.kill(0, 1);
  // The first tick takes the dead foe out; the other four would reveal a late replacement or the
  // same death being counted twice.
  w.ticks(5);
  EXPECT_EQ(w.camp(0).remaining, 2u);
  EXPECT_EQ(w.camp(0).foes.size(), 2u);
  EXPECT_EQ(w.camps().killed, 1u);
  EXPECT_EQ(w.camps().cleared, 0u);
}

TEST(FoeCamps, ADeathStartsTheRefillCountdownTheComebackOptionChooses) {
  struct Case {
    const char* name;
    Comeback comeback;
    bool pending;
    double seconds;
  };
  const Case cases[] = {{"ten minutes", Comeback::Slow, true, 600.0},
                        {"five minutes", Comeback::Normal, true, 300.0},
                        {"two minutes", Comeback::Fast, true, 120.0},
                        {"never", Comeback::Never, false, 0.0}};
  for (const Case& c : cases) {
    WorldOptions options;
    options.comeback = c.comeback;
    CampWorld w(options);
    w.add_camp(0.0, 0.0, 3);
    w.player(5.0, 0.0);
    w.tick();
    w.kill(0, 0);
    w.tick();
    EXPECT_EQ(w.camp(0).refill_pending, c.pending) << c.name;
    // The countdown already ran for the tick of the death.
    EXPECT_NEAR(w.camp(0).refill_in, c.pending ? c.seconds - 1.0 / 30.0 : 0.0, 1e-9) << c.name;
  }
}

TEST(FoeCamps, AWeakenedCampRefillsOnlyOnceNoPlayerIsNear) {
  WorldOptions options;
  options.comeback = Comeback::Fast;
  CampWorld w(options);
  w.add_camp(0.0, 0.0, 3);
  const ov_ecs::Entity knight = w.player(5.0, 0.0);
  w.tick();
  w.kill(0, 0);
  w.ticks(3600 + 30);  // two minutes and a second, the player still near
  EXPECT_EQ(w.camp(0).remaining, 2u) << "never in a player's sight";
  // The countdown has run out, but the flag stays set until the refill really happens. That is why
  // one tick with the player gone is enough below.
  EXPECT_TRUE(w.camp(0).refill_pending);

  w.move(knight, 100.0, 0.0);
  // This single tick both takes the two remaining foes away and raises `remaining` to the full
  // size.
  w.tick();
  EXPECT_EQ(w.camp(0).remaining, 3u);
  EXPECT_FALSE(w.camp(0).refill_pending);
  w.move(knight, 5.0, 0.0);
  w.tick();
  EXPECT_EQ(w.camp(0).foes.size(), 3u) << "the next approach brings the full camp";
}

TEST(FoeCamps, WithoutPlayersActiveCampsGoAndDueRefillsHappen) {
  WorldOptions options;
  // With this option the death below starts no countdown of its own, so the values set by hand are
  // the only ones in play.
  options.comeback = Comeback::Never;
  CampWorld w(options);
  w.add_camp(0.0, 0.0, 3);
  const ov_ecs::Entity knight = w.player(5.0, 0.0);
  w.tick();
  w.kill(0, 0);
  w.tick();
  w.camp(0).refill_pending = true;  // as a countdown started earlier would be, now run out
  // Half a tick, so the countdown is still running when the tick begins and is used up within it.
  w.camp(0).refill_in = 1.0 / 60.0;
  // With the only player gone there is no distance left to measure, and the system must still take
  // the camp away and refill it.
  w.world().despawn(knight);
  w.tick();
  EXPECT_FALSE(w.camp(0).active);
  EXPECT_TRUE(w.camp(0).foes.empty());
  EXPECT_EQ(w.camp(0).remaining, 3u);
}

TEST(FoeCamps, WithComebackNeverAWeakenedCampStaysWeak) {
  WorldOptions options;
  options.comeback = Comeback::Never;
  CampWorld w(options);
  w.add_camp(0.0, 0.0, 3);
  const ov_ecs::Entity knight = w.player(5.0, 0.0);
  w.tick();
  w.kill(0, 0);
  w.tick();
  w.move(knight, 200.0, 0.0);
  // The refill would need a pending countdown, and there is none, so neither distance nor time
  // brings the dead foe back. `remaining` carries the loss across the camp's going and return.
  w.ticks(40);
  w.move(knight, 5.0, 0.0);
  w.tick();
  EXPECT_EQ(w.camp(0).remaining, 2u);
  EXPECT_EQ(w.camp(0).foes.size(), 2u);
}

TEST(FoeCamps, AHuntingFoeKeepsItsCampInTheWorld) {
  CampWorld w;
  w.add_camp(0.0, 0.0, 2);
  const ov_ecs::Entity knight = w.player(5.0, 0.0);
  w.tick();
  const std::uint32_t hunter = w.camp(0).foes[1];
  // One hunter is enough: the other foe stays too, because a camp is kept or taken away as a
  // whole.
  w.get<fighting::Mind>(w.foe_entity(hunter)).alert = 1;
  // Farther out than the 61 m at which a camp without a hunter is taken away in the first case.
  w.move(knight, 70.0, 0.0);
  w.ticks(3);
  EXPECT_TRUE(w.camp(0).active);
  EXPECT_EQ(w.camp(0).foes.size(), 2u);

  w.get<fighting::Mind>(w.foe_entity(hunter)).alert = 2;  // giving up, going home
  w.tick();
  EXPECT_FALSE(w.camp(0).active);
  EXPECT_TRUE(w.camp(0).foes.empty());
}

TEST(FoeCamps, APlayerLeftOutOfTheDistancesBringsNoFoes) {
  CampWorld w;
  w.add_camp(0.0, 0.0, 2);
  const ov_ecs::Entity knight = w.player(5.0, 0.0);
  // Set before the first tick, so the camp has not been active yet. At 5 m this player would
  // otherwise bring the foes, as in the cases above.
  w.get<fighting::Combat>(knight).state = 12;
  w.tick();
  EXPECT_FALSE(w.camp(0).active);
  EXPECT_TRUE(w.camp(0).foes.empty());
}

std::uint32_t potions(const fighting::Gear& gear) {
  std::uint32_t n = 0;
  for (const ov_rules::items::ItemStack& stack : gear.bag) {
    // Adds up the counts of all stacks, so the result does not depend on whether a new potion
    // joins a stack or starts one.
    if (stack.kind == ov_rules::items::kHealthPotion) n += stack.count;
  }
  return n;
}

// A camp with a find of a health potion, a player standing at it.
struct ClearedCamp {
  // Despite the type's name the camp is still full after construction: the tick at the end only
  // brings its two foes. Tests change the player or the find at this point, and then call `clear`.
  explicit ClearedCamp(std::uint8_t band = kBandSkeletons, std::uint8_t tier = 1) {
    w.add_camp(0.0, 0.0, 2, band, tier);
    w.camps().finds.push_back(CampFind{.camp = 0, .name = "Barrow", .item = ov_rules::items::kHealthPotion});
    knight = w.player(3.0, 0.0);
    w.tick();
  }
  void clear() {
    w.kill_all(0);
    w.tick();
  }
  CampWorld w;
  ov_ecs::Entity knight;
};

TEST(CampClearing, TheLastFoeHandsOutTheFindSendsTheEventAndPlacesTheChest) {
  ClearedCamp t;
  auto& day = t.w.world().resource_mut<DayClock>();
  // Set before the clearing, since the find's reopening day is counted from the day on which it is
  // claimed.
  day.day = 10;
  const std::uint32_t knight_id = t.w.fights().id_of(t.knight);
  // The player may already carry potions, so the test compares against this count and not against
  // 1.
  const std::uint32_t bag_before = potions(t.w.get<fighting::Gear>(t.knight));
  t.clear();
  EXPECT_EQ(t.w.camp(0).remaining, 0u);
  EXPECT_EQ(t.w.camps().cleared, 1u);
  // `killed` counts single foes and `cleared` whole camps, hence 2 and 1 for this camp of two.
  EXPECT_EQ(t.w.camps().killed, 2u);
  const auto cleared = t.w.sent<CampCleared>();
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0], (CampCleared{.players = {knight_id}, .find = "Barrow", .x = 0.0, .z = 0.0, .camp = 0}));
  EXPECT_EQ(t.w.camps().finds[0].claimed, 1u);
  // Claimed on day 10, open again on day 13: three days later.
  EXPECT_EQ(t.w.camps().finds[0].reopen_day, 13u);
  const auto gained = t.w.sent<items::LootTaken>();
  ASSERT_EQ(gained.size(), 1u);
  EXPECT_EQ(gained[0].player, knight_id);
  EXPECT_EQ(gained[0].kind, ov_rules::items::kHealthPotion);
  EXPECT_EQ(potions(t.w.get<fighting::Gear>(t.knight)), bag_before + 1);
  const Finds* finds = t.w.world().get<Finds>(t.knight);
  ASSERT_NE(finds, nullptr) << "the first find makes the component once the commands are applied";
  EXPECT_EQ(finds->names, std::vector<std::string>{"Barrow"});
  const auto& chests = t.w.world().resource<belongings::Chests>().list;
  ASSERT_EQ(chests.size(), 1u);
  EXPECT_EQ(chests[0].source, belongings::kChestFromCamp);
  EXPECT_EQ(chests[0].tier, 1) << "the camp's tier is the chest's grade";
}

TEST(CampClearing, TheCampChestCarriesTheBandsChanceAndTheTierAsGrade) {
  struct Case {
    const char* name;
    std::uint8_t band, tier;
    // Empty means that the chest carries no chance at all, which is not the same as a chance of 0.
    std::optional<double> chance;
  };
  const Case cases[] = {{"skeletons", kBandSkeletons, 2, std::nullopt},
                        {"wolves", kBandWolves, 0, 0.12},
                        {"a bear", kBandBear, 1, 0.35}};
  for (const Case& c : cases) {
    ClearedCamp t(c.band, c.tier);
    t.clear();
    const auto& chests = t.w.world().resource<belongings::Chests>().list;
    ASSERT_EQ(chests.size(), 1u) << c.name;
    EXPECT_EQ(chests[0].tier, c.tier) << c.name;
    EXPECT_EQ(chests[0].page_chance, c.chance) << c.name;
  }
}

TEST(CampClearing, OnlyPlayersUpAndWithinReachOfTheFindAreListed) {
  struct Case {
    const char* name;
    double x, y;
    std::uint8_t state;
    bool listed;
  };
  // Both limits include their end value and are checked separately. The first case is about 40.8 m
  // away in a straight line, so it passes only because the 40 m are measured horizontally and the
  // 8 m vertically.
  const Case cases[] = {
      {"40 m away and 8 m below", 40.0, -8.0, 0, true},
      {"40.01 m away", 40.01, 0.0, 0, false},
      {"8.01 m below", 3.0, -8.01, 0, false},
      {"down at the find", 3.0, 0.0, fighting::kCombatDown, false},
      {"knocked down but up", 3.0, 0.0, fighting::kCombatKnockedDown, true},
  };
  for (const Case& c : cases) {
    ClearedCamp t;
    // The foes already stand in the world from the constructor's tick, so moving the player away
    // now changes only who is in reach when they die.
    t.w.move(t.knight, c.x, 0.0, c.y);
    t.w.get<fighting::Combat>(t.knight).state = c.state;
    t.clear();
    const auto cleared = t.w.sent<CampCleared>();
    // The event is sent even when its list of players ends up empty.
    ASSERT_EQ(cleared.size(), 1u) << c.name;
    EXPECT_EQ(cleared[0].players.size(), c.listed ? 1u : 0u) << c.name;
    EXPECT_EQ(t.w.sent<items::LootTaken>().size(), c.listed ? 1u : 0u) << c.name;
  }
}

TEST(CampClearing, NoFindNoItemAndFullGear) {
  {
    SCOPED_TRACE("a camp without a find still sends the event and places its chest");
    CampWorld w;
    w.add_camp(0.0, 0.0, 1);
    w.player(2.0, 0.0);
    w.tick();
    w.kill_all(0);
    w.tick();
    const auto cleared = w.sent<CampCleared>();
    ASSERT_EQ(cleared.size(), 1u);
    // Players are listed by their reach of the find, so without a find nobody is listed, although
    // one stands 2 m away.
    EXPECT_TRUE(cleared[0].players.empty());
    EXPECT_EQ(cleared[0].find, std::nullopt);
    EXPECT_EQ(w.world().resource<belongings::Chests>().list.size(), 1u);
  }
  {
    SCOPED_TRACE("a find without an item lists the player and gives nothing");
    ClearedCamp t;
    t.w.camps().finds[0].item = ov_rules::items::kNoItem;
    t.clear();
    EXPECT_EQ(t.w.sent<CampCleared>().at(0).players.size(), 1u);
    EXPECT_TRUE(t.w.sent<items::LootTaken>().empty());
    // The record of finds is made when an item is handed out; being listed in the event does not
    // create it.
    EXPECT_EQ(t.w.world().get<Finds>(t.knight), nullptr);
  }
  {
    SCOPED_TRACE("full gear: the item drops at the player's feet");
    ClearedCamp t;
    // This removes the slots themselves, not just their contents, so there is no place left for
    // the potion.
    t.w.get<fighting::Gear>(t.knight).bag.clear();
    t.clear();
    EXPECT_TRUE(t.w.sent<items::LootTaken>().empty());
    const auto& loot = t.w.world().resource<belongings::Loot>().list;
    ASSERT_EQ(loot.size(), 1u);
    EXPECT_EQ(loot[0].kind, ov_rules::items::kHealthPotion);
    EXPECT_EQ(loot[0].x, 3.0);
    // Dropping the item still counts as having received the find, so it is recorded all the same.
    EXPECT_NE(t.w.world().get<Finds>(t.knight), nullptr);
  }
}

TEST(CampClearing, AClaimedFindHoldsItsCampEmptyUntilItsDayAndIsGivenOnlyOnceAPlayer) {
  ClearedCamp t;
  auto& day = t.w.world().resource_mut<DayClock>();
  day.day = 10;
  t.clear();
  // Far enough away that nearness no longer holds the refill back, which leaves the claimed find
  // as the only thing that can.
  t.w.move(t.knight, 200.0, 0.0);
  t.w.camp(0).refill_pending = true;  // a countdown run out has no effect while the find is claimed
  t.w.camp(0).refill_in = 0.0;
  t.w.tick();
  EXPECT_EQ(t.w.camp(0).remaining, 0u);
  t.w.world().resource_mut<DayClock>().day = 12;
  t.w.tick();
  EXPECT_EQ(t.w.camp(0).remaining, 0u);
  // The reopening day itself already counts: day 12 was still too early, and on day 13 the camp
  // refills and the claim is lifted in the same tick.
  t.w.world().resource_mut<DayClock>().day = 13;
  t.w.tick();
  EXPECT_EQ(t.w.camp(0).remaining, 2u);
  EXPECT_EQ(t.w.camps().finds[0].claimed, 0u);

  // A second player joins; both clear the camp again. Only the newcomer receives the find.
  const ov_ecs::Entity second = t.w.player(-3.0, 0.0);
  t.w.move(t.knight, 3.0, 0.0);
  // Brings the two foes back first; `clear` marks foes in the camp's list and would do nothing
  // while that is empty.
  t.w.tick();
  ASSERT_EQ(t.w.camp(0).foes.size(), 2u);
  t.clear();
  const auto cleared = t.w.sent<CampCleared>();
  ASSERT_EQ(cleared.size(), 1u);
  EXPECT_EQ(cleared[0].players.size(), 2u) << "both listed";
  const auto gained = t.w.sent<items::LootTaken>();
  ASSERT_EQ(gained.size(), 1u);
  // The first player's record already holds this name, so being listed again gives no second
  // potion and adds no second entry below.
  EXPECT_EQ(gained[0].player, t.w.fights().id_of(second));
  EXPECT_EQ(t.w.world().get<Finds>(t.knight)->names.size(), 1u);
}

TEST(CampClearing, APlayerClearingTwoCampsInOneTickKeepsBothFinds) {
  CampWorld w;
  w.add_camp(0.0, 0.0, 1);
  w.add_camp(4.0, 0.0, 1);
  w.camps().finds.push_back(CampFind{.camp = 0, .name = "Barrow", .item = ov_rules::items::kHealthPotion});
  w.camps().finds.push_back(
      CampFind{.camp = 1, .x = 4.0, .name = "Hollow", .item = ov_rules::items::kHealthPotion});
  // 2 m from both finds, at x = 0 and x = 4, so the player is in reach of each.
  const ov_ecs::Entity knight = w.player(2.0, 0.0);
  w.tick();
  w.kill_all(0);
  w.kill_all(1);
  // Both clearings fall into one run, and the `Finds` component appears only when that run's
  // commands are applied. The second clearing therefore can't read the first name from the world,
  // and a fresh component made for it alone would lose "Barrow".
  w.tick();
  ASSERT_NE(w.world().get<Finds>(knight), nullptr);
  EXPECT_EQ(w.world().get<Finds>(knight)->names, (std::vector<std::string>{"Barrow", "Hollow"}));
}

TEST(FindChests, SpotsWaitForLoadedGroundAndListedChestsDropTheirPlacesPage) {
  CampWorld w;
  w.add_camp(900.0, 900.0, 1);  // the system works only with camps
  w.camps().finds.push_back(CampFind{.x = 20.0,
                                     .z = 20.0,
                                     .name = "Cairn",
                                     .spots = {{.x = 20.0, .y = 0.0, .z = 20.0, .grade = 2, .listed = 1},
                                               {.x = 30.0, .y = 0.0, .z = 20.0, .grade = 0, .listed = 0}}});
  w.ground().loaded = false;
  w.tick();
  // A spot leaves the list only when its chest is placed, so the list doubles as the record of
  // what is still to do.
  EXPECT_EQ(w.camps().finds[0].spots.size(), 2u) << "retried every tick";
  EXPECT_TRUE(w.world().resource<belongings::Chests>().list.empty());

  w.ground().loaded = true;
  w.tick();
  EXPECT_TRUE(w.camps().finds[0].spots.empty());
  // A copy, because these chests are used across the three further ticks below.
  const auto chests = w.world().resource<belongings::Chests>().list;
  ASSERT_EQ(chests.size(), 2u);
  EXPECT_EQ(chests[0].tier, 2);
  EXPECT_EQ(chests[0].source, belongings::kChestFromChunk);
  // Only the spot with `listed` set enters this list, and it decides which opened chests drop a
  // page.
  EXPECT_EQ(w.camps().chest_ids, std::vector<std::uint32_t>{chests[0].id});

  // Opening the listed chest twice drops the same page twice; the unlisted one drops nothing.
  for (const belongings::Chest& chest : {chests[0], chests[0], chests[1]}) {
    // Each opening gets a tick of its own, with the event sent just before the system runs.
    w.tick([&](events::Events& events) {
      events::send(events, items::ChestOpened{.x = chest.x, .y = chest.y, .z = chest.z, .chest = chest.id});
    });
  }
  const auto& loot = w.world().resource<belongings::Loot>().list;
  ASSERT_EQ(loot.size(), 2u);
  // The page belongs to the place and is not drawn anew at each opening, so both drops must be of
  // one kind.
  EXPECT_EQ(loot[0].kind, loot[1].kind);
  EXPECT_NE(std::ranges::find(kCampChestPages, loot[0].kind), kCampChestPages.end());
  EXPECT_NEAR(loot[0].x, chests[0].x + 0.6, 1e-9);
  EXPECT_NEAR(loot[0].z, chests[0].z - 0.6, 1e-9);
}

TEST(FindChests, WithoutCampsNothingIsPlaced) {
  CampWorld w;
  w.camps().finds.push_back(CampFind{.name = "Cairn", .spots = {{.x = 1.0, .z = 1.0}}});
  w.tick();
  // The ground counts as loaded here, so the missing camps alone keep the spot waiting.
  EXPECT_EQ(w.camps().finds[0].spots.size(), 1u);
  EXPECT_TRUE(w.world().resource<belongings::Chests>().list.empty());
}

TEST(SkeletonRoles, TheLevelGridFixesTheFirstThreeAndPlainCampsGuardOnlyAboveTierZero) {
  const Tuning tuning;
  const Camp low{.x = 10.0, .z = 20.0, .tier = 0};
  const Camp high{.x = 10.0, .z = 20.0, .tier = 2};
  // Places 0, 1 and 2 of a grid have fixed roles, even for this camp of tier 0.
  EXPECT_EQ(skeleton_role(low, true, 0, 0.0, 0.0, 7, tuning), spawn::kRolePlain);
  EXPECT_EQ(skeleton_role(low, true, 1, 0.0, 0.0, 7, tuning), spawn::kRoleArcher);
  EXPECT_EQ(skeleton_role(low, true, 2, 0.0, 0.0, 7, tuning), spawn::kRoleGuard);
  int guards = 0;
  int archers = 0;
  for (std::uint32_t n = 0; n < 400; ++n) {
    // The position changes with n, so the 400 calls do not all ask about the same spot.
    const double x = 0.37 * n;
    const double z = -0.11 * n;
    EXPECT_EQ(skeleton_role(low, false, n, x, z, 7, tuning), spawn::kRolePlain) << n;
    guards += skeleton_role(high, false, n, x, z, 7, tuning) == spawn::kRoleGuard ? 1 : 0;
    // Starts at place 3, because the three fixed places would distort the share of archers.
    archers += skeleton_role(high, true, n + 3, x, z, 7, tuning) == spawn::kRoleArcher ? 1 : 0;
  }
  // About a quarter guard without a grid; about 30 % are archers with one.
  EXPECT_GT(guards, 60);
  // The bounds leave 40 either way: a quarter of 400 is 100, so 60 to 140, and 30 % is 120, so 80
  // to 160.
  EXPECT_LT(guards, 140);
  EXPECT_GT(archers, 80);
  EXPECT_LT(archers, 160);
}

}  // namespace
}  // namespace ov_sim::systems::foes::camps_cases
