/*
 * Runs `talk_to_keepers` against a small town and checks who is answered, with which line, and
 * what talk is left behind. `KeeperTown` builds the world; a test sets the clock, keeper or
 * player, queues presses or a talk input, and calls `run`, which returns the lines sent by that
 * run alone. Assertions read both those lines and the stored talks, since a closed keeper sends a
 * line yet opens no talk. State carries over between runs of one town, which the tests on
 * continuing and replacing talks rely on, while the table-driven tests build a new town for each
 * case.
 */
#include "ov_sim/systems/trade/sites/keeper_talks.hpp"

#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ov_sim::systems::trade::sites {
namespace {

using ov_rules::people::schedule::ActivityCode;
using testing::ActsWorld;

// Clock times of day (days; 0.73 is midnight) for an hour.
double time_at(double hour) { return 0.73 + hour / 24.0; }

// Three keepers, persons 0 to 2, of a town: 0 keeps the smithy (site 4096 + 1), 1 the inn (4096 + 2), 2 keeps
// no shop. Players are spawned with what the keeper talks read.
struct KeeperTown {
  ActsWorld w;
  std::uint32_t knight = 0;

  // The order matters: the realm is written and decoded into `TradeData` first, because the
  // `Realm` resource is then pointed at that same decoded realm, so both agree on persons and
  // places.
  KeeperTown() {
    ov_realm::sample::RealmBuilder b;
    const std::uint32_t place = b.add_place({.name = b.text("Home"), .kind = b.text("town"), .radius = 100});
    const std::uint32_t home = b.add_household(place);
    // The records' ids run from 1 to 3, but keepers and presses name persons by index, 0 to 2.
    for (std::uint32_t i = 0; i < 3; ++i) b.add_person(home, {.id = i + 1});
    // Trade kind 0 is a smithy and 3 an inn. Person 2 is named by neither shop, so a talk with
    // that person has no site to offer.
    b.realm().places_trade = {ov_realm::PlaceTrade{
        .shops = {{.value_a = 4097, .value_b = 0, .keeper = 0, .trade_kind = 0},
                  {.value_a = 4098, .value_b = 1, .keeper = 1, .trade_kind = 3}}}};
    w.world.insert_resource(TradeData{trade_tables(b.decode())});
    w.world.insert_resource(UseFor{});
    w.world.insert_resource(Trade{});
    w.world.insert_resource(shop::Shops{});
    w.world.insert_resource(postings::Postings{});
    w.world.insert_resource(law_word::LawWord{});
    w.world.insert_resource(combat::status::PlayWeather{});
    w.world.insert_resource(WorldSeed{});
    w.world.insert_resource(people::PeopleOrders{});
    w.world.resource_mut<world_data::Realm>().realm = w.world.resource<TradeData>()->realm;
    people::People people;
    for (std::uint32_t i = 0; i < 3; ++i) {
      people.persons.push_back(people::placeholder(i, people.default_plan_entries));
      // Both the request loop and the input loop skip a person whose `gone` is not 0, so no one
      // would answer without this.
      people.persons.back().gone = 0;  // in play
    }
    w.world.insert_resource(std::move(people));
    // Noon lies inside [6, 22.5), so a test that leaves the clock alone meets open keepers.
    w.world.resource_mut<SimClock>().day_phase = time_at(12.0);
    knight = add_player();
  }

