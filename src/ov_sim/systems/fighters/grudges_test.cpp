#include "ov_sim/systems/fighters/grudges.hpp"

#include "ov_rules/law.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/systems/law/building_index.hpp"
#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace ov_sim::systems::fighters {
namespace {

using testing::FightersTown;

// The persons of the test town by what the watch pass cares about; each stands at (10 i, 20).
constexpr std::uint32_t kSmith = 0;     // household 0, the heavy trades
constexpr std::uint32_t kGoodwife = 1;  // household 0, neither watch nor trade
constexpr std::uint32_t kGuard = 5;     // household 1, the watch
constexpr std::uint32_t kWatchman = 6;  // household 1, the watch

struct GrudgeTown {
  FightersTown t;
  std::uint32_t player = 0;

  GrudgeTown(double x, double z, bool rides = false) {
    player = t.add_player(x, z);
    if (rides) t.world().insert(t.entity(player), riding::Rider{.horse = 50});
  }

  // One watch pass at `tick`, then the enlisted fighters are spawned.
  void pass(std::uint64_t tick) {
    t.set_tick(tick);
    t.with([&](FightersParam& fp, combat::FightParam& f) {
      FighterScratch scratch;
      collect_player_views(fp, f, scratch.views);
      const std::shared_ptr<const law::BuildingIndex> index = law::building_index(scratch.index_cache, fp.realm->realm);
      const ground::OpenDoors doors;
      fp.porders->list.clear();
      watch_pass(fp, f, doors, *index, scratch.views, static_cast<std::int64_t>(tick), false);
      spawn_pending_fighters(fp, f);
    });
  }

  // The law line situations spoken in the last pass, by speaker.
  std::vector<std::pair<std::uint32_t, std::uint8_t>> spoken() {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> out;
    for (const events::PersonCall& call : t.sent<events::PersonCall>()) {
      EXPECT_EQ(call.kind, 4);
      EXPECT_EQ(call.body, player);
      for (std::uint8_t s = 0; s < ov_rules::law::kLawSituationCount; ++s) {
        const auto variants = ov_rules::law::law_variants(static_cast<ov_rules::law::LawSituation>(s));
        if (std::find(variants.begin(), variants.end(), call.text.value_or("")) != variants.end()) {
          out.emplace_back(call.speaker, s);
        }
      }
    }
    return out;
  }

  // The provoke orders of the last pass: (person, flee flag).
  std::vector<std::pair<std::uint32_t, std::uint8_t>> shies() {
    std::vector<std::pair<std::uint32_t, std::uint8_t>> out;
    for (const people::PersonOrder& order : t.world().resource<people::PeopleOrders>().list) {
      if (const auto* provoke = std::get_if<people::ProvokeOrder>(&order.values)) {
        EXPECT_EQ(provoke->player, player);
        out.emplace_back(order.realm_index, order.sub);
      }
    }
    return out;
  }

