/*
 * Runs `barber_system` in a small world with two keepers and checks what it charges, changes,
 * refuses or silently drops. `BarberWorld` holds the trade tables, people and talks, which a test
 * can bend before it asks. `customer` gives a player coins, looks and a talk, `ask` or `helmet`
 * fills that player's input, and `tick` runs the system; the outcome is read from the events, the
 * purse and the looks. Input must be written again before another tick, as `tick` clears it.
 */
#include "ov_sim/systems/barber.hpp"

#include "ov_sim/records/item_commands.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ov_sim::systems::barber {
namespace {

using items::Command;

// The inn (site 5, kept by person 40) and the smithy (site 6, kept by person 41) of place 0, both keepers at
// work at noon.
constexpr std::uint32_t kInnSite = 5;
constexpr std::uint32_t kSmithySite = 6;
constexpr std::uint32_t kInnKeeper = 40;
constexpr std::uint32_t kSmith = 41;

// The single plan entry runs from 4 to 28, the whole span of the people's hour, so a keeper made
// here stays at work whatever `last_hour` a test sets. `act` repeats the entry's activity, and a
// test can alter one without the other.
people::Person keeper_at_work(std::uint32_t index, ov_rules::people::schedule::ActivityCode act) {
  people::PlanEntry stay;
  stay.start = 4.0;
  stay.end = 28.0;
  stay.activity = act;
  stay.place.kind = ov_rules::people::schedule::kind_code(ov_rules::people::schedule::SpotKind::Work);
  people::Person p;
  p.realm_index = index;
  p.plan_entries = std::make_shared<const std::vector<people::PlanEntry>>(std::vector<people::PlanEntry>{stay});
  p.plan_entry = 0;
  p.act = static_cast<std::uint8_t>(act);
  return p;
}

// Players with a purse and looks, each talking with the inn keeper or the smith.
struct BarberWorld : testing::ActsWorld {
  BarberWorld() {
    auto tables = std::make_shared<trade::sites::TradeTables>();
    tables->sites.resize(2);
    tables->sites[0].site_id = kInnSite;
    tables->sites[0].keeper = kInnKeeper;
    tables->sites[0].kind = 3;
    tables->sites[1].site_id = kSmithySite;
    tables->sites[1].keeper = kSmith;
    tables->sites[1].kind = 0;
    // Place 0 owns the sites from 0 up to but not including 2, so another site in the list means
    // raising that end as well.
    tables->site_starts = {0, 2};
    world.insert_resource(trade::sites::TradeData{std::move(tables)});
    world.insert_resource(trade::Trade{});
    world.insert_resource(trade::shop::Shops{});
    people::People people;
    people.persons.push_back(keeper_at_work(kInnKeeper, ov_rules::people::schedule::ActivityCode::Serve));
    people.persons.push_back(keeper_at_work(kSmith, ov_rules::people::schedule::ActivityCode::Hammer));
    people.last_hour = 12.0;
    world.insert_resource(std::move(people));
  }