  // Gear and vitals are added because the system's player query passes over an entity that lacks
  // them, as the `bare` player below shows.
  std::uint32_t add_player() {
    const std::uint32_t id = w.add_player(0.0, 0.0);
    w.world.insert(w.entity(id), fighting::Gear{}, fighting::Vitals{});
    return id;
  }
  people::Person& keeper(std::uint32_t k) { return w.world.resource_mut<people::People>().persons.at(k); }
  // Puts keeper k at a stay in its own building (the shop-hours mark), `away` metres from the stay's spot.
  void keep_shop_hours(std::uint32_t k, double away = 0.0) {
    people::PlanEntry stay;
    stay.place.flag = 1;
    stay.place.point = {.x = 3.0, .z = 4.0};
    people::Person& person = keeper(k);
    // The plan is a shared pointer to a const vector, so it is swapped whole rather than edited,
    // and the other keepers' plans stay as they were.
    person.plan_entries = std::make_shared<const std::vector<people::PlanEntry>>(std::vector{stay});
    person.plan_entry = 0;
    // Only x is shifted, so the distance to the spot is hypot(away, 0), which is `away` itself.
    person.x = 3.0 + away;
    person.z = 4.0;
  }
  void press(std::uint32_t player, std::uint32_t k) { w.world.resource_mut<UseFor>().keepers.emplace_back(player, k); }
  std::vector<TalkLine> run() {
    // Clearing first keeps lines of an earlier run out of the result, so tests may count what one
    // run said.
    w.clear_events();
    w.run<&talk_to_keepers>();
    // Checked on every run, because the queue must end empty even when requests are dropped or
    // there are no tables.
    EXPECT_TRUE(w.world.resource<UseFor>().keepers.empty());
    return w.sent<TalkLine>();
  }
  const std::map<std::uint32_t, Talk>& talks() { return w.world.resource<Trade>().talks; }
};

enum class Answer { None, Closed, Talk };

// A closed keeper answers with the closed form, which the screen turns into "… is asleep"; an open one greets
// the player.
Answer answer_of(const std::vector<TalkLine>& said) {
  if (said.empty()) return Answer::None;
  // Does not stop the test: with several lines the failure is recorded and the first line still
  // decides the answer.
  EXPECT_EQ(said.size(), 1u);
  return said[0].talk_mode == static_cast<std::uint8_t>(TalkMode::Closed) ? Answer::Closed : Answer::Talk;
}

TEST(KeeperTalks, HourOfDayWrapsAtMidnight) {
  EXPECT_EQ(law::hour_of_day(0.98), 6.0);
  EXPECT_EQ(law::hour_of_day(1.98), 6.0);
  EXPECT_EQ(law::hour_of_day(1.6675), 22.5);
  EXPECT_EQ(law::hour_of_day(0.73), 0.0);
}

TEST(KeeperTalks, KeepersAnswerByHoursSleepAndHeed) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string_view label;
    double t;
    bool shop_hours;
    double away = 0.0;
    std::uint8_t act = 0;
    std::uint8_t heed = 0;
    Answer expected;
  };
  // Opening is inclusive and closing exclusive, while the 5.6 m reach is inclusive. Not-a-number
  // fails both hour comparisons, and their negation gives closed. The last case sets both reasons
  // at once: closed is tested before heed, so a fleeing keeper outside his hours still sends the
  // closed line.
  const std::vector<Case> cases = {
      {"06:00 is open", 0.98, true, 0.0, 0, 0, Answer::Talk},
      {"06:00 a day later is open", 1.98, true, 0.0, 0, 0, Answer::Talk},
      {"22:30 is closed", 1.6675, true, 0.0, 0, 0, Answer::Closed},
      {"just before 06:00 is closed", 0.98 - 1e-9, true, 0.0, 0, 0, Answer::Closed},
      {"22:29 is open", time_at(22.49), true, 0.0, 0, 0, Answer::Talk},
      {"a time that is not a number is closed", kNaN, true, 0.0, 0, 0, Answer::Closed},
      {"without shop hours any hour is open", time_at(23.0), false, 0.0, 0, 0, Answer::Talk},
      {"5.6 m from the stay still keeps hours", time_at(23.0), true, 5.6, 0, 0, Answer::Closed},
      {"5.7 m from the stay keeps none", time_at(23.0), true, 5.7, 0, 0, Answer::Talk},
      {"asleep at noon is closed", time_at(12.0), false, 0.0, 19, 0, Answer::Closed},
      {"fleeing ignores the press", time_at(12.0), false, 0.0, 0, 3, Answer::None},
      {"held ignores the press", time_at(12.0), false, 0.0, 0, 6, Answer::None},
      {"confronting still talks", time_at(12.0), false, 0.0, 0, 4, Answer::Talk},
      {"closed comes before heed", time_at(23.0), true, 0.0, 0, 3, Answer::Closed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KeeperTown town;
    town.w.world.resource_mut<SimClock>().day_phase = c.t;
    if (c.shop_hours) town.keep_shop_hours(0, c.away);
    town.keeper(0).act = c.act;
    town.keeper(0).mode = c.heed;
    town.press(town.knight, 0);
    const std::vector<TalkLine> said = town.run();
    EXPECT_EQ(answer_of(said), c.expected);
    if (c.expected == Answer::Closed && said.size() == 1) {
      // No words, no choices, nothing seen or rumoured, and the plain mode: only who and that it is shut.
      EXPECT_EQ(said[0], (TalkLine{.player = town.knight, .person = 0, .talk_mode = 3}));
      EXPECT_TRUE(town.talks().empty());
    }
    EXPECT_EQ(town.talks().contains(town.knight), c.expected == Answer::Talk);
  }
}

