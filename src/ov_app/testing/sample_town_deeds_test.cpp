// The sample world's goods, foes and law as the simulation plays them with the knight's own inputs (the use key,
// the attack key, the talk's replies, the shop's buy and the answers to the watch): the first street's
// household chest, the keepers' shops, the wolves' ground in the wood, and the watch.
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/camps.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/law.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/trade_sites.hpp"
#include "ov_sim/systems/law/answer.hpp"
#include "ov_sim/systems/law/law.hpp"
#include "ov_sim/systems/law/view.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/view/shop_view.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {
namespace {

namespace sim = ov_sim;
namespace law = ov_sim::systems::law;
using sim::systems::people::Person;

constexpr double kMorning = 0.15;
constexpr double kNoon = 0.23;

// The sample town at a time of day that stands still, the knight at his start.
class SampleTownDeeds : public ::testing::Test {
 protected:
  // Starts the town at day phase `phase` of a day that stands still, runs its first second and has the knight's
  // sword put away (folk shy from bare steel).
  void begin(double phase) {
    sim::WorldOptions options;
    options.timeOfDay = sim::TimeOfDay::Day;
    host_.emplace(sample_town_start(options));
    world().resource_mut<sim::SimClock>().day_phase = phase;
    ticks(30);
    sword(false);
  }
  // Draws the sword or puts it away with the sheathe key, and waits for the hand to be done.
  void sword(bool drawn) {
    if (part<sim::fighting::Combat>().sheathed == drawn) {
      sim::resources::PlayerInput in;
      in.sheathe = true;
      tick(in);
    }
    ticks(30);
    ASSERT_EQ(part<sim::fighting::Combat>().sheathed, !drawn);
  }

