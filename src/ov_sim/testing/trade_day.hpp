// This file defines `TradeDay`, one scripted day of a knight's trade and postings in a whole simulation, and
// `play_trade_day`, which plays it. The realm is the people's test town made a trading realm: the town
// "Konungsheim" with its inn, smithy, a fence and the merchant's pottery stall, the village "Bakkeby" with an inn, a
// second town "Westholm" with a general store, a notice board in each, and a cave camp of the dead south-east of the
// first town. The script goes through the whole tick with the knight's input records only, but for a few
// acts of the world that are no part of trade (the foes of the camp falling, the clock set to an hour):
//
//   noon    talks to the inn keeper (an interact press), asks the news and says goodbye; opens trade with the
//           merchant at his stall, haggles, buys two pots and sells one back; buys the goods a notice wants; reads the
//           board and takes a camp notice, a letter, the goods notice and one more; hands in the goods and is paid;
//   after   clears the camp, greets the letter's recipient, comes back to the board and is paid for both;
//   night   knocks at the smithy's barred door and trades through it after hours; rents a room at the inn
//           and sleeps the night away; the fourth posting lapses three days after it was taken.
//
// Each tick is kept with a label naming the act it belongs to, its events, the knight's coins after it and
// the digest of the world's resources (`step_digest`), so that the script test checks the acts' events and
// the determinism test compares the digests of two runs.
//
// Header only: it needs the rules' and the world's test libraries, which only the test programs link.
#pragma once

#include "ov_base/math.hpp"
#include "ov_rules/items.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/law_word.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/people.hpp"
#include "ov_sim/records/postings.hpp"
#include "ov_sim/seed.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/foes/camps.hpp"
#include "ov_sim/systems/postings/actions.hpp"
#include "ov_sim/systems/postings/board_view.hpp"
#include "ov_sim/systems/postings/notices.hpp"
#include "ov_sim/systems/trade/shop/shop.hpp"
#include "ov_sim/systems/trade/sites/build.hpp"
#include "ov_sim/systems/trade/sites/serving.hpp"
#include "ov_sim/systems/trade/talks.hpp"
#include "ov_sim/testing/props_chunk.hpp"
#include "ov_sim/testing/replay.hpp"
#include "ov_sim/testing/town_sim.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ov_sim::testing {