// The keeper sleeps in every case, so anyone served gets the closed line; silence therefore shows
// that the player's checks run before the keeper's. States 10 and 11 sit on either side of the
// limit.
TEST(KeeperTalks, PlayersWhoCannotTalkGetNoAnswerEvenFromAClosedKeeper) {
  struct Case {
    std::string_view label;
    std::uint8_t state;
    std::uint32_t horse;
    Answer expected;
  };
  const std::vector<Case> cases = {
      {"standing", 0, 0, Answer::Closed},
      {"thrown (state 10) can still ask", 10, 0, Answer::Closed},
      {"downed", 11, 0, Answer::None},
      {"dead", 13, 0, Answer::None},
      {"riding", 0, 7, Answer::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KeeperTown town;
    town.keeper(0).act = static_cast<std::uint8_t>(ActivityCode::Sleep);
    town.w.get<fighting::Combat>(town.knight)->state = c.state;
    town.w.get<riding::Rider>(town.knight)->horse = c.horse;
    town.press(town.knight, 0);
    EXPECT_EQ(answer_of(town.run()), c.expected);
  }
}

// Each press stops at a different check: the id lookup, the player query, the `gone` mark, and the
// bound on the realm's persons. Keeper 0 would answer a valid player, so the first two silences
// come from the player's side.
TEST(KeeperTalks, RequestsThatFindNobodyAreDropped) {
  KeeperTown town;
  const std::uint32_t bare = town.w.add_player(5.0, 5.0);  // no gear: not a player the talks serve
  town.keeper(2).gone = 1;
  town.press(999, 0);          // no such player
  town.press(bare, 0);
  town.press(town.knight, 2);  // gone
  town.press(town.knight, 3);  // no such person
  EXPECT_TRUE(town.run().empty());
  EXPECT_TRUE(town.talks().empty());
}

// The early return must still clear the queue, or stale presses would be answered once tables
// appear.
TEST(KeeperTalks, NoTablesDropTheQueue) {
  KeeperTown town;
  town.w.world.resource_mut<TradeData>().tables.reset();
  town.press(town.knight, 0);
  EXPECT_TRUE(town.run().empty());
  EXPECT_TRUE(town.talks().empty());
}

TEST(KeeperTalks, NewTalkOffersTheKeepersFirstShop) {
  KeeperTown town;
  town.press(town.knight, 0);
  const std::vector<TalkLine> said = town.run();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].talk_mode, static_cast<std::uint8_t>(TalkMode::Opened));
  EXPECT_EQ(said[0].mode, kTalkOpen);
  EXPECT_FALSE(said[0].text.empty());
  const Talk& talk = town.talks().at(town.knight);
  EXPECT_EQ(talk.person, 0u);
  EXPECT_EQ(talk.site, 4097u);
  EXPECT_EQ(talk.lines, 1u);
  EXPECT_EQ(talk.mode, kTalkOpen);
  EXPECT_TRUE(talk.said.contains("greet"));

  const std::uint32_t other = town.add_player();
  town.press(other, 2);  // keeps no shop: talks, offers nothing
  ASSERT_EQ(town.run().size(), 1u);
  EXPECT_EQ(town.talks().at(other).site, std::nullopt);
}