  // One frame of one tick with `in` as the knight's input; the frame's events are kept.
  void tick(sim::resources::PlayerInput in = {}) {
    in.player = host_->player;
    in.yaw = yaw_;
    const std::uint32_t count = play::sim_host::start_ticks(*host_, 1.0 / 30.0, false);
    play::sim_host::run_local_ticks(*host_, count, [&](std::uint32_t) { return in; });
    play::sim_host::finish_ticks(*host_);
    seen_.insert(seen_.end(), host_->events.begin(), host_->events.end());
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  // A press of the use key, and the ticks after it.
  void use() {
    sim::resources::PlayerInput in;
    in.interact_pressed = true;
    in.interact = true;
    tick(in);
    ticks(5);
  }

  ov_ecs::World& world() { return host_->sim.world; }
  std::uint32_t knight() const { return host_->player; }
  template <class C>
  C& part() {
    return *sim::find_entity_mut(world(), knight())->template get_mut<C>();
  }
  sim::components::Body& body() { return part<sim::components::Body>(); }
  sim::fighting::Gear& gear() { return part<sim::fighting::Gear>(); }
  std::uint32_t things() {
    std::uint32_t n = 0;
    for (const auto& stack : gear().bag) n += stack.is_empty() ? 0 : stack.count;
    return n;
  }
  const ov_realm::Realm& realm() { return *world().resource<sim::world_data::Realm>().realm; }
  const law::Law& the_law() { return world().resource<law::Law>(); }
  const law::LawRecord& record() { return the_law().records.at(knight()); }
  std::int64_t now() { return static_cast<std::int64_t>(world().resource<sim::SimClock>().ticks); }
  const sim::ground::WorldAccess& ground() { return *world().resource<sim::ground::Ground>().access; }

  // Puts the knight at (x, z) on the ground there, at rest, facing (fx, fz).
  void put(double x, double z, double fx, double fz) {
    sim::components::Body& b = body();
    b.x = x;
    b.z = z;
    b.y = ground().floor_height(x, z, std::nullopt);
    b.vx = b.vy = b.vz = 0.0;
    face(fx, fz);
  }
  // Turns the knight to face (x, z): a heading h faces (−sin h, −cos h).
  void face(double x, double z) {
    yaw_ = std::atan2(-(x - body().x), -(z - body().z));
    body().heading = yaw_;
  }

  // The person of realm index `index` in play, none while he is out of it.
  std::optional<Person> person(std::uint32_t index) {
    for (const Person& p : world().resource<sim::systems::people::People>().persons) {
      if (p.realm_index == index && p.gone == 0) return p;
    }
    return std::nullopt;
  }
  // The keeper of the shop `label`.
  std::uint32_t keeper_of(std::string_view label) {
    for (const auto& site : world().resource<sim::systems::trade::sites::TradeData>().tables->sites) {
      if (realm().text(site.name) == label) return site.keeper;
    }
    ADD_FAILURE() << "no shop " << label;
    return 0;
  }

  // Searches household chest `index` of the sample town from a metre before it: a first press looks in, a
  // second takes. Gives the coins it showed.
  std::uint32_t search_chest(std::size_t index) {
    const ov_world::sample::HouseholdChest& chest = ov_world::sample::kSampleTownChests[index];
    const double cx = 64.0 * chest.chunk.i + chest.x, cz = 64.0 * chest.chunk.j + chest.z;
    put(cx, cz - 1.0, cx, cz);
    tick();
    std::size_t from = seen_.size();
    use();
    const std::vector<sim::events::LawNotice> looked = notices(2, from);
    EXPECT_EQ(looked.size(), 1u) << "the first press looks in";
    if (looked.empty()) return 0;
    std::uint32_t coins = 0;
    for (const auto& [kind, count] : looked[0].goods) coins += kind == ov_rules::items::kGold ? count : 0;
    EXPECT_EQ(looked[0].flag, 1) << "taking from a house where people live is stealing";
    EXPECT_EQ(gear().gold, 0u) << "looking takes nothing";
    from = seen_.size();
    use();
    took_ = notices(3, from);
    keys_ = notices(18, from);
    EXPECT_EQ(took_.size(), 1u) << "the second press takes";
    return coins;
  }
  // The worth the law gives what the last search took: the coins, the goods' prices and 5 for a key.
  double taken_worth() {
    double worth = 5.0 * static_cast<double>(keys_.size());
    for (const sim::events::LawNotice& n : took_) {
      for (const auto& [kind, count] : n.goods) {
        worth += kind == ov_rules::items::kGold ? count : count * ov_rules::items::item_def(kind).value;
      }
    }
    return worth;
  }

  // Talks to `keeper` from 1.2 m before him and asks to trade: the shop as it then stands.
  std::optional<sim::view::ShopView> trade_with(std::uint32_t keeper) {
    const std::optional<Person> him = person(keeper);
    if (!him) return std::nullopt;
    const double away = std::atan2(body().x - him->x, body().z - him->z);
    put(him->x + 1.2 * std::sin(away), him->z + 1.2 * std::cos(away), him->x, him->z);
    tick();
    use();
    sim::resources::PlayerInput ask;
    ask.talk = sim::resources::TalkInput{.person = keeper,
                                         .ask = static_cast<std::uint8_t>(sim::systems::trade::TalkReply::Trade)};
    tick(ask);
    ticks(3);
    return sim::view::shop_view_of(world(), knight());
  }
  // Buys one of `kind` at the counter.
  void buy(ov_rules::items::ItemKind kind) {
    sim::resources::PlayerInput in;
    in.command = static_cast<std::uint8_t>(sim::systems::trade::shop::ShopAction::Buy);
    in.p1 = kind;
    tick(in);
    ticks(2);
  }

  // The law's notices to the knight of `kind` among the events seen from `from` on.
  std::vector<sim::events::LawNotice> notices(std::uint8_t kind, std::size_t from = 0) {
    std::vector<sim::events::LawNotice> out;
    for (std::size_t i = from; i < seen_.size(); ++i) {
      const auto* n = seen_[i].get<sim::events::LawNotice>();
      if (n != nullptr && n->player == knight() && n->kind == kind) out.push_back(*n);
    }
    return out;
  }
  // The lines persons said to the knight among the events seen from `from` on, by the speaker.
  std::vector<std::string> said_by(std::uint32_t speaker, std::size_t from = 0) {
    std::vector<std::string> out;
    for (std::size_t i = from; i < seen_.size(); ++i) {
      const auto* c = seen_[i].get<sim::events::PersonCall>();
      if (c != nullptr && c->text && c->speaker == speaker && c->body == knight()) out.emplace_back(*c->text);
    }
    return out;
  }

  ov_platform::testing::ScopedJobWorkers pool_{2};
  std::optional<play::sim_host::SimHost> host_;
  std::vector<sim::events::Event> seen_;
  std::vector<sim::events::LawNotice> took_;
  std::vector<sim::events::LawNotice> keys_;
  double yaw_ = 0.0;  // the knight's look heading, sent with every input
};

// The knight starts with no coins and an empty pack. In the morning, its households out at work, the household
// chest in the smith's and the priest's house of the first street shows what it holds on a first press of the use
// key and gives it up on the second: its coins are counted into his gold. Nobody saw it: the theft of a house
// where people live is reported to the law, due two game hours later. Before then he buys one thing from the
// merchant at his stall, and his gold and pack show it; when the report falls due the town settles it.
TEST_F(SampleTownDeeds, AMorningsChestOfTheFirstStreetFillsThePurseUnseenAndTheMerchantSellsForItBeforeTheReportIsDue) {
  begin(kMorning);
  EXPECT_EQ(gear().gold, 0u) << "no coins at the start";
  EXPECT_EQ(things(), 0u) << "an empty pack at the start";

  // The chest stands in the building its code names, a house of the first street's row.
  const ov_world::sample::HouseholdChest& chest = ov_world::sample::kSampleTownChests[0];
  const std::uint32_t place = chest.building_code >> 11, within = chest.building_code & 0x7FF;
  ASSERT_EQ(place, ov_rules::sample::kTown);
  const ov_realm::RealmBuilding& house = realm().buildings.at(realm().places[place].first_building + within);
  const ov_realm::Point local = house.to_local({64.0 * chest.chunk.i + chest.x, 64.0 * chest.chunk.j + chest.z});
  ASSERT_LT(std::abs(local.x), house.footprint_size.x / 2 - 0.3) << "the chest stands in its house";
  ASSERT_LT(std::abs(local.z), house.footprint_size.z / 2 - 0.3);
  EXPECT_NEAR(house.origin.z, ov_app::sample::kPeopleStartZ - 13.0, 1.0) << "in the row of the first street";

  const std::uint32_t coins = search_chest(0);
  EXPECT_GT(coins, 0u) << "a household chest holds coins";
  EXPECT_EQ(gear().gold, coins) << "the coins are counted into his gold";
  const std::uint32_t carried = things();
  EXPECT_TRUE(notices(0).empty()) << "nobody saw it";
  ASSERT_EQ(the_law().reports.size(), 1u) << "the theft is reported";
  const law::CrimeReport report = the_law().reports[0];
  EXPECT_EQ(report.kind, law::CrimeKind::Theft);
  EXPECT_EQ(report.player, knight());
  EXPECT_EQ(report.place, place);
  EXPECT_DOUBLE_EQ(report.value, taken_worth());
  EXPECT_GT(report.due, now()) << "due later";

  // The merchant at his stall sells him the cheapest thing he can pay for, before the report is due.
  const std::optional<sim::view::ShopView> shop = trade_with(keeper_of("The Stall"));
  ASSERT_TRUE(shop.has_value()) << "the merchant trades";
  std::optional<sim::view::ShopGoods> cheapest;
  for (const sim::view::ShopGoods& g : shop->goods) {
    if (g.count > 0 && g.price <= gear().gold && (!cheapest || g.price < cheapest->price)) cheapest = g;
  }
  ASSERT_TRUE(cheapest.has_value()) << "something he can pay for";
  buy(cheapest->kind);
  EXPECT_EQ(gear().gold, coins - cheapest->price) << "the gold shows it";
  EXPECT_EQ(things(), carried + 1) << "the pack shows it";
  ASSERT_LT(now(), report.due) << "bought before the report is due";

  // The report falls due two game hours after the deed, and the town settles it: it costs him standing.
  const std::size_t before = seen_.size();
  while (now() < report.due + 31 && notices(1, before).empty()) tick();
  const std::vector<sim::events::LawNotice> settled = notices(1, before);
  ASSERT_EQ(settled.size(), 1u) << "settled when due";
  EXPECT_GE(now(), report.due);
  EXPECT_EQ(settled[0].crime, static_cast<std::uint8_t>(law::CrimeKind::Theft));
  EXPECT_TRUE(the_law().reports.empty());
  // Known when someone of the town had him about at the time: then half the fine of a seen theft is on his head.
  if (settled[0].amount) {
    EXPECT_EQ(*settled[0].amount, static_cast<std::uint32_t>(std::lround(0.5 * (report.value + 10.0))));
    EXPECT_DOUBLE_EQ(record().wanted.at(place), 0.5 * (report.value + 10.0));
  } else {
    EXPECT_TRUE(record().wanted.empty());
  }
  EXPECT_LT(world().resource<sim::systems::people::People>().standing_of(static_cast<std::int32_t>(place), knight()),
            0.0)
      << "the town's regard for him fell";
}

// What the knight answers the guard who stops him (the HUD's demand: 1 pay, 2 the cell, 3 run, 4 fight).
struct WatchAnswer {
  std::string_view name;
  law::WatchAct act;
  std::uint32_t gold;  // what he carries when stopped
};

// At noon the baker's child is at home: the chest in the baker's house of the first street is emptied before
// his eyes. The deed is known at once, its fine the worth of what was taken and ten gold, on the knight's head in
// the town; the nearest guard is summoned with a call to stand, walks up to the knight waiting in the street and
// names the fine, and the knight answers by the demand's keys. Paying with the gold for it squares him with the
// town; paying without it does nothing and the guard waits; the cell takes him in (the town's watch house has
// one or not); running makes the bounty half again as large and sets the watch after him.
TEST_F(SampleTownDeeds, ATheftTheHouseholdSeesIsKnownAndTheSummonedGuardNamesTheFineThatThePlayersKeysPayOrRefuse) {
  const WatchAnswer answers[] = {
      {"pays", law::WatchAct::Pay, 100},
      {"cannot pay", law::WatchAct::Pay, 1},
      {"goes to the cell", law::WatchAct::Cell, 0},
      {"runs", law::WatchAct::Run, 0},
  };
  for (const WatchAnswer& answer : answers) {
    SCOPED_TRACE(answer.name);
    seen_.clear();
    begin(kNoon);
    std::size_t from = seen_.size();
    EXPECT_GT(search_chest(2), 0u);
    const std::vector<sim::events::LawNotice> seen = notices(0, from);
    ASSERT_EQ(seen.size(), 1u) << "the theft is seen";
    EXPECT_EQ(seen[0].crime, static_cast<std::uint8_t>(law::CrimeKind::Theft));
    const double owed = taken_worth() + 10.0;
    const auto fine = static_cast<std::uint32_t>(std::ceil(owed));
    EXPECT_EQ(seen[0].amount, static_cast<std::uint32_t>(std::lround(owed)));
    ASSERT_TRUE(seen[0].person.has_value());
    const Person witness = *person(*seen[0].person);
    const ov_world::sample::HouseholdChest& chest = ov_world::sample::kSampleTownChests[2];
    const ov_realm::RealmBuilding& house = realm().buildings.at(chest.building_code);
    const ov_realm::Household& home = realm().households.at(realm().persons[witness.realm_index].household);
    EXPECT_EQ(home.value_a, chest.building_code & 0x7FFu) << "seen by someone of the house";
    const ov_realm::Point at_home = house.to_local({witness.x, witness.z});
    EXPECT_TRUE(std::abs(at_home.x) < house.footprint_size.x / 2 && std::abs(at_home.z) < house.footprint_size.z / 2)
        << "at home";
    EXPECT_DOUBLE_EQ(record().wanted.at(ov_rules::sample::kTown), owed);
    ASSERT_TRUE(record().summons.has_value()) << "a guard is summoned";
    const std::uint32_t guard = record().summons->guard;
    const std::string_view role = realm().text(realm().persons[guard].role);
    EXPECT_TRUE(role == "guard" || role == "watchman") << role;
    EXPECT_FALSE(said_by(guard, from).empty()) << "the guard calls him to stand";
    // He goes out into the first street and waits there.
    put(ov_app::sample::kPeopleStartX, ov_app::sample::kPeopleStartZ, ov_app::sample::kPeopleStartX,
        ov_app::sample::kPeopleStartZ - 1.0);

    // The guard walks up to him and names the fine.
    from = seen_.size();
    for (int t = 0; t < 90 * 30 && record().follower.active == 0; ++t) tick();
    ASSERT_NE(record().follower.active, 0u) << "the guard reached him and stopped him";
    EXPECT_EQ(record().follower.guard, guard);
    const std::optional<Person> at = person(guard);
    ASSERT_TRUE(at.has_value());
    EXPECT_LT(std::hypot(at->x - body().x, at->z - body().z), 3.5);
    const std::vector<std::string> words = said_by(guard, from);
    ASSERT_FALSE(words.empty()) << "the guard names the fine";
    EXPECT_NE(words.back().find(std::to_string(fine)), std::string::npos) << words.back();

    // The demand the HUD shows, and the answer.
    gear().gold = answer.gold;
    ticks(2);
    const std::optional<law::view::LawView> view = law::view::law_view(world(), knight());
    ASSERT_TRUE(view.has_value() && view->demand_by.has_value()) << "the demand is shown";
    EXPECT_EQ(view->demand_fine, fine);
    EXPECT_EQ(view->demand_affordable, answer.gold >= fine);
    from = seen_.size();
    sim::resources::PlayerInput reply;
    reply.quick = static_cast<std::uint8_t>(answer.act);
    tick(reply);
    ticks(5);
    switch (answer.act) {
      case law::WatchAct::Pay:
        if (answer.gold >= fine) {
          EXPECT_EQ(gear().gold, answer.gold - fine);
          ASSERT_EQ(notices(5, from).size(), 1u) << "paid";
          EXPECT_EQ(notices(5, from)[0].amount, fine);
          EXPECT_TRUE(record().wanted.empty()) << "square with the town";
          EXPECT_EQ(record().follower.active, 0u);
          EXPECT_FALSE(said_by(guard, from).empty()) << "the guard sends him on his way";
        } else {
          EXPECT_EQ(gear().gold, answer.gold) << "a knight who cannot pay keeps his gold";
          EXPECT_TRUE(notices(5, from).empty());
          EXPECT_NE(record().follower.active, 0u) << "the guard waits for another answer";
        }
        break;
      case law::WatchAct::Cell:
        // Led to the watch house's cell, or, in a town whose watch house has none, shut in where he stands.
        EXPECT_TRUE(record().custody.has_value() || notices(6, from).size() == 1u) << "taken in";
        EXPECT_FALSE(record().wanted.contains(ov_rules::sample::kTown)) << "the cell pays the bounty";
        EXPECT_EQ(record().follower.active, 0u);
        break;
      case law::WatchAct::Run:
        EXPECT_DOUBLE_EQ(record().wanted.at(ov_rules::sample::kTown), 1.5 * owed) << "the bounty grows by half";
        EXPECT_TRUE(record().hunt.has_value()) << "the watch is after him";
        EXPECT_EQ(notices(11, from).size(), 1u);
        EXPECT_EQ(record().follower.active, 0u);
        break;
      default:
        FAIL();
    }
  }
}

// The wolves' ground in the wood, some 100 m from the knight's start: the camp is the realm's, its pack waits
// out of the world until he comes within 60 m, then stands about its middle. He strikes the nearest wolf with
// his sword, facing it, until it dies by his blows; what it leaves is a wolf's loot, hides and small meat by its
// body, or nothing.
TEST_F(SampleTownDeeds, TheWolvesGroundsPackComesWhenTheKnightNearsAndHisBlowsKillAWolfThatDropsAWolfsLoot) {
  begin(kNoon);
  const auto& camps = world().resource<sim::systems::foes::camps::Camps>();
  ASSERT_EQ(camps.camps.size(), 1u) << "the realm's one foe camp";
  const sim::systems::foes::camps::Camp& camp = camps.camps[0];
  EXPECT_EQ(camp.x, ov_app::sample::kWolfGroundX);
  EXPECT_EQ(camp.z, ov_app::sample::kWolfGroundZ);
  EXPECT_GT(std::hypot(camp.x - ov_app::sample::kPeopleStartX, camp.z - ov_app::sample::kPeopleStartZ), 90.0);
  EXPECT_TRUE(camp.foes.empty()) << "no wolf while the knight is far";

  // Within 60 m of the camp the pack comes, each wolf on the rings about its middle.
  put(camp.x, camp.z - 12.0, camp.x, camp.z);
  ticks(3);
  const auto& pack = world().resource<sim::systems::foes::camps::Camps>().camps[0].foes;
  ASSERT_GE(pack.size(), 2u) << "a pack";
  for (const std::uint32_t id : pack) {
    const auto wolf = sim::find_entity(world(), id);
    ASSERT_TRUE(wolf);
    EXPECT_EQ(wolf->get<sim::components::Kind>()->code, sim::components::kKindWolf);
    const auto* at = wolf->get<sim::components::Body>();
    EXPECT_LE(std::hypot(at->x - camp.x, at->z - camp.z), 3.2) << "by the camp's middle";
  }

  // He goes at the nearest wolf with his sword drawn, striking whenever it is before him, and keeps his
  // strength (a pack could fell him first: this is about his blows).
  sword(true);
  const std::size_t from = seen_.size();
  std::optional<sim::systems::combat::FoeSlain> slain;
  for (int t = 0; t < 60 * 30 && !slain; ++t) {
    part<sim::components::Health>().current = part<sim::components::Health>().maximum;
    const auto& foes = world().resource<sim::systems::foes::camps::Camps>().camps[0].foes;
    double nearest = 1e9;
    std::optional<std::array<double, 2>> at;
    for (const std::uint32_t id : foes) {
      const auto wolf = sim::find_entity(world(), id);
      if (!wolf) continue;
      const auto* b = wolf->get<sim::components::Body>();
      const double d = std::hypot(b->x - body().x, b->z - body().z);
      if (d < nearest) nearest = d, at = std::array{b->x, b->z};
    }
    ASSERT_TRUE(at.has_value()) << "a wolf to strike";
    face((*at)[0], (*at)[1]);
    sim::resources::PlayerInput in;
    in.move_y = nearest > 1.6 ? 1.0 : 0.0;
    in.attack_pressed = nearest < 2.5 && t % 12 == 0;
    in.attack = in.attack_pressed;
    tick(in);
    for (std::size_t i = from; i < seen_.size() && !slain; ++i) {
      if (const auto* e = seen_[i].get<sim::systems::combat::FoeSlain>()) slain = *e;
    }
  }
  ASSERT_TRUE(slain.has_value()) << "a wolf fell";
  EXPECT_EQ(slain->attacker, knight()) << "by his blows";
  ticks(2);

  // A wolf's loot: at most one hides and one or two small meats, each within 0.9 m of the body; or nothing.
  std::uint32_t hides = 0, meat = 0;
  for (std::size_t i = from; i < seen_.size(); ++i) {
    const auto* drop = seen_[i].get<sim::belongings::LootDropped>();
    if (drop == nullptr || std::hypot(drop->x - slain->x, drop->z - slain->z) > 3.0) continue;
    EXPECT_LE(std::hypot(drop->x - slain->x, drop->z - slain->z), 0.9 + 1e-9);
    if (drop->kind == ov_rules::items::kHides) {
      hides += drop->count;
    } else if (drop->kind == ov_rules::items::kMeatSmall) {
      meat += drop->count;
      EXPECT_LE(drop->count, 2u);
    } else {
      ADD_FAILURE() << "a wolf drops no item of kind " << static_cast<int>(drop->kind);
    }
  }
  EXPECT_LE(hides, 1u);
  EXPECT_LE(meat, 2u);
}

}  // namespace
}  // namespace ov_app::testing