namespace trade_day {

namespace rules = ov_rules::items;
using systems::postings::Notice;
using systems::postings::NoticeKind;

// The realm's places besides the people's town: the second town, added last.
inline constexpr std::uint32_t kTown = ov_rules::sample::kTown;
inline constexpr std::uint32_t kVillage = ov_rules::sample::kVillage;
inline constexpr std::uint32_t kWestholm = 3;

// The sites: place × 4096 + the shop's number.
inline constexpr std::uint32_t kInnSite = 1;
inline constexpr std::uint32_t kSmithySite = 2;
inline constexpr std::uint32_t kFenceSite = 3;
inline constexpr std::uint32_t kStoreSite = 4;
inline constexpr std::uint32_t kVillageInnSite = kVillage * 4096 + 1;
inline constexpr std::uint32_t kWestholmStoreSite = kWestholm * 4096 + 1;

// Where things stand in the town: the board, the smithy's door (the building's entrance faces east, +x) and
// the camp, a cave camp of the dead: three foes, level 4.
inline constexpr double kBoardX = 100.0;
inline constexpr double kBoardZ = -60.0;
inline constexpr double kSmithyDoorX = 120.0;
inline constexpr double kSmithyDoorZ = -110.0;
inline constexpr double kCampX = 300.0;
inline constexpr double kCampZ = -300.0;
// The day the script starts on is the first from this one on whose town board offers what the script takes.
inline constexpr std::uint32_t kFirstDay = 2;

// The first person of `role` living in `place`.
inline std::uint32_t person_of_role(const ov_realm::Realm& realm, std::string_view role, std::uint32_t place) {
  for (std::uint32_t p = 0; p < realm.persons.size(); ++p) {
    if (realm.persons[p].place == place && realm.text(realm.persons[p].role) == role) return p;
  }
  ov_base::fatal("no {} in place {}", role, place);
}

// The realm described above.
inline std::shared_ptr<const ov_realm::Realm> trading_realm() {
  auto realm = std::make_shared<ov_realm::Realm>(*ov_rules::sample::town_realm());
  const auto text = [&](std::string_view word) {
    realm->strings.emplace_back(word);
    return static_cast<std::uint32_t>(realm->strings.size() - 1);
  };
  // The second town, west along the road, with nobody living there.
  ov_realm::RealmPlace westholm;
  westholm.name = text("Westholm");
  westholm.kind = text("town");
  westholm.centre = {-2000.0, 0.0};
  westholm.radius = 120.0;
  westholm.first_building = static_cast<std::uint32_t>(realm->buildings.size());
  realm->places.push_back(westholm);
  realm->places_persons.resize(realm->places.size());
  if (!realm->nets.empty()) realm->nets.resize(std::max(realm->nets.size(), realm->places.size()), realm->nets.back());

  realm->places_trade.assign(realm->places.size(), ov_realm::PlaceTrade{});
  ov_realm::PlaceTrade& town = realm->places_trade[kTown];
  town.shops = {
      {.value_a = kInnSite,
       .value_b = ov_rules::sample::kTownInn,
       .keeper = person_of_role(*realm, "innkeeper", kTown),
       .label = text("The Crown"),
       .trade_kind = 3,
       .flag_b = true},
      {.value_a = kSmithySite,
       .value_b = ov_rules::sample::kTownSmithy,
       .keeper = person_of_role(*realm, "smith", kTown),
       .label = text("The Smithy"),
       .trade_kind = 0,
       .flag_b = true},
      {.value_a = kFenceSite, .keeper = person_of_role(*realm, "porter", kTown), .trade_kind = 10},
      {.value_a = kStoreSite, .keeper = person_of_role(*realm, "merchant", kTown), .trade_kind = 7},
  };
  town.spots = {{kBoardX, kBoardZ, 0.0, 1.0}};
  ov_realm::PlaceTrade& village = realm->places_trade[kVillage];
  village.shops = {
      {.value_a = kVillageInnSite, .value_b = 0, .keeper = person_of_role(*realm, "elder", kVillage), .trade_kind = 3}};
  village.spots = {{2010.0, -30.0, 0.0, 1.0}};
  ov_realm::PlaceTrade& west = realm->places_trade[kWestholm];
  west.shops = {{.value_a = kWestholmStoreSite,
                 .keeper = person_of_role(*realm, "hunter", ov_rules::sample::kHamlet),
                 .trade_kind = 1}};
  west.spots = {{-1990.0, 0.0, 0.0, 1.0}};

  realm->header.centre = 0;
  realm->header.half_extent = 4000.0;
  realm->header.centre_point = ov_realm::Point{0.0, 0.0};
  realm->header.extra_value = 4000.0;
  return realm;
}

// The cave camp the script clears.
inline systems::foes::camps::Camp cave_camp() {
  return systems::foes::camps::Camp{
      .x = kCampX, .z = kCampZ, .level = 4, .size = 3, .remaining = 3, .named = true, .tier = 1, .band = 0};
}

// A flat chunk holding the smithy's entrance door: it belongs to building 2 of the town (room key 2), opens
// to the east and is locked outside the house's hours (locking 1).
inline std::shared_ptr<const ov_world::chunk_data::ChunkData> smithy_door_chunk() {
  ov_world::sample::ChunkBytes door;
  door.varint(0).u8(0).zigzag(0).zigzag(256).u8(0).varint(0).varint(0).varint(0);  // owner, second point, sizes
  door.u8(1 | (1 << 3)).zigzag(-1).zigzag(0).u8(0).varint(ov_rules::sample::kTownSmithy).u8(0);
  return props_chunk({1, -2}, {{.kind = 1, .id = 7, .x = kSmithyDoorX, .z = kSmithyDoorZ, .payload = door.take()}});
}

// What the script takes from the town board on its day.
struct DayChoice {
  std::uint32_t day = 0;
  Notice camp{};
  Notice letter{};
  Notice goods{};
  Notice lapsing{};              // a fourth notice, left to lapse
  std::uint32_t goods_site = 0;  // the site that sells the goods that day
};

// The first day from `kFirstDay` on whose town board holds a notice of the cave camp, a letter to someone of
// the village, goods that an inn of the realm or the smithy has enough of that day, and a fourth notice that
// is no beast's.
inline DayChoice choose_day(std::shared_ptr<const ov_realm::Realm> shared, const systems::foes::camps::Camps& camps,
                            const Tuning& tuning, std::uint32_t seed) {
  const auto tables = systems::trade::sites::trade_tables(std::move(shared));
  const law_word::LawWord law{};
  const systems::people::People people{};
  const systems::trade::shop::Shops shops{};
  for (std::uint32_t day = kFirstDay; day < kFirstDay + 400; ++day) {
    const systems::postings::PostingsContext context{
        .data = *tables, .camps = camps, .law = law, .people = people, .tuning = tuning, .seed = seed, .day = day};
    const std::vector<Notice> notices = systems::postings::make_notices(context, camps.camps.size(), kTown, day);
    DayChoice choice{.day = day};
    bool camp = false;
    bool letter = false;
    bool goods = false;
    std::optional<Notice> fourth;
    const systems::trade::shop::ShopView view{
        .tables = *tables, .people = people, .law_word = law, .hour = 12.0, .seed = seed, .day = day};
    for (const Notice& n : notices) {
      const auto kind = static_cast<NoticeKind>(n.kind);
      if (kind == NoticeKind::Camp && n.camp == 0u && !camp) {
        choice.camp = n;
        camp = true;
      } else if (kind == NoticeKind::Letter && !letter && n.recipient &&
                 tables->realm->persons[*n.recipient].place == kVillage) {
        choice.letter = n;
        letter = true;
      } else if (kind == NoticeKind::Goods && !goods) {
        for (const std::uint32_t site : {kInnSite, kSmithySite, kVillageInnSite}) {
          const auto* at = systems::trade::sites::site_by_id(*tables, site);
          const auto stock = systems::trade::shop::stock_of_site(view, shops, *at);
          if (systems::trade::shop::available(stock, n.item) >= n.count.value_or(99)) {
            choice.goods = n;
            choice.goods_site = site;
            goods = true;
            break;
          }
        }
        if (!goods && !fourth) fourth = n;
      } else if (kind != NoticeKind::Landmark && !fourth) {
        fourth = n;
      }
    }
    if (camp && letter && goods && fourth) {
      choice.lapsing = *fourth;
      return choice;
    }
  }
  ov_base::fatal("no day of the town board offers the script's notices");
}

}  // namespace trade_day

