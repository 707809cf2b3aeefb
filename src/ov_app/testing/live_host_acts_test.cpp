// A hostile member's acts tried from the wire against the stand-in's game host in the sample town: the member's
// client sends the Acts and input records a client may send, whatever they name, and reads the snapshots back.
// A buy with too little gold, a sale of what he does not hold, a buy from a trader far off, a revival naming
// another member's knight who has not fallen, a barred door opened from outside, a chest out of reach opened
// and a blow at a beast 50 m away are each refused: what the host holds of the world is unchanged, the
// member's own record as his snapshots carry it is unchanged, and the honest member beside him is unaffected.
// Each refusal is set against the same act done within the rules, which the host carries out.
#include "ov_app/online/inputs.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/saves.hpp"
#include "ov_app/testing/link_member.hpp"
#include "ov_app/testing/sample_town_host.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_net/codec/input.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/parts.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/items.hpp"
#include "ov_sim/belongings.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/records/act_events.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/records/item_events.hpp"
#include "ov_sim/records/trader.hpp"
#include "ov_sim/records/trader_events.hpp"
#include "ov_sim/systems/items/fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::testing {
namespace {

using ov_host::account::AccountService;
using ov_host::game::HostWorld;
using ov_host::game::LiveHost;
using ov_sim::resources::PlayerInput;

namespace codec = ov_net::codec;
namespace items = ov_sim::systems::items;

const ov_host::serve::TestCa& acts_ca() {
  static const ov_host::serve::TestCa made;
  return made;
}

// A member on the game's link with its replica of the town: it takes the snapshots, keeps the events they
// carried, and acknowledges each with an Input whose records are older than its own.
struct ActsMember : LinkMember {
  const HostWorld& world;
  std::optional<ov_sim::Simulation> replica;
  ov_net::parts::Parts parts;
  std::uint32_t applied = 0;
  std::vector<ov_sim::events::Event> events;  // carried by the snapshots applied

  ActsMember(const LiveHost& host, const HostWorld& town) : LinkMember(host, acts_ca().root_pem(), false), world(town) {}

