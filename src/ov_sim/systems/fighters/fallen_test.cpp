/*
 * Checks what becomes of a person killed in a fight: how long the body lies, who finds it, what
 * the law hears, and how the kin mourn and are let go. `Graveside` writes by hand the state a
 * killed fighter is left in, then runs a single pass at a chosen tick; its pass helpers empty the
 * queues first, so the accessors show what that one pass produced. Because they call the passes
 * directly, their ticks need not fit the schedule of the main system. The last test does go
 * through that system, so its second tick must be one on which the body pass runs.
 */
#include "ov_sim/systems/fighters/fallen.hpp"

#include "ov_rules/law.hpp"
#include "ov_sim/systems/law/building_index.hpp"
#include "ov_sim/testing/fighters_town.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace ov_sim::systems::fighters {
namespace fallen_cases {

using testing::FightersTown;

// Household 0 is persons 0 (the smith, who dies here) to 4; each person stands at (10 i, 20).
constexpr std::uint32_t kDead = 0;
// Where person 0 stands by the rule above, so the body lies at his own place and person 1 starts
// 10 m from it.
constexpr double kBodyX = 0.0;
constexpr double kBodyZ = 20.0;
constexpr std::uint64_t kDiedAt = 1000;

// A town whose person 0 was killed by a player at tick 1000. No blow is struck here, so nobody has
// sworn revenge and no note of the death is queued; a test that needs a vow writes it into
// `avengers` itself.
struct Graveside {
  FightersTown t;
  std::uint32_t player = 0;
  std::uint32_t fighter = 0;

  explicit Graveside(ov_rules::options::DayLength day = ov_rules::options::DayLength::Normal)
      : t(WorldOptions{.dayLength = day}) {
    player = t.add_player(100.0, 100.0);
    t.set_tick(kDiedAt);
    t.enlist(kDead, kModeFight, player);
    // Kept now, because the entry that leads from the person to this id is erased below while the
    // being stays.
    fighter = t.fighter_of(kDead);
    // The smith lies dead where he fell, as the main system leaves a killed fighter.
    t.get<PersonFight>(fighter)->mode = kModeDead;
    t.get<fighting::Foe>(fighter)->state = kActionDead;
    components::Body& body = *t.get<components::Body>(fighter);
    body.x = kBodyX;
    body.z = kBodyZ;
    // The person is gone and no longer listed as a fighter, yet his being remains. Both matter: a
    // listed fighter whose person is gone would be despawned by the main system's step.
    t.person(kDead).gone = 1;
    t.fights().fighters.erase(kDead);
    t.fights().fallen[kDead] = Fallen{.died_at = kDiedAt, .x = kBodyX, .z = kBodyZ, .person = kDead, .town = 0,
                                      .household = 0, .killer = player, .fighter = fighter};
  }

  // Moves everyone but `near` far away, so nobody else sees the body.
  void clear_around(std::vector<std::uint32_t> near = {}) {
    // Starts at 1 because person 0 is the body. The spread of 1001 to 1007 m puts the others out
    // of sight of it.
    for (std::uint32_t i = 1; i < 8; ++i) {
      if (std::find(near.begin(), near.end(), i) == near.end()) t.person(i).x = 1000.0 + i;
    }
  }

  // The orders and notes of earlier passes are dropped first, so a test can run two passes and
  // read the second alone. The scratch is new each time, so nothing carries over except what the
  // world itself holds.
  void body_pass_at(std::uint64_t tick) {
    t.set_tick(tick);
    t.with([&](FightersParam& fp, combat::FightParam& f) {
      FighterScratch scratch;
      const std::shared_ptr<const law::BuildingIndex> index = law::building_index(scratch.index_cache, fp.realm->realm);
      const ground::OpenDoors doors;
      fp.porders->list.clear();
      fp.notes->list.clear();
      body_pass(fp, f, doors, *index, scratch.keys, static_cast<std::int64_t>(tick), false);
    });
  }

  void mourning_pass_at(std::uint64_t tick) {
    t.set_tick(tick);
    t.with([&](FightersParam& fp, combat::FightParam& f) {
      FighterScratch scratch;
      fp.porders->list.clear();
      mourning_pass(fp, f, scratch.keys, static_cast<std::int64_t>(tick));
    });
  }

  const Fallen& fallen() { return t.fights().fallen.at(kDead); }
  const std::vector<law::LawNote>& notes() { return t.world().resource<law::LawNotes>().list; }
  const std::vector<people::PersonOrder>& orders() { return t.world().resource<people::PeopleOrders>().list; }