// One tick of the script.
struct TradeDayTick {
  std::string label;                  // the act the tick belongs to
  std::vector<events::Event> events;  // what it sent (the texts of `PersonCall` point into the world: not kept)
  std::uint32_t gold = 0;             // the knight's coins after it
  std::uint32_t day = 0;              // the day after it
  std::uint64_t digest = 0;           // `step_digest` after it

  template <class E>
  std::vector<E> sent() const {
    std::vector<E> out;
    for (const events::Event& e : events) {
      if (const E* v = e.get<E>()) out.push_back(*v);
    }
    return out;
  }
};

class TradeDay {
 public:
  TownSim town{12.0, trade_day::trading_realm()};
  std::uint32_t knight = 0;
  std::uint32_t innkeeper = 0;
  std::uint32_t smith = 0;
  std::uint32_t merchant = 0;  // keeps the general store, a stall in the market
  trade_day::DayChoice choice{};
  double buy_factor = 0.0;  // the town's standing factor for the knight when he buys at the stall
  std::vector<TradeDayTick> ticks{};
  std::string label = "start";
  std::set<std::pair<std::int32_t, std::int32_t>> loaded_{};  // chunks loaded beyond the town's ground

  TradeDay() {
    ov_ecs::World& world = town.sim().world;
    const ov_realm::Realm& realm = *world.resource<world_data::Realm>().realm;
    innkeeper = trade_day::person_of_role(realm, "innkeeper", trade_day::kTown);
    smith = trade_day::person_of_role(realm, "smith", trade_day::kTown);
    merchant = trade_day::person_of_role(realm, "merchant", trade_day::kTown);
    add_chunk(world, trade_day::smithy_door_chunk());
    auto& camps = world.resource_mut<systems::foes::camps::Camps>();
    camps.camps.clear();
    camps.finds.clear();
    camps.camps.push_back(trade_day::cave_camp());
    choice = trade_day::choose_day(world.resource<world_data::Realm>().realm, camps, world.resource<Tuning>(),
                                   world.resource<WorldSeed>().value);
    world.resource_mut<DayClock>().day = choice.day;
    knight = town.add_player(trade_day::kBoardX, trade_day::kBoardZ - 20.0);
    gear().gold = 500;
  }