  void take() {
    poll([&](const codec::ServerMessage& decoded) {
      if (std::holds_alternative<codec::Box<codec::host::Welcome>>(decoded)) {
        const ov_sim::WorldOptions options =
            online::game::world_options(online::game::world_rules(play::saves::base_world_options()));
        replica = std::move(play::feed::feed_online_game(world.realm, options, id).sim);
        for (const auto& chunk : world.chunks) ov_sim::add_chunk(replica->world, chunk);
        return;
      }
      const auto* part = std::get_if<codec::host::SnapshotPart>(&decoded);
      if (part == nullptr || !replica) return;
      const std::optional<ov_net::parts::Joined> joined = parts.accept(*part);
      if (!joined || joined->number <= applied) return;
      replica->world.resource_mut<ov_sim::events::Events>().log.clear();
      if (ov_sim::net::replica::apply_snapshot(*replica, joined->number, joined->second, joined->third,
                                               joined->bytes) != ov_sim::net::replica::kApplied) {
        return;
      }
      applied = joined->number;
      const auto& log = replica->world.resource<ov_sim::events::Events>().log;
      events.insert(events.end(), log.begin(), log.end());
      send(codec::client::Input{.tick = applied, .replica = applied, .records = std::vector<codec::InputRecord>{}},
           ov_net::frame::Lane::Latest);
    });
  }
  template <typename Done>
  bool until(Done done, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    return take_until([&] { take(); }, done, wait, std::chrono::milliseconds(1));
  }
  bool hello(const std::string& pass) {
    if (!until([&] { return opened; })) return false;
    codec::client::Hello join;
    join.pass = codec::Secret(pass);
    send(join, ov_net::frame::Lane::Reliable);
    return until([&] { return id != 0; });
  }
  // The member's own gear as its replica holds it.
  std::optional<ov_sim::fighting::Gear> own_gear() const {
    const auto& map = replica->world.resource<ov_sim::ids::Ids>().map;
    const auto found = map.find(id);
    if (found == map.end()) return std::nullopt;
    const auto* gear = replica->world.get<ov_sim::fighting::Gear>(found->second);
    return gear ? std::optional(*gear) : std::nullopt;
  }
  template <class T>
  std::size_t heard(const std::function<bool(const T&)>& which) const {
    return static_cast<std::size_t>(std::ranges::count_if(events, [&](const ov_sim::events::Event& e) {
      const T* t = e.get<T>();
      return t != nullptr && which(*t);
    }));
  }
};

ov_ecs::Entity entity_of(const ov_sim::Simulation& sim, std::uint32_t id) {
  return sim.world.resource<ov_sim::ids::Ids>().map.at(id);
}

// Stands knight `id` at (x, z) on the ground, facing `heading` (his forward is (−sin, −cos) of it), at rest.
void stand(ov_sim::Simulation& sim, std::uint32_t id, double x, double z, double heading) {
  ov_sim::components::Body* body = sim.world.get_mut<ov_sim::components::Body>(entity_of(sim, id));
  const ov_sim::ground::WorldAccess& ground = *sim.world.resource<ov_sim::ground::Ground>();
  body->x = x;
  body->z = z;
  body->y = ground.floor_height(x, z, std::numeric_limits<double>::infinity());
  body->heading = heading;
  body->vx = body->vz = 0.0;
  body->on_ground = 1;
}

// The heading from (x, z) towards (tx, tz).
double facing(double x, double z, double tx, double tz) { return std::atan2(x - tx, z - tz); }

// A wolf held at (x, z) each tick, spawned the first time (its id kept in `wolf`).
void hold_beast(ov_sim::Simulation& sim, std::uint32_t& wolf, double x, double z) {
  ov_ecs::World& world = sim.world;
  auto& ids = world.resource_mut<ov_sim::ids::Ids>();
  const double y = (*world.resource<ov_sim::ground::Ground>()).floor_height(x, z, std::numeric_limits<double>::infinity());
  if (wolf == 0) {
    ov_sim::fighting::Foe foe{};
    foe.can_act = 1;
    ov_sim::fighting::Mind mind{};
    mind.wander_x = x;
    mind.wander_z = z;
    const ov_ecs::Entity entity = world.spawn(
        ov_sim::components::Kind{ov_sim::components::kKindWolf},
        ov_sim::components::Body{.x = x, .y = y, .z = z, .heading = 0.0, .radius = 0.4, .on_ground = 1},
        ov_sim::components::Health{75.0, 75.0}, foe, mind, ov_sim::systems::collision::Footing{},
        ov_sim::systems::life::hunters::Hunter{.last_x = x, .last_z = z});
    wolf = ov_sim::ids::next_id(ids);
    world.insert(entity, ov_sim::components::Id{wolf});
    ids.map.emplace(wolf, entity);
    return;
  }
  const auto held = ids.map.find(wolf);
  if (held == ids.map.end()) return;
  ov_sim::components::Body* body = world.get_mut<ov_sim::components::Body>(held->second);
  body->x = x;
  body->y = y;
  body->z = z;
  body->vx = body->vz = 0.0;
}

// The host in lock step with the test, in the sample town: before each tick it runs the test's `scene` on the
// host's world (under the host's lock) and sees the tick's inputs; after it keeps the tick's events.
struct ActsHost {
  ov_platform::testing::ScopedJobWorkers pool{2};
  HostWorld town = sample_town_host_world();
  std::function<void(ov_sim::Simulation&)> scene;            // run before every tick
  std::function<void(const ov_sim::Simulation&)> look;        // run after every tick
  std::vector<ov_sim::events::Event> events;                  // of every tick
  std::vector<PlayerInput> inputs;                            // of the last tick
  LiveHost host{acts_ca().localhost(), options()};