  // The persons who were given an order of kind `O`, in the order in which the pass queued them.
  template <class O>
  std::vector<std::uint32_t> ordered() {
    std::vector<std::uint32_t> out;
    for (const people::PersonOrder& o : orders()) {
      if (std::holds_alternative<O>(o.values)) out.push_back(o.realm_index);
    }
    return out;
  }

  // (speaker, line, voice) of the last pass's spoken lines.
  std::vector<std::tuple<std::uint32_t, std::uint8_t, std::uint8_t>> spoken() {
    // The event carries the text and not the situation, so the situation is found by looking the
    // text up among the variants of each one. A text shared by two situations would be listed
    // twice.
    std::vector<std::tuple<std::uint32_t, std::uint8_t, std::uint8_t>> out;
    for (const events::PersonCall& call : t.sent<events::PersonCall>()) {
      for (std::uint8_t s = 0; s < ov_rules::law::kLawSituationCount; ++s) {
        const auto variants = ov_rules::law::law_variants(static_cast<ov_rules::law::LawSituation>(s));
        if (std::find(variants.begin(), variants.end(), call.text.value_or("")) != variants.end()) {
          out.emplace_back(call.speaker, s, call.kind);
        }
      }
    }
    return out;
  }
};

// Twelve hours are half a day, so the time doubles with each day length. The limit itself still
// belongs to the lying time: on the shortest day the body is there at tick 11800 and removed at
// 11801.
TEST(Fallen, ABodyLiesTwelveGameHoursBySeenOrNot) {
  EXPECT_EQ(lying_ticks(ov_rules::options::DayLength::Short), 10800);
  EXPECT_EQ(lying_ticks(ov_rules::options::DayLength::Normal), 21600);
  EXPECT_EQ(lying_ticks(ov_rules::options::DayLength::Long), 43200);

  const struct {
    const char* name;
    ov_rules::options::DayLength day;
    std::uint64_t after;
    bool removed;
  } cases[] = {
      {"the shortest day, 10 800 ticks on", ov_rules::options::DayLength::Short, 10800, false},
      {"the shortest day, 10 801 ticks on", ov_rules::options::DayLength::Short, 10801, true},
      {"the longest day, 43 200 ticks on", ov_rules::options::DayLength::Long, 43200, false},
      {"the longest day, 43 201 ticks on", ov_rules::options::DayLength::Long, 43201, true},
  };
  for (const auto& c : cases) {
    Graveside g(c.day);
    g.clear_around();  // a body nobody can see is never found, but goes all the same
    g.body_pass_at(kDiedAt + c.after);
    EXPECT_EQ(g.fallen().done == 1, c.removed) << c.name;
    EXPECT_EQ(g.fallen().found, 0u) << c.name;
    EXPECT_EQ(g.fallen().fighter == 0, c.removed) << c.name;
    // Removal shows in four places at once: the record is done, its fighter id is 0, the person is
    // listed in `cleared`, and the being's id no longer resolves.
    EXPECT_EQ(g.t.fights().cleared, c.removed ? std::vector<std::uint32_t>{kDead} : std::vector<std::uint32_t>{})
        << c.name;
    EXPECT_EQ(g.t.find(g.fighter).has_value(), !c.removed) << c.name;
    if (c.removed) {
      // Done bodies are passed over.
      g.body_pass_at(kDiedAt + c.after + 15);
      EXPECT_EQ(g.t.fights().cleared.size(), 1u) << c.name;
    }
  }

  // A body whose being is already gone is marked done at its time without a despawn.
  Graveside gone;
  gone.clear_around();
  // Taking the id out of the map makes the being unreachable while the fallen record still names
  // it.
  gone.t.world().resource_mut<ids::Ids>().map.erase(gone.fighter);
  gone.body_pass_at(kDiedAt + 21601);
  EXPECT_EQ(gone.fallen().done, 1);
}

// Person 1 is 5 m from the body and becomes the finder. Of the kin, 2 is kept out by an entry in
// `fighters`, and 3 has a vow against the player, which adds the second note and the second spoken
// line.
TEST(Fallen, APasserByFindsTheBodyTellsTheLawAndCallsTheKin) {
  Graveside g;
  g.clear_around({1, 2, 3, 4});
  g.t.person(1).x = 5.0;          // the goodwife finds him
  g.t.fights().fighters[2] = 77;  // the farmer is fighting: not called
  g.t.fights().avengers[3] = g.player;
  g.body_pass_at(kDiedAt + 30);

  EXPECT_EQ(g.fallen().found, 1u);
  EXPECT_EQ(g.fallen().found_at, kDiedAt + 30);
  // The time of finding is held twice, in the fallen record and on the body's own `PersonFight`,
  // and the two must agree.
  EXPECT_EQ(g.t.get<PersonFight>(g.fighter)->found_at, std::optional<std::int64_t>(kDiedAt + 30));
  ASSERT_EQ(g.notes().size(), 2u);
  EXPECT_EQ(g.notes()[0], (law::LawNote{.kind = 6, .a = kDead, .b = 0, .c = g.player, .who = 1,
                                        .tick = static_cast<std::int64_t>(kDiedAt), .x = kBodyX, .z = kBodyZ}));
  // The kinsman's vow names the killer where the law reads the player it tells.
  EXPECT_EQ(g.notes()[1], (law::LawNote{.kind = 7, .a = 0, .b = 3, .c = g.player}));

  // The 3 stored in `grieving` is also the day carried by the mark order, which comes first in the
  // queue.
  EXPECT_EQ(g.t.fights().grieving.at(0), 3u);
  ASSERT_EQ(g.ordered<people::MarkOrder>(), std::vector<std::uint32_t>{0});
  EXPECT_EQ(std::get<people::MarkOrder>(g.orders()[0].values).day, 3);
  EXPECT_EQ(g.ordered<people::SummonOrder>(), (std::vector<std::uint32_t>{1, 3, 4}));
  for (const people::PersonOrder& o : g.orders()) {
    if (const auto* walk = std::get_if<people::SummonOrder>(&o.values)) {
      // The kin are sent to a ring 1.1 m from the body. That is inside the distance at which the
      // mourning pass lets them begin, where 1.5 m is near enough and 2 m is not.
      EXPECT_NEAR(std::hypot(walk->x - kBodyX, walk->z - kBodyZ), 1.1, 1e-9);
      EXPECT_EQ(walk->speed, 4.48);
      EXPECT_EQ(walk->walk, 1u);
    }
  }
  // The finder is among those called, and each stays until 1030 + 2100 = 3130.
  for (const std::uint32_t kin : {1u, 3u, 4u}) {
    EXPECT_EQ(g.t.fights().mourning.at(kin), (Mourner{.x = kBodyX, .z = kBodyZ, .until = kDiedAt + 30 + 2100}));
  }
  EXPECT_FALSE(g.t.fights().mourning.contains(2));
  EXPECT_EQ(g.spoken(), (std::vector<std::tuple<std::uint32_t, std::uint8_t, std::uint8_t>>{{1, 29, 4}, {3, 31, 4}}));

  // Found once: the next pass tells nobody again.
  g.body_pass_at(kDiedAt + 45);
  EXPECT_TRUE(g.notes().empty());
}

// The vow of person 3 stands, but the killer's id leads to no being, so the finding is told and
// the vow is not.
TEST(Fallen, NoVowNoteWhenTheKillerIsGone) {
  Graveside g;
  g.clear_around({1, 3});
  g.t.person(1).x = 5.0;
  g.t.fights().avengers[3] = g.player;
  g.t.world().resource_mut<ids::Ids>().map.erase(g.player);
  g.body_pass_at(kDiedAt + 30);
  ASSERT_EQ(g.notes().size(), 1u);
  EXPECT_EQ(g.notes()[0].kind, 6);
}

// Each row starts from a fresh town with one mourner whose time ends at 3100. That tick still
// counts as mourning and 3101 ends it. A mourner who is held or gone loses the entry without a
// stop order, since someone else has charge of him or he is no longer there.
TEST(Mourners, MournAtTheBodyAndAreLetGoOnceWhenTheirTimeIsUp) {
  const struct {
    const char* name;
    std::uint32_t mourner;
    double from_body;
    std::uint64_t tick;
    std::uint32_t held;
    bool gone;
    bool mourns;      // given the mourn order
    bool speaks;      // with line 30
    bool calmed;      // given the stop order
    bool kept;        // the entry stays
  } cases[] = {
      {"an even mourner at the body speaks", 2, 1.5, 1037, 0, false, true, true, false, true},
      {"an odd mourner at the body is silent", 3, 1.5, 1037, 0, false, true, false, false, true},
      {"a mourner still 2 m off waits", 2, 2.0, 1037, 0, false, false, false, false, true},
      {"time up: stopped once", 2, 1.5, 3101, 0, false, false, false, true, false},
      {"time up to the tick: still mourning", 2, 1.5, 3100, 0, false, true, true, false, true},
      {"held by another: let go silently", 2, 1.5, 1037, 1, false, false, false, false, false},
      {"gone", 2, 1.5, 1037, 0, true, false, false, false, false},
  };
  for (const auto& c : cases) {
    Graveside g;
    g.t.fights().mourning[c.mourner] = Mourner{.x = kBodyX, .z = kBodyZ, .until = 3100};
    people::Person& p = g.t.person(c.mourner);
    p.x = kBodyX + c.from_body;
    p.z = kBodyZ;
    p.held = c.held;
    p.gone = c.gone ? 1 : 0;
    g.mourning_pass_at(c.tick);
    EXPECT_EQ(g.ordered<people::FaceOrder>().size(), c.mourns ? 1u : 0u) << c.name;
    if (c.mourns) {
      EXPECT_EQ(g.orders()[0].sub, kActMourning) << c.name;
    }
    EXPECT_EQ(g.spoken().size(), c.speaks ? 1u : 0u) << c.name;
    if (c.speaks) {
      EXPECT_EQ(g.spoken()[0], (std::tuple<std::uint32_t, std::uint8_t, std::uint8_t>{c.mourner, 30, 3})) << c.name;
    }
    EXPECT_EQ(g.ordered<people::CalmDownOrder>().size(), c.calmed ? 1u : 0u) << c.name;
    EXPECT_EQ(g.t.fights().mourning.contains(c.mourner), c.kept) << c.name;
    // A second pass finds no entry and so gives no order, which shows that the stop order is given
    // once.
    if (!c.kept) {
      g.mourning_pass_at(c.tick + 30);
      EXPECT_TRUE(g.orders().empty()) << c.name;
    }
  }
}

// Through the main fighter system, in a realm where the town's place index (2) differs from the household's
// (0): the law reads a place where the death and the finding name the town, and the player it tells of a
// kinsman's vow where the vow names the killer.
TEST(Fallen, TheLawNotesOfADeathNameTheTownAndTheKiller) {
  // Town 2 and household 0 differ on purpose: with equal indices, a note that named the household
  // in place of the town would pass unnoticed.
  FightersTown t(WorldOptions{}, testing::fighters_town(2));
  constexpr std::uint32_t kTown = 2;
  const std::uint32_t knight = t.add_player(100.0, 100.0);
  t.set_tick(kDiedAt);
  t.enlist(kDead, kModeFight, knight);
  const std::uint32_t fighter = t.fighter_of(kDead);
  // Below the -30 at which a felled fighter dies, so the blow kills at once and does not leave him
  // downed.
  t.get<components::Health>(fighter)->current = -50.0;
  t.world().resource_mut<PersonBlows>().list.push_back(
      PersonBlow{.kind = PersonBlowKind::Felled, .struck = fighter, .attacker = knight});
  // Tick 1001 is no multiple of 15, so the body pass does not run and the note of the death stands
  // alone.
  t.run_fighters(kDiedAt + 1);
  std::vector<law::LawNote>& notes = t.world().resource_mut<law::LawNotes>().list;
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], (law::LawNote{.kind = 3, .flags = 1, .a = kDead, .b = kTown, .c = knight}));
  EXPECT_EQ(t.fights().fallen.at(kDead).town, kTown);
  EXPECT_EQ(t.fights().fallen.at(kDead).household, 0u);
  notes.clear();

  // The goodwife, 10 m off, finds him at the next body pass; she and the farmer have sworn revenge.
  t.person(kDead).gone = 1;
  // 1005 is 67 times 15, so the body pass runs. The note of the finding still carries the tick of
  // the death, 1001.
  t.run_fighters(kDiedAt + 5);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], (law::LawNote{.kind = 6, .a = kDead, .b = kTown, .c = knight, .who = 1,
                                    .tick = static_cast<std::int64_t>(kDiedAt + 1), .x = kBodyX, .z = kBodyZ}));
  EXPECT_EQ(notes[1], (law::LawNote{.kind = 7, .a = kTown, .b = 1, .c = knight}));
  EXPECT_EQ(notes[2], (law::LawNote{.kind = 7, .a = kTown, .b = 2, .c = knight}));
}

}  // namespace fallen_cases
}  // namespace ov_sim::systems::fighters