  ov_ecs::World& world() { return town.sim().world; }
  fighting::Gear& gear() { return *find_entity_mut(world(), knight)->get_mut<fighting::Gear>(); }
  components::Body& body() { return *find_entity_mut(world(), knight)->get_mut<components::Body>(); }

  // Puts the knight at (x, z), facing the point (tx, tz).
  void stand(double x, double z, double tx, double tz) {
    town.move_player(knight, x, z);
    body().heading = ov_base::atan2(-(tx - x), -(tz - z));
  }
  // Loads flat ground over the chunks within `reach` chunks of (x, z) that are not loaded yet.
  void load_round(double x, double z, std::int32_t reach) {
    const ov_world::ChunkCoord c = ov_world::ChunkCoord::containing(x, z);
    for (std::int32_t j = c.j - reach; j <= c.j + reach; ++j) {
      for (std::int32_t i = c.i - reach; i <= c.i + reach; ++i) {
        const bool town_ground = i >= -7 && i <= 6 && j >= -7 && j <= 6;
        if (!town_ground && loaded_.insert({i, j}).second) add_chunk(world(), town_sim_internal::flat_chunk({i, j}));
      }
    }
  }
  // Puts the knight half a metre east of realm person `person`, where the people have him, facing him. A
  // person the people do not have about yet is waited for at his home place, with flat ground loaded there.
  void stand_by(std::uint32_t person) {
    const ov_realm::Realm& realm = *world().resource<world_data::Realm>().realm;
    const ov_realm::Point home = realm.places[realm.persons[person].place].centre;
    const auto about = [&] { return world().resource<systems::people::People>().find(person); };
    if (!about()) {
      load_round(home.x, home.z, 5);
      stand(home.x + 3.0, home.z + 3.0, home.x, home.z);
      for (int k = 0; k < 300 && !about(); ++k) tick({});
    }
    const std::optional<std::size_t> slot = about();
    if (!slot) {
      ov_base::fatal("person {} ({} of place {}) is not about at hour {}", person,
                     realm.text(realm.persons[person].role), realm.persons[person].place,
                     world().resource<systems::people::People>().last_hour);
    }
    const systems::people::Person& p = world().resource<systems::people::People>().persons[*slot];
    load_round(p.x, p.z, 1);
    stand(p.x + 0.5, p.z, p.x, p.z);
  }

  // Sets the clock to `hour` and lets the people settle for `ticks` ticks.
  void at_hour(double hour, int settle = 30) {
    town.set_hour(hour);
    idle(settle);
  }