  // The looks start as cut 1, colour 2, beard 3, so asking for 1, 2, 3 changes nothing. The talk
  // is stored directly under the player id, whatever the player's position.
  std::uint32_t customer(std::uint32_t coins, bool at_inn) {
    const std::uint32_t id = add_player(0.0, 0.0);
    fighting::Gear gear;
    gear.gold = coins;
    Looks looks;
    looks.fields[kHairCut] = 1;
    looks.fields[kHairColour] = 2;
    looks.fields[kBeard] = 3;
    world.insert(entity(id), gear, looks);
    trade::Talk talk;
    talk.person = at_inn ? kInnKeeper : kSmith;
    talk.site = at_inn ? kInnSite : kSmithySite;
    world.resource_mut<trade::Trade>().put(id, talk);
    return id;
  }
  // Slot 0 is the inn keeper by order of insertion; once a test erases it, the smith sits there.
  people::Person& inn_keeper() { return world.resource_mut<people::People>().persons[0]; }
  void ask(std::uint32_t id, std::uint8_t cut, std::uint8_t colour, std::uint8_t beard) {
    resources::PlayerInput& in = input(id);
    in.command = static_cast<std::uint8_t>(Command::Barber);
    in.p1 = cut;
    in.p2 = colour;
    in.p3 = beard;
  }
  void helmet(std::uint32_t id, std::uint8_t show) {
    resources::PlayerInput& in = input(id);
    in.command = static_cast<std::uint8_t>(Command::ShowHelmet);
    in.p1 = show;
  }
  // Events are cleared before the run and inputs after it, so what a test reads next comes from
  // this one run and the request is not served twice.
  void tick() {
    clear_events();
    run<&barber_system>();
    clear_inputs();
  }
  std::uint32_t gold(std::uint32_t id) { return get<fighting::Gear>(id)->gold; }
  const Looks& looks(std::uint32_t id) { return *get<Looks>(id); }
  std::size_t events_raised() { return world.resource<events::Events>().log.size(); }
};

TEST(Barber, PricesOneChangeAloneAndTwoOrThreeAsAFullChange) {
  struct Case {
    const char* name;
    std::uint8_t cut, colour, beard;
    std::uint32_t price;
  };
  // One change costs its own price, but two or three cost a flat 35: beard and colour would add up
  // to 15 + 10 = 25, and all three to 45.
  const Case cases[] = {
      {"cut", 5, 2, 3, 20},
      {"colour", 1, 5, 3, 10},
      {"beard", 1, 2, 5, 15},
      {"beard and colour", 1, 5, 5, 35},
      {"all three", 5, 5, 5, 35},
  };
  for (const Case& c : cases) {
    BarberWorld w;
    const std::uint32_t p = w.customer(100, true);
    w.ask(p, c.cut, c.colour, c.beard);
    w.tick();
    EXPECT_EQ(w.sent<BarberResult>(), (std::vector<BarberResult>{{p, c.price, BarberOutcome::Done}})) << c.name;
    EXPECT_EQ(w.sent<LooksChanged>(), (std::vector<LooksChanged>{{p}})) << c.name;
    EXPECT_EQ(w.gold(p), 100u - c.price) << c.name;
    EXPECT_EQ(w.looks(p).fields[kHairCut], c.cut) << c.name;
    EXPECT_EQ(w.looks(p).fields[kBeard], c.beard) << c.name;
  }
}

TEST(Barber, IgnoresRequestsThatChangeNothingOrCostNothing) {
  BarberWorld w;
  const std::uint32_t p = w.customer(100, true);
  w.ask(p, 1, 2, 3);
  w.tick();
  EXPECT_EQ(w.events_raised(), 0u);

  // With the four prices at 0 the request does ask for new looks, yet it is dropped without an
  // event and the cut stays 1.
  Tuning& t = w.world.resource_mut<Tuning>();
  t.barber_cut_price = t.barber_colour_price = t.barber_beard_price = t.barber_full_price = 0;
  w.ask(p, 5, 5, 5);
  w.tick();
  EXPECT_EQ(w.events_raised(), 0u);
  EXPECT_EQ(w.looks(p).fields[kHairCut], 1);
}

TEST(Barber, ARequestThatChangesNothingLeavesThePurseUnmarked) {
  BarberWorld w;
  const std::uint32_t p = w.customer(100, true);
  const ov_ecs::Entity e = w.entity(p);
  ov_ecs::Schedule s = w.schedule<&barber_system>();
  // This run has no request and gives the change tick to compare with.
  s.run(w.world);
  const ov_ecs::Tick gear_before = w.world.component_ticks<fighting::Gear>(e)->changed;
  w.ask(p, 1, 2, 3);  // the looks the customer already has
  w.clear_events();
  s.run(w.world);
  EXPECT_EQ(w.events_raised(), 0u);
  // An equal tick shows that the system did not even mark the purse as changed, which comparing
  // the gold could not show.
  EXPECT_EQ(w.world.component_ticks<fighting::Gear>(e)->changed, gear_before);
}

TEST(Barber, TooFewCoinsKeepTheOldLooksButMarkThePurse) {
  BarberWorld w;
  // One coin short of the full price of 35.
  const std::uint32_t p = w.customer(34, true);
  const ov_ecs::Entity e = w.entity(p);
  ov_ecs::Schedule s = w.schedule<&barber_system>();
  s.run(w.world);
  const ov_ecs::Tick gear_before = w.world.component_ticks<fighting::Gear>(e)->changed;
  const ov_ecs::Tick looks_before = w.world.component_ticks<Looks>(e)->changed;
  w.ask(p, 5, 5, 5);
  w.clear_events();
  s.run(w.world);
  EXPECT_EQ(w.sent<BarberResult>(), (std::vector<BarberResult>{{p, 0, BarberOutcome::TooPoor}}));
  EXPECT_EQ(w.world.get<fighting::Gear>(e)->gold, 34u);
  EXPECT_EQ(w.world.get<Looks>(e)->fields[kHairCut], 1);
  // The purse counts as changed though its gold is still 34, while the looks do not, so code that
  // watches for changed `Gear` also sees a failed purchase.
  EXPECT_NE(w.world.component_ticks<fighting::Gear>(e)->changed, gear_before);
  EXPECT_EQ(w.world.component_ticks<Looks>(e)->changed, looks_before);
}

TEST(Barber, RefusesAwayFromAnInnKeeperAndWhenDown) {
  BarberWorld w;
  // Both customers can pay many times over, so the price cannot be the reason for either refusal.
  const std::uint32_t smith_talk = w.customer(1000, false);
  const std::uint32_t downed = w.customer(1000, true);
  w.get<fighting::Combat>(downed)->state = fighting::kCombatDown;
  w.ask(smith_talk, 5, 5, 5);
  w.ask(downed, 5, 5, 5);
  w.tick();
  EXPECT_EQ(w.sent<BarberResult>(), (std::vector<BarberResult>{{smith_talk, 0, BarberOutcome::Refused},
                                                                {downed, 0, BarberOutcome::Refused}}));
  EXPECT_EQ(w.gold(smith_talk), 1000u);
  EXPECT_EQ(w.gold(downed), 1000u);
}

TEST(Barber, WithoutTradeDataRequestsAreDropped) {
  BarberWorld w;
  const std::uint32_t p = w.customer(100, true);
  // Null tables differ from a refusal: no result is sent at all, where a refused request gets a
  // `Refused` with price 0.
  w.world.resource_mut<trade::sites::TradeData>().tables.reset();
  w.ask(p, 5, 5, 5);
  w.tick();
  EXPECT_EQ(w.events_raised(), 0u);
}

TEST(Barber, TheHelmetSwitchIsFreeAndIgnoredWhenFallenOrBeingRevived) {
  struct Case {
    std::uint8_t state;
    std::uint8_t show;
    bool changes;
  };
  // Asking for 0 in state 0 is no change, as the helmet already stands at 0, so no `LooksChanged`
  // is sent. State 11 still allows the switch; 12 and 13 do not.
  const Case cases[] = {{0, 1, true}, {0, 0, false}, {11, 1, true}, {12, 1, false}, {13, 1, false}};
  for (const Case& c : cases) {
    BarberWorld w;
    // No coins and a talk with the smith: the switch needs neither a purse nor the inn.
    const std::uint32_t p = w.customer(0, false);
    w.get<fighting::Combat>(p)->state = c.state;
    w.helmet(p, c.show);
    w.tick();
    EXPECT_EQ(w.looks(p).helmet, c.changes ? c.show : 0) << int{c.state};
    EXPECT_EQ(w.sent<LooksChanged>().size(), c.changes ? 1u : 0u) << int{c.state};
  }
}

TEST(Barber, TheInnKeeperCutsOnlyWithinTheInnsHoursUnlessItIsAlwaysOpen) {
  struct Case {
    double hour;  // the people's hour, 4 to 28
    bool always_open;
    BarberOutcome result;
  };
  // Opening is inclusive and closing exclusive: 9.0 is served and 23.4 is not. Hours run on past
  // midnight, so 25.0 is one in the morning. The keeper's plan still covers it, which leaves the
  // inn's hours as the cause of the refusal.
  const Case cases[] = {
      {8.99, false, BarberOutcome::Refused}, {9.0, false, BarberOutcome::Done},
      {23.39, false, BarberOutcome::Done},   {23.4, false, BarberOutcome::Refused},
      {25.0, false, BarberOutcome::Refused}, {8.0, true, BarberOutcome::Done},
      {25.0, true, BarberOutcome::Done},
  };
  for (const Case& c : cases) {
    BarberWorld w;
    if (c.always_open) {
      auto tables = std::make_shared<trade::sites::TradeTables>(*w.world.resource<trade::sites::TradeData>().tables);
      tables->sites[0].flag0 = true;
      w.world.resource_mut<trade::sites::TradeData>().tables = std::move(tables);
    }
    w.world.resource_mut<people::People>().last_hour = c.hour;
    const std::uint32_t p = w.customer(100, true);
    w.ask(p, 5, 2, 3);
    w.tick();
    const std::uint32_t price = c.result == BarberOutcome::Done ? 20 : 0;
    EXPECT_EQ(w.sent<BarberResult>(), (std::vector<BarberResult>{{p, price, c.result}})) << c.hour << c.always_open;
  }
}

TEST(Barber, RefusesWhenTheInnKeeperIsNotAtWorkOrTheTalkIsNotAtTheInn) {
  struct Case {
    const char* name;
    void (*set_up)(BarberWorld&, std::uint32_t player);
  };
  // A case breaks one link between the customer and a serving keeper, at noon and with coins to
  // spare. After "not about" the smith fills slot 0, so a keeper looked up by slot would be the
  // wrong person.
  const Case cases[] = {
      {"asleep", [](BarberWorld& w, std::uint32_t) { w.inn_keeper().act = 19; }},
      {"gone", [](BarberWorld& w, std::uint32_t) { w.inn_keeper().gone = 1; }},
      {"held by the watch", [](BarberWorld& w, std::uint32_t) { w.inn_keeper().held = 9; }},
      {"idling at home",
       [](BarberWorld& w, std::uint32_t) {
         // The spot kind stays Work here; the activity, in both the plan and `act`, is what
         // differs from a serving keeper.
         w.inn_keeper() = keeper_at_work(kInnKeeper, ov_rules::people::schedule::ActivityCode::Idle);
       }},
      {"with no plan step", [](BarberWorld& w, std::uint32_t) { w.inn_keeper().plan_entry.reset(); }},
      {"not about", [](BarberWorld& w, std::uint32_t) { w.world.resource_mut<people::People>().persons.erase(
                                                            w.world.resource_mut<people::People>().persons.begin()); }},
      {"no talk", [](BarberWorld& w, std::uint32_t p) { w.world.resource_mut<trade::Trade>().take(p); }},
      {"a talk that offers no site",
       [](BarberWorld& w, std::uint32_t p) { w.world.resource_mut<trade::Trade>().talks.at(p).site.reset(); }},
      {"a site not in the tables",
       [](BarberWorld& w, std::uint32_t p) { w.world.resource_mut<trade::Trade>().talks.at(p).site = 4096 + 5; }},
  };
  for (const Case& c : cases) {
    BarberWorld w;
    const std::uint32_t p = w.customer(100, true);
    // Must follow `customer`, because the talk cases edit the talk it stored.
    c.set_up(w, p);
    w.ask(p, 5, 5, 5);
    w.tick();
    EXPECT_EQ(w.sent<BarberResult>(), (std::vector<BarberResult>{{p, 0, BarberOutcome::Refused}})) << c.name;
    EXPECT_EQ(w.gold(p), 100u) << c.name;
  }
}

}  // namespace
}  // namespace ov_sim::systems::barber