TEST(KeeperTalks, SameKeeperContinuesAnotherReplaces) {
  KeeperTown town;
  town.press(town.knight, 0);
  town.run();
  // What the trade talk would have changed in between.
  Talk& between = town.w.world.resource_mut<Trade>().talks.at(town.knight);
  between.said["inn"] = "i1";
  between.traded = 1;
  // No shop in this town has site 77, so finding it afterwards proves that a continued talk keeps
  // its site instead of looking it up again.
  between.site = 77;

  town.press(town.knight, 0);
  town.run();
  const Talk continued = town.talks().at(town.knight);
  EXPECT_EQ(continued.person, 0u);
  EXPECT_EQ(continued.site, 77u);
  // The repeated greeting counts as a second line of the same talk.
  EXPECT_EQ(continued.lines, 2u);
  EXPECT_EQ(continued.said.at("inn"), "i1");
  EXPECT_EQ(continued.traded, 1);

  town.press(town.knight, 1);
  const std::vector<TalkLine> said = town.run();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].person, 1u);
  ASSERT_EQ(town.talks().size(), 1u);
  const Talk& replaced = town.talks().at(town.knight);
  EXPECT_EQ(replaced.person, 1u);
  EXPECT_EQ(replaced.site, 4098u);
  EXPECT_EQ(replaced.lines, 1u);
  // Only the new greeting remains; the "inn" entry went with the old talk.
  EXPECT_EQ(replaced.said.size(), 1u);
}

TEST(KeeperTalks, RequestsAreServedInQueueOrder) {
  KeeperTown town;
  const std::uint32_t second = town.add_player();
  town.press(second, 1);
  town.press(town.knight, 0);
  // Each talk is stored before the next request is read, so this press already finds the talk with
  // keeper 1. As the person differs, a new one starts, hence one line rather than two.
  town.press(second, 0);  // replaces the talk it opened a moment ago
  const std::vector<TalkLine> said = town.run();
  ASSERT_EQ(said.size(), 3u);
  EXPECT_EQ(said[0].player, second);
  EXPECT_EQ(said[1].player, town.knight);
  EXPECT_EQ(said[2].player, second);
  EXPECT_EQ(said[2].person, 0u);
  EXPECT_EQ(town.talks().at(second).person, 0u);
  EXPECT_EQ(town.talks().at(second).lines, 1u);
}

TEST(KeeperTalks, SpeakingToAPersonAnewOpensATalkAndUnknownPersonsOpenNone) {
  KeeperTown town;
  // Nothing is pressed here, so the line can only come from the loop over player inputs.
  town.w.input(town.knight).talk = resources::TalkInput{.person = 2};
  ASSERT_EQ(town.run().size(), 1u);
  EXPECT_EQ(town.talks().at(town.knight).person, 2u);

  town.w.input(town.knight).talk = resources::TalkInput{.person = 3};  // past the realm's persons
  EXPECT_TRUE(town.run().empty());
  town.w.input(town.knight).talk = resources::TalkInput{.person = 0xFFFFFFFFu};
  EXPECT_TRUE(town.run().empty());
  // A refused input leaves the talk already held untouched.
  EXPECT_EQ(town.talks().at(town.knight).person, 2u);
}

}  // namespace
}  // namespace ov_sim::systems::trade::sites