  const TradeDayTick& tick(resources::PlayerInput input) {
    input.player = knight;
    const StepOutput out = ov_sim::step(town.sim(), input);
    TradeDayTick t;
    t.label = label;
    t.events.assign(out.events.begin(), out.events.end());
    t.gold = gear().gold;
    t.day = world().resource<DayClock>().day;
    t.digest = step_digest(town.sim(), out);
    ticks.push_back(std::move(t));
    return ticks.back();
  }
  void idle(int n) {
    for (int k = 0; k < n; ++k) tick({});
  }
  const TradeDayTick& press() { return tick({.interact_pressed = true}); }
  const TradeDayTick& talk(std::uint32_t person, std::optional<systems::trade::TalkReply> ask = std::nullopt) {
    resources::PlayerInput in;
    in.talk = resources::TalkInput{
        .person = person, .ask = ask ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*ask)) : std::nullopt};
    return tick(in);
  }
  const TradeDayTick& command(std::uint8_t c, std::uint8_t p1 = 0, std::uint8_t p2 = 0, std::uint32_t p4 = 0) {
    return tick({.command = c, .p1 = p1, .p2 = p2, .p4 = p4});
  }
  const TradeDayTick& shop(systems::trade::shop::ShopAction a, std::uint8_t p1 = 0, std::uint8_t p2 = 0) {
    return command(static_cast<std::uint8_t>(a), p1, p2);
  }
  const TradeDayTick& posting(systems::postings::PostingAction a, std::uint32_t id) {
    return command(static_cast<std::uint8_t>(a), 0, 0, id);
  }

  // The first bag place holding `kind`.
  std::optional<std::uint8_t> slot_of(ov_rules::items::ItemKind kind) {
    const auto& bag = gear().bag;
    for (std::size_t k = 0; k < bag.size(); ++k) {
      if (!bag[k].is_empty() && bag[k].kind == kind) return static_cast<std::uint8_t>(k);
    }
    return std::nullopt;
  }
  std::uint64_t carried(ov_rules::items::ItemKind kind) {
    std::uint64_t n = 0;
    for (const ov_rules::items::ItemStack& s : gear().bag) n += !s.is_empty() && s.kind == kind ? s.count : 0;
    return n;
  }

  // Every tick of the acts labelled `name`, merged into one.
  TradeDayTick act(std::string_view name) const {
    TradeDayTick merged;
    merged.label = std::string(name);
    for (const TradeDayTick& t : ticks) {
      if (t.label != name) continue;
      merged.events.insert(merged.events.end(), t.events.begin(), t.events.end());
      merged.gold = t.gold;
      merged.day = t.day;
    }
    return merged;
  }
};

