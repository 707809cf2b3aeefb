#include "ov_sim/systems/barber.hpp"

#include "ov_sim/systems/items/commands.hpp"
#include "ov_sim/testing/acts_world.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ov_sim::systems::barber {
namespace {

using items::Command;

// Players with a purse and looks; the desk lists who talks with an inn keeper at work.
struct BarberWorld : testing::ActsWorld {
  BarberWorld() { world.insert_resource(BarberDesk{}); }

  std::uint32_t customer(std::uint32_t coins, bool at_inn) {
    const std::uint32_t id = add_player(0.0, 0.0);
    fighting::Gear gear;
    gear.gold = coins;
    Looks looks;
    looks.fields[kHairCut] = 1;
    looks.fields[kHairColour] = 2;
    looks.fields[kBeard] = 3;
    world.insert(entity(id), gear, looks);
    if (at_inn) world.resource_mut<BarberDesk>().ready.insert(id);
    return id;
  }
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

  Tuning& t = w.world.resource_mut<Tuning>();
  t.barber_cut_price = t.barber_colour_price = t.barber_beard_price = t.barber_full_price = 0;
  w.ask(p, 5, 5, 5);
  w.tick();
  EXPECT_EQ(w.events_raised(), 0u);
  EXPECT_EQ(w.looks(p).fields[kHairCut], 1);
}

TEST(Barber, TooFewCoinsKeepTheOldLooksButMarkThePurse) {
  BarberWorld w;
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
  EXPECT_NE(w.world.component_ticks<fighting::Gear>(e)->changed, gear_before);
  EXPECT_EQ(w.world.component_ticks<Looks>(e)->changed, looks_before);
}

TEST(Barber, RefusesAwayFromAnInnKeeperAndWhenDown) {
  BarberWorld w;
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
  w.world.remove_resource<BarberDesk>();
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
  const Case cases[] = {{0, 1, true}, {0, 0, false}, {11, 1, true}, {12, 1, false}, {13, 1, false}};
  for (const Case& c : cases) {
    BarberWorld w;
    const std::uint32_t p = w.customer(0, false);
    w.get<fighting::Combat>(p)->state = c.state;
    w.helmet(p, c.show);
    w.tick();
    EXPECT_EQ(w.looks(p).helmet, c.changes ? c.show : 0) << int{c.state};
    EXPECT_EQ(w.sent<LooksChanged>().size(), c.changes ? 1u : 0u) << int{c.state};
  }
}

}  // namespace
}  // namespace ov_sim::systems::barber