  LiveHost::Options options() {
    LiveHost::Options made;
    made.exploration = town;
    made.take_pass = AccountService::plain_pass;
    made.stepped = true;
    made.before_step = [this](ov_sim::Simulation& sim, std::vector<PlayerInput>& in) {
      if (scene) scene(sim);
      inputs = in;
    };
    made.after_step = [this](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> tick) {
      events.insert(events.end(), tick.begin(), tick.end());
      if (look) look(sim);
    };
    return made;
  }
};

// An input record of knight `player` with the presses `set` puts in it.
codec::InputRecord record_with(std::uint32_t player, const std::function<void(PlayerInput&)>& set) {
  PlayerInput in{.player = player};
  set(in);
  return online::game::input_record(in);
}

struct ActsParty {
  ActsHost h;
  ActsMember ann{h.host, h.town};  // the honest member, who hosts and stands still
  ActsMember eve{h.host, h.town};  // the hostile one
  std::uint32_t record_tick = 1'000'000;  // Eve's records count on from far past her acknowledgements

  ActsParty() {
    EXPECT_TRUE(ann.hello("ann/world/"));
    EXPECT_TRUE(eve.hello("eve/code/" + ann.code));
    steps(3);
    EXPECT_NE(ann.applied, 0u);
    EXPECT_NE(eve.applied, 0u);
  }
  // Steps the host `n` ticks, both members taking each snapshot.
  void steps(int n) {
    for (int i = 0; i < n; ++i) {
      h.host.step();
      ann.until([&] { return false; }, std::chrono::milliseconds(15));
      eve.until([&] { return false; }, std::chrono::milliseconds(15));
    }
  }
  // Sends an Act of Eve's and steps once it was carried out (its events go with the next snapshot).
  void act(const codec::client::Act& act) {
    const std::size_t before = h.host.acts_applied();
    eve.send(act, ov_net::frame::Lane::Reliable);
    take_until([&] { eve.send(codec::client::Ping{1}, ov_net::frame::Lane::Latest); },
               [&] { return h.host.acts_applied() > before; }, std::chrono::seconds(5), std::chrono::milliseconds(2));
    steps(2);
  }
  // Sends one input record of Eve's and steps until the host applied it, and a tick more.
  void press(const codec::InputRecord& record) {
    eve.send(codec::client::Input{.tick = ++record_tick, .replica = eve.applied, .records = std::vector{record}},
             ov_net::frame::Lane::Latest);
    eve.send(codec::client::Ping{1}, ov_net::frame::Lane::Latest);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    steps(2);
  }
  ov_sim::fighting::Gear host_gear(std::uint32_t id) {
    ov_sim::fighting::Gear out;
    h.look = [&](const ov_sim::Simulation& sim) { out = *sim.world.get<ov_sim::fighting::Gear>(entity_of(sim, id)); };
    steps(1);
    h.look = nullptr;
    return out;
  }
};

codec::Command command(std::uint8_t tag) { return codec::Command{.tag = tag}; }

TEST(LiveHostActs, TradeActsWithTooLittleGoldWithWhatIsNotHeldOrFarFromTheTraderAreRefused) {
  ActsParty p;
  const std::uint32_t eve = p.eve.id;
  const ov_sim::fighting::Gear ann_before = p.host_gear(p.ann.id);
  // The trader's stall `stall_off` metres east of where Eve stands, open; Eve's purse set once to `purse`.
  std::optional<std::pair<double, double>> at;
  double stall_off = 1.0;
  std::optional<std::uint32_t> purse = 0;
  p.h.scene = [&](ov_sim::Simulation& sim) {
    const auto* body = sim.world.get<ov_sim::components::Body>(entity_of(sim, eve));
    if (!at) at = std::pair{body->x, body->z};
    sim.world.resource_mut<ov_sim::systems::trader::Trader>().trader = ov_sim::systems::trader::TraderRecord{
        .wares = {ov_rules::items::kHealthPotion}, .x = at->first + stall_off, .z = at->second, .heading = 0.0,
        .next_restock = std::uint64_t{1} << 40, .stock = 1, .progress = 0, .open = true};
    stand(sim, eve, at->first, at->second, body->heading);
    if (purse) sim.world.get_mut<ov_sim::fighting::Gear>(entity_of(sim, eve))->gold = *std::exchange(purse, std::nullopt);
  };
  p.steps(2);
  codec::Command buy = command(5);
  buy.small = {std::uint8_t{0}, std::nullopt};  // the first staple, a potion
  const auto bought = [&] {
    return p.eve.heard<ov_sim::systems::trader::BoughtFromTrader>(
        [&](const ov_sim::systems::trader::BoughtFromTrader& e) { return e.player == eve; });
  };

  // Too little gold: refused and said so; nothing moves.
  const ov_sim::fighting::Gear poor = p.host_gear(eve);
  ASSERT_EQ(poor.gold, 0u);
  p.act(codec::client::Act{buy});
  EXPECT_EQ(p.host_gear(eve), poor);
  EXPECT_EQ(p.eve.heard<ov_sim::systems::trader::TooPoorToBuy>(
                [&](const ov_sim::systems::trader::TooPoorToBuy& e) { return e.player == eve; }),
            1u);
  EXPECT_EQ(bought(), 0u);

  // A sale of a free place of the pack, whole, and of a place past the pack's end: nothing sold, no coin.
  std::size_t free_place = 0;
  while (free_place < poor.bag.size() && !poor.bag[free_place].is_empty()) ++free_place;
  ASSERT_LT(free_place, poor.bag.size());
  codec::Command sell = command(6);
  sell.flag = true;
  for (const std::uint8_t place : {static_cast<std::uint8_t>(free_place), std::uint8_t{250}}) {
    sell.bytes[0] = place;
    p.act(codec::client::Act{sell});
  }
  EXPECT_EQ(p.host_gear(eve), poor);
  EXPECT_EQ(p.eve.heard<ov_sim::systems::trader::SoldToTrader>([](const ov_sim::systems::trader::SoldToTrader&) { return true; }),
            0u);

  // With the gold, at the stall, the same buy goes through: the rules are what refused the others.
  purse = 500;
  p.steps(1);
  p.act(codec::client::Act{buy});
  EXPECT_EQ(bought(), 1u);
  const ov_sim::fighting::Gear rich = p.host_gear(eve);
  EXPECT_LT(rich.gold, 500u);
  ASSERT_TRUE(p.eve.own_gear());
  EXPECT_EQ(p.eve.own_gear()->gold, rich.gold) << "the snapshots carry the host's purse";

  // The stall twenty metres off: refused whatever the gold.
  stall_off = 20.0;
  p.steps(1);
  p.act(codec::client::Act{buy});
  p.act(codec::client::Act{buy});
  p.h.scene = nullptr;
  EXPECT_EQ(p.host_gear(eve), rich);
  EXPECT_EQ(bought(), 1u);
  EXPECT_EQ(p.eve.own_gear()->gold, rich.gold);

  // Ann's gear, and her purse as her snapshots carry it, are as they were.
  EXPECT_EQ(p.host_gear(p.ann.id), ann_before);
  ASSERT_TRUE(p.ann.own_gear());
  EXPECT_EQ(p.ann.own_gear()->gold, ann_before.gold);
}

TEST(LiveHostActs, ARevivalNamingAnotherMembersKnightWhoHasNotFallenIsRefused) {
  ActsParty p;
  const std::uint32_t eve = p.eve.id;
  const std::uint32_t ann = p.ann.id;
  // Eve holds a revival scroll in her first free place, and stands beside Ann.
  std::optional<std::uint8_t> scroll;
  p.h.scene = [&](ov_sim::Simulation& sim) {
    if (scroll) return;
    ov_sim::fighting::Gear& gear = *sim.world.get_mut<ov_sim::fighting::Gear>(entity_of(sim, eve));
    for (std::size_t i = 0; i < gear.bag.size() && !scroll; ++i) {
      if (!gear.bag[i].is_empty()) continue;
      gear.bag[i] = ov_rules::items::ItemStack{ov_rules::items::StackState::Loose, 0, 1, ov_rules::items::kScrollRevive};
      scroll = static_cast<std::uint8_t>(i);
    }
    const auto* at = sim.world.get<ov_sim::components::Body>(entity_of(sim, ann));
    stand(sim, eve, at->x + 1.0, at->z, facing(at->x + 1.0, at->z, at->x, at->z));
  };
  p.steps(2);
  p.h.scene = nullptr;
  ASSERT_TRUE(scroll);
  const ov_sim::fighting::Gear eve_before = p.host_gear(eve);
  const ov_sim::fighting::Gear ann_before = p.host_gear(ann);
  codec::Command revive = command(15);
  revive.bytes[0] = *scroll;
  for (const std::uint32_t named : {ann, eve, 0u, 999'999u}) {
    revive.number = named;
    p.act(codec::client::Act{revive});
  }
  EXPECT_EQ(p.eve.heard<ov_sim::systems::acts::ScrollReading>([](const auto&) { return true; }), 0u);
  EXPECT_EQ(p.host_gear(eve), eve_before);
  EXPECT_EQ(p.host_gear(ann), ann_before);
}

TEST(LiveHostActs, ABarredDoorPressedFromOutsideStaysShutAndAChestOutOfReachStaysClosed) {
  ActsParty p;
  const std::uint32_t eve = p.eve.id;
  // A door that takes nobody in from outside at 23:00 (a public building's, shut from 21:00, or one never
  // opened from outside), found about the town, and a chest the town placed that is still closed.
  std::optional<items::Door> door;
  std::optional<ov_sim::belongings::Chest> chest;
  p.h.scene = [&](ov_sim::Simulation& sim) {
    sim.world.resource_mut<ov_sim::SimClock>().day_phase = 0.73 - 1.0 / 24.0;
    if (door) return;
    const ov_sim::ground::WorldAccess& ground = *sim.world.resource<ov_sim::ground::Ground>();
    const auto* start = sim.world.get<ov_sim::components::Body>(entity_of(sim, eve));
    std::vector<ov_sim::ground::DoorHit> hits;
    for (double dx = -200.0; dx <= 200.0 && !door; dx += 10.0) {
      for (double dz = -200.0; dz <= 200.0 && !door; dz += 10.0) {
        hits.clear();
        ground.doors_near(start->x + dx, start->y, start->z + dz, 8.0, hits);
        for (const ov_sim::ground::DoorHit& hit : hits) {
          const items::Door d = items::door_of(hit);
          if (d.locking >= 2 || (d.locking == 1 && d.hours == 3)) {
            door = d;
            break;
          }
        }
      }
    }
    for (const ov_sim::belongings::Chest& c : sim.world.resource<ov_sim::belongings::Chests>().list) {
      if (!c.taken) {
        chest = c;
        break;
      }
    }
  };
  p.steps(2);
  ASSERT_TRUE(door) << "no door of the sample town is barred from outside at night";
  ASSERT_TRUE(chest) << "the sample town placed no chest";
  const std::uint32_t ann = p.ann.id;
  const ov_sim::fighting::Gear ann_before = p.host_gear(ann);

  // At the door, a metre outside it and facing it, Eve presses; the host says it is barred and it stays shut.
  const double ox = door->x + door->nx * 1.0;
  const double oz = door->z + door->nz * 1.0;
  p.h.scene = [&](ov_sim::Simulation& sim) {
    sim.world.resource_mut<ov_sim::SimClock>().day_phase = 0.73 - 1.0 / 24.0;
    stand(sim, eve, ox, oz, facing(ox, oz, door->x, door->z));
  };
  p.steps(2);
  const auto interact = record_with(eve, [](PlayerInput& in) { in.interact = in.interact_pressed = true; });
  for (int i = 0; i < 3; ++i) p.press(interact);
  bool open = true;
  p.h.look = [&](const ov_sim::Simulation& sim) { open = sim.world.resource<ov_sim::ground::OpenDoors>().ids.contains(door->id); };
  p.steps(1);
  p.h.look = nullptr;
  EXPECT_FALSE(open);
  EXPECT_GE(std::ranges::count_if(p.h.events, [&](const ov_sim::events::Event& e) {
              const auto* barred = e.get<ov_sim::events::DoorBarred>();
              return barred != nullptr && barred->player == eve && barred->door_id == door->id;
            }),
            1);

  // Ten metres from the chest, facing it, her presses open nothing; a step from it, the same press does.
  const auto opened = [&] {
    return std::ranges::count_if(p.h.events, [&](const ov_sim::events::Event& e) {
      const auto* o = e.get<items::ChestOpened>();
      return o != nullptr && o->chest == chest->id;
    });
  };
  for (const double away : {10.0, 0.9}) {
    p.h.scene = [&, away](ov_sim::Simulation& sim) {
      const double x = chest->x + away * std::sin(chest->heading);
      const double z = chest->z + away * std::cos(chest->heading);
      stand(sim, eve, x, z, facing(x, z, chest->x, chest->z));
    };
    p.steps(2);
    if (away > 5.0) {
      for (int i = 0; i < 3; ++i) p.press(interact);
      // (What lies within reach of the spot, a forage spot's cap, may be picked there: the chest is not.)
      EXPECT_EQ(opened(), 0);
      bool taken = true;
      p.h.look = [&](const ov_sim::Simulation& sim) {
        for (const ov_sim::belongings::Chest& c : sim.world.resource<ov_sim::belongings::Chests>().list) {
          if (c.id == chest->id) taken = c.taken;
        }
      };
      p.steps(1);
      p.h.look = nullptr;
      EXPECT_FALSE(taken);
    } else {
      for (int i = 0; i < 3 && opened() == 0; ++i) p.press(interact);
      EXPECT_EQ(opened(), 1) << "the press within reach";
    }
  }
  p.h.scene = nullptr;
  EXPECT_EQ(p.host_gear(ann), ann_before);
}

TEST(LiveHostActs, ABlowAtABeastFiftyMetresAwayLandsNowhereAndOneWithinReachLands) {
  ActsParty p;
  const std::uint32_t eve = p.eve.id;
  std::uint32_t wolf = 0;
  double reach = 50.0;
  p.h.scene = [&](ov_sim::Simulation& sim) {
    const auto* body = sim.world.get<ov_sim::components::Body>(entity_of(sim, eve));
    hold_beast(sim, wolf, body->x - std::sin(body->heading) * reach, body->z - std::cos(body->heading) * reach);
  };
  p.steps(2);
  p.press(record_with(eve, [](PlayerInput& in) {
    in.weapon_chosen = true;
    in.weapon = 0;
  }));
  p.press(record_with(eve, [](PlayerInput&) {}));
  p.steps(10);
  const auto blows = [&] {
    return std::ranges::count_if(p.h.events, [&](const ov_sim::events::Event& e) {
      const auto* blow = e.get<ov_sim::systems::combat::BlowLanded>();
      return blow != nullptr && blow->attacker == eve && blow->target == wolf;
    });
  };
  const ov_sim::fighting::Gear ann_before = p.host_gear(p.ann.id);
  // A swing is a press of the attack and its release a tick after, as a player clicks.
  const codec::InputRecord release = record_with(eve, [](PlayerInput&) {});
  const auto swing = [&](std::optional<std::uint64_t> seen) {
    codec::InputRecord press = record_with(eve, [](PlayerInput& in) { in.attack = in.attack_pressed = true; });
    press.number = seen;
    p.press(press);
    p.press(release);
    p.steps(20);
  };
  // Swings at the beast 50 m ahead, one claiming to have seen the world as it stood at the start.
  for (int i = 0; i < 4; ++i) swing(i == 3 ? std::optional<std::uint64_t>(1) : std::nullopt);
  EXPECT_EQ(blows(), 0);
  // Within reach the same swings land.
  reach = 1.2;
  p.steps(2);
  for (int i = 0; i < 4 && blows() == 0; ++i) swing(std::nullopt);
  EXPECT_GE(blows(), 1) << "the swing within reach";
  p.h.scene = nullptr;
  EXPECT_EQ(p.host_gear(p.ann.id), ann_before);
}

}  // namespace
}  // namespace ov_app::testing