// Plays the scripted day described at the top of this file, on the job workers of the caller.
inline std::unique_ptr<TradeDay> play_trade_day() {
  using systems::postings::PostingAction;
  using systems::trade::TalkReply;
  using systems::trade::shop::HaggleStep;
  using systems::trade::shop::ShopAction;
  namespace rules = ov_rules::items;
  auto day = std::make_unique<TradeDay>();
  TradeDay& s = *day;

  s.label = "settle";
  s.idle(30);

  // Noon: the inn keeper, wherever the day has taken him, through an interact press; the news; goodbye.
  s.label = "greet keeper";
  s.stand_by(s.innkeeper);
  s.press();
  s.label = "ask news";
  s.talk(s.innkeeper, TalkReply::News);
  s.label = "bye";
  s.talk(s.innkeeper, TalkReply::Bye);

  // The merchant at his stall: trade opened in talk, a haggle taken at his first offer, two pots
  // bought and one sold back.
  s.label = "open trade";
  s.stand_by(s.merchant);
  s.talk(s.merchant);
  s.talk(s.merchant, TalkReply::Trade);
  s.label = "haggle";
  s.shop(ShopAction::Haggle, static_cast<std::uint8_t>(HaggleStep::Start));
  s.shop(ShopAction::Haggle, static_cast<std::uint8_t>(HaggleStep::Take));
  s.label = "buy";
  s.buy_factor =
      systems::trade::shop::standing_factor(s.world().resource<systems::people::People>(),
                                            s.world().resource<law_word::LawWord>(), s.knight, trade_day::kTown);
  s.shop(ShopAction::Buy, rules::kPots);
  s.shop(ShopAction::Buy, rules::kPots);
  s.label = "sell";
  s.shop(ShopAction::Sell, s.slot_of(rules::kPots).value_or(255), 0);
  s.label = "leave shop";
  s.shop(ShopAction::Leave);

  // The goods the notice wants, from the shop that has them today.
  s.label = "buy goods";
  const std::uint32_t goods_keeper =
      systems::trade::sites::site_by_id(*s.world().resource<systems::trade::sites::TradeData>().tables,
                                        s.choice.goods_site)
          ->keeper;
  s.stand_by(goods_keeper);
  s.talk(goods_keeper);
  s.talk(goods_keeper, TalkReply::Trade);
  const std::uint32_t wanted = s.choice.goods.count.value_or(0);
  while (s.carried(s.choice.goods.item) < wanted && s.ticks.size() < 100000) {
    const std::uint64_t before = s.carried(s.choice.goods.item);
    s.shop(ShopAction::Buy, s.choice.goods.item);
    if (s.carried(s.choice.goods.item) == before) break;
  }
  s.shop(ShopAction::Leave);

  // The board: four notices taken, the goods handed in and paid at once.
  s.label = "read board";
  s.stand(trade_day::kBoardX + 0.3, trade_day::kBoardZ, trade_day::kBoardX, trade_day::kBoardZ);
  s.press();
  s.label = "take";
  for (const trade_day::Notice* n : {&s.choice.camp, &s.choice.letter, &s.choice.goods, &s.choice.lapsing}) {
    s.posting(PostingAction::Take, n->id);
  }
  s.label = "deliver goods";
  s.posting(PostingAction::Deliver, s.choice.goods.id);
  s.label = "leave board";
  s.posting(PostingAction::Leave, 0);

  // The camp: the knight comes near, its foes rise, and they fall.
  s.label = "approach camp";
  s.stand(trade_day::kCampX + 10.0, trade_day::kCampZ, trade_day::kCampX, trade_day::kCampZ);
  s.idle(5);
  s.label = "clear camp";
  for (const std::uint32_t id :
       std::vector<std::uint32_t>(s.world().resource<systems::foes::camps::Camps>().camps[0].foes)) {
    if (auto foe = find_entity_mut(s.world(), id)) foe->get_mut<fighting::Foe>()->state = fighting::kFoeKilled;
  }
  s.idle(3);

  // The letter: its recipient greeted.
  s.label = "deliver letter";
  const std::uint32_t recipient = s.choice.letter.recipient.value_or(0);
  s.stand_by(recipient);
  s.talk(recipient);
  s.talk(recipient, TalkReply::Bye);

  // Back at the board: paid for the camp and the letter.
  s.label = "paid";
  s.stand(trade_day::kBoardX + 0.3, trade_day::kBoardZ, trade_day::kBoardX, trade_day::kBoardZ);
  s.press();
  s.idle(2);

  // Night: the smithy shut; a knock answered through the door, and trade after hours.
  s.label = "night";
  s.stand(trade_day::kSmithyDoorX + 1.0, trade_day::kSmithyDoorZ, trade_day::kSmithyDoorX, trade_day::kSmithyDoorZ);
  s.at_hour(22.6);
  s.label = "knock";
  s.press();
  s.label = "trade through door";
  s.talk(s.smith, TalkReply::Trade);
  s.shop(ShopAction::Buy, rules::kTools);
  s.shop(ShopAction::Leave);
  s.talk(s.smith, TalkReply::Bye);

  // The inn: a room, and the night passes.
  s.label = "to inn";
  s.at_hour(22.8, 10);
  s.stand_by(s.innkeeper);
  s.talk(s.innkeeper);
  s.talk(s.innkeeper, TalkReply::Trade);
  s.label = "room";
  s.shop(ShopAction::Room);
  s.label = "morning";
  s.idle(5);

  // Days pass until the fourth posting has stood its three days.
  s.label = "days pass";
  const std::uint32_t taken = s.choice.day;
  while (s.world().resource<DayClock>().day < taken + 4) {
    s.town.set_hour(27.9);
    s.idle(3);
    s.town.set_hour(4.2);
    s.idle(3);
  }
  return day;
}

}  // namespace ov_sim::testing