  bool fights(std::uint32_t person) { return t.fights().fighters.contains(person); }
};

using Said = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

TEST(WatchPass, AFeudEnemyIsFoughtCloseUpByTheTradesAndShoutedAtByOthers) {
  const struct {
    const char* name;
    std::uint32_t person;
    double distance;
    bool joins;
    Said said;
    Said shies;
  } cases[] = {
      {"the smith 6.9 m away fights", kSmith, 6.9, true, {{kSmith, 36}}, {}},
      {"the smith 7 m away shouts and stands", kSmith, 7.0, false, {{kSmith, 36}}, {{kSmith, 0}}},
      {"the goodwife 3 m away cries and shies away", kGoodwife, 3.0, false, {{kGoodwife, 35}}, {{kGoodwife, 1}}},
      {"the goodwife 16 m away still sees him", kGoodwife, 16.0, false, {{kGoodwife, 35}}, {{kGoodwife, 1}}},
      {"the goodwife 16.1 m away does not", kGoodwife, 16.1, false, {}, {}},
  };
  for (const auto& c : cases) {
    GrudgeTown g(10.0 * c.person + c.distance, 20.0);
    g.t.fights().feuds[0] = {g.player};
    g.pass(c.person == 0 ? 1000 : 1004);
    EXPECT_EQ(g.fights(c.person), c.joins) << c.name;
    EXPECT_EQ(g.spoken(), c.said) << c.name;
    EXPECT_EQ(g.shies(), c.shies) << c.name;
  }
}

TEST(WatchPass, ARiderFartherThanSixMetresIsNotNoticedWhateverTheGrudge) {
  const struct {
    const char* name;
    double distance;
    bool rides;
    bool joins;
  } cases[] = {
      {"on foot 6.5 m away", 6.5, false, true},
      {"riding 6.5 m away", 6.5, true, false},
      {"riding 5.9 m away", 5.9, true, true},
  };
  for (const auto& c : cases) {
    GrudgeTown g(c.distance, 20.0, c.rides);
    g.t.fights().avengers[kSmith] = g.player;
    g.pass(1000);
    EXPECT_EQ(g.fights(kSmith), c.joins) << c.name;
  }
}

TEST(WatchPass, ShoutsAtAFeudEnemyAreSpokenOnlyOnceIn1201Ticks) {
  for (const auto& [since, spoken] : {std::pair{1200, false}, std::pair{1201, true}}) {
    GrudgeTown g(13.0, 20.0);
    g.t.fights().feuds[0] = {g.player};
    g.t.fights().last_shout[kGoodwife] = 5004 - since;
    g.pass(5004);
    EXPECT_EQ(g.spoken().size(), spoken ? 1u : 0u) << since;
    EXPECT_EQ(g.shies(), (Said{{kGoodwife, 1}})) << since;  // she shies away either way
    EXPECT_EQ(g.t.fights().last_shout.at(kGoodwife), spoken ? 5004u : 5004u - since) << since;
  }
  // Nobody shouted before: the first shout is spoken.
  GrudgeTown first(13.0, 20.0);
  first.t.fights().feuds[0] = {first.player};
  first.pass(1004);
  EXPECT_EQ(first.spoken(), (Said{{kGoodwife, 35}}));
}

TEST(WatchPass, AnAvengerJoinsWithResolveOneWhateverItsWork) {
  GrudgeTown g(60.0, 30.0);  // 10 m from the watchman
  g.t.fights().avengers[kWatchman] = g.player;
  g.pass(1004);
  ASSERT_TRUE(g.fights(kWatchman));
  EXPECT_EQ(g.t.get<PersonFight>(g.t.fighter_of(kWatchman))->work_class, 1);
  EXPECT_EQ(g.t.get<PersonFight>(g.t.fighter_of(kWatchman))->target, g.player);
  EXPECT_EQ(g.spoken(), (Said{{kWatchman, 32}}));

  // 20 m is too far for the avenger.
  GrudgeTown far(60.0, 40.0);
  far.t.fights().avengers[kWatchman] = far.player;
  far.pass(1004);
  EXPECT_FALSE(far.fights(kWatchman));

  // A person is looked at only when the tick and its id sum to a multiple of 5.
  GrudgeTown off_turn(60.0, 30.0);
  off_turn.t.fights().avengers[kWatchman] = off_turn.player;
  off_turn.pass(1000);
  EXPECT_FALSE(off_turn.fights(kWatchman));
}

TEST(WatchPass, AProvokedPersonFightsCloseUpAndLosesALapsedGrudgeOnItsNextLook) {
  GrudgeTown g(15.0, 20.0);  // 5 m from the goodwife
  g.t.fights().provoked[kGoodwife] = Provocation{.target = g.player, .until = 2000};
  g.pass(1004);
  EXPECT_TRUE(g.fights(kGoodwife));
  EXPECT_FALSE(g.t.fights().provoked.contains(kGoodwife));
  EXPECT_EQ(g.spoken(), (Said{{kGoodwife, 34}}));

  // Lapsed: the entry goes, and the household's feud still has her shout in the same turn.
  GrudgeTown lapsed(15.0, 20.0);
  lapsed.t.fights().provoked[kGoodwife] = Provocation{.target = lapsed.player, .until = 1003};
  lapsed.t.fights().feuds[0] = {lapsed.player};
  lapsed.pass(1004);
  EXPECT_FALSE(lapsed.fights(kGoodwife));
  EXPECT_FALSE(lapsed.t.fights().provoked.contains(kGoodwife));
  EXPECT_EQ(lapsed.spoken(), (Said{{kGoodwife, 35}}));

  // A provoked person 9 m away keeps its grudge for later.
  GrudgeTown far(19.0, 20.0);
  far.t.fights().provoked[kGoodwife] = Provocation{.target = far.player, .until = 2000};
  far.pass(1004);
  EXPECT_FALSE(far.fights(kGoodwife));
  EXPECT_TRUE(far.t.fights().provoked.contains(kGoodwife));
}

TEST(WatchPass, TheWatchReportsAFeudEnemyToTheLawWithItsTown) {
  GrudgeTown g(60.0, 20.0);  // 10 m from the guard
  g.t.fights().feuds[1] = {g.player};
  g.pass(1000);
  EXPECT_FALSE(g.fights(kGuard));
  const std::vector<law::LawNote>& notes = g.t.world().resource<law::LawNotes>().list;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], (law::LawNote{.kind = 2, .a = 0, .b = kGuard, .c = g.player}));
}

}  // namespace
}  // namespace ov_sim::systems::fighters
