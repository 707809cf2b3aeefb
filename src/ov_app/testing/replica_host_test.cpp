// Replicas against the stand-in's game host, played in lock step: the host ticks only when the test says so
// and takes the test's quantised input records, members on both transports predict with the same records and
// take its snapshots, and what each replica predicted and holds at a snapshot's tick is checked against the
// host's world at that tick. A local game played
// with the same records ends with the same townsfolk, bit for bit. A joiner's blows land on the host's beasts
// and show on both members' screens at the tick they landed, as a hurt wolf's mending at home does after, and a
// member's swing is judged against the beings as he saw them. A member whose acknowledgements lag applies every
// snapshot it takes, and the shipped worlds' whole snapshots fit the parts a snapshot is cut into.
#include "ov_app/game/flow/menu.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/online/link.hpp"
#include "ov_app/online/servers.hpp"
#include "ov_app/online/state.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/saves.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/screens/front_end/waves.hpp"
#include "ov_app/testing/link_member.hpp"
#include "ov_host/game/live_host.hpp"
#include "ov_host/serve/test_ca.hpp"
#include "ov_host/testing/replica_script.hpp"
#include "ov_net/codec/input.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/parts.hpp"
#include "ov_platform/testing/helpers.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_realm/decode.hpp"
#include "ov_realm/sample/realm_writer.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/components.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/records/foe_events.hpp"
#include "ov_sim/records/hunter.hpp"
#include "ov_sim/run.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/tuning.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_sim/view/people_views.hpp"
#include "ov_world/chunk_file.hpp"
#include "ov_world/chunk_index.hpp"
#include "ov_world/sample/chunk_writer.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::testing {
namespace {

using ov_host::account::AccountService;
using ov_host::game::LiveHost;
using ov_host::game::HostWorld;
using ov_host::game::kLiveHostSeats;

namespace codec = ov_net::codec;
using ov_sim::resources::PlayerInput;
using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kTicks = 900;  // 30 s

const ov_host::serve::TestCa& replica_host_ca() {
  static const ov_host::serve::TestCa made;
  return made;
}

// The sample town as the stand-in hosts it: its realm and every chunk.
HostWorld sample_town() {
  const auto decoded = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(sample::sample_people_realm()));
  EXPECT_TRUE(decoded);
  HostWorld town{.realm = std::make_shared<const ov_realm::Realm>(*decoded), .chunks = {}, .version = {}};
  for (std::int32_t i = ov_world::sample::kSampleFirst; i <= ov_world::sample::kSampleLast; ++i) {
    for (std::int32_t j = ov_world::sample::kSampleFirst; j <= ov_world::sample::kSampleLast; ++j) {
      const ov_world::ChunkCoord c{i, j};
      ov_world::chunk_data::ChunkRead read =
          ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                    c, ov_world::sample::kProgramSampleWorld)),
                                                c);
      town.chunks.push_back(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  return town;
}

// The worlds the game ships: the town with its people and the block's places, and the Waves arena.
HostWorld shipped_world(bool arena) {
  ov_realm::Realm realm = arena ? ov_world::sample::sample_arena_realm() : sample::sample_people_realm();
  if (!arena) ov_world::sample::add_sample_places(realm);
  const auto decoded = ov_realm::decode::decode_realm(ov_realm::sample::encode_realm(realm));
  EXPECT_TRUE(decoded);
  HostWorld world{.realm = std::make_shared<const ov_realm::Realm>(*decoded), .chunks = {}, .version = {}};
  const std::int32_t first = arena ? ov_world::streaming::kArenaFirst : ov_world::sample::kSampleFirst;
  const std::int32_t last = arena ? ov_world::streaming::kArenaLast : ov_world::sample::kSampleLast;
  for (std::int32_t i = first; i <= last; ++i) {
    for (std::int32_t j = first; j <= last; ++j) {
      const ov_world::ChunkCoord c{i, j};
      ov_world::chunk_data::ChunkRead read =
          ov_world::chunk_file::read_chunk_file(ov_world::sample::write_chunk_file(ov_world::sample::sample_chunk_file(
                                                    c, ov_world::sample::kProgramSampleWorld)),
                                                c);
      world.chunks.push_back(std::make_shared<const ov_world::chunk_data::ChunkData>(std::move(read.data)));
    }
  }
  return world;
}

// The options a hosted world of the new world's options is played by.
ov_sim::WorldOptions hosted_options() {
  return online::game::world_options(online::game::world_rules(play::saves::base_world_options()));
}

// The record as the host decodes it: the client's record through the input coding and back.
PlayerInput quantised(const PlayerInput& input, std::uint32_t player) {
  codec::Bytes bytes;
  codec::encode_input(online::game::input_record(input), bytes);
  codec::Cursor c(bytes);
  const codec::Decoded<codec::InputRecord> decoded = codec::decode_input(c);
  return decoded ? online::game::player_input(*decoded, player) : PlayerInput{.player = player};
}

// Member `k`'s record of tick `t`: it walks and turns, sprints a while, drinks from its first quick slot and
// then draws its sword and swings at what is before it.
PlayerInput scripted(std::uint32_t k, std::uint32_t t, std::uint32_t player) {
  PlayerInput in;
  in.move_y = t % 300 < 200 ? 1.0 : 0.35;
  in.move_x = t % 120 < 30 ? 0.4 : 0.0;
  in.yaw = 0.0037 * static_cast<double>(t) + 2.1 * static_cast<double>(k);
  in.pitch = -0.1;
  in.sprint = t > 60 && t < 150;
  if (t == 200 + 10 * k) {
    in.weapon_chosen = true;
    in.weapon = 2;
  }
  if (t == 205 + 10 * k) in.attack_pressed = in.attack = true;  // the potion
  if (t == 400 + 10 * k) {
    in.weapon_chosen = true;
    in.weapon = 0;
  }
  if (t >= 430 && t % 45 == k * 5) in.attack_pressed = in.attack = true;  // swings
  return quantised(in, player);
}

// Holds a wolf `reach` metres before knight `knight` and facing him, within his sword's reach: spawned with a
// wolf's parts when `wolf` is 0 (its new id returned), set there again each tick after, so that it stays where
// the knight's swings land whatever it does between. A wolf gone (killed and taken away) stays gone.
std::uint32_t hold_wolf(ov_sim::Simulation& sim, std::uint32_t knight, std::uint32_t wolf, double reach) {
  ov_ecs::World& world = sim.world;
  auto& ids = world.resource_mut<ov_sim::ids::Ids>();
  const auto found = ids.map.find(knight);
  if (found == ids.map.end()) return wolf;
  const ov_sim::components::Body at = *world.get<ov_sim::components::Body>(found->second);
  const double x = at.x - std::sin(at.heading) * reach;
  const double z = at.z - std::cos(at.heading) * reach;
  const double y = (*world.resource<ov_sim::ground::Ground>()).floor_height(x, z, std::numeric_limits<double>::infinity());
  const double facing = at.heading + std::numbers::pi;
  if (wolf == 0) {
    ov_sim::fighting::Foe foe{};
    foe.can_act = 1;
    ov_sim::fighting::Mind mind{};
    mind.wander_x = x;
    mind.wander_z = z;
    const ov_ecs::Entity entity = world.spawn(
        ov_sim::components::Kind{ov_sim::components::kKindWolf},
        ov_sim::components::Body{.x = x, .y = y, .z = z, .heading = facing, .radius = 0.4, .on_ground = 1},
        ov_sim::components::Health{75.0, 75.0}, foe, mind, ov_sim::systems::collision::Footing{},
        ov_sim::systems::life::hunters::Hunter{.last_x = x, .last_z = z});
    wolf = ov_sim::ids::next_id(ids);
    world.insert(entity, ov_sim::components::Id{wolf});
    ids.map.emplace(wolf, entity);
    return wolf;
  }
  const auto held = ids.map.find(wolf);
  if (held == ids.map.end()) return wolf;
  ov_sim::components::Body* body = world.get_mut<ov_sim::components::Body>(held->second);
  body->x = x;
  body->y = y;
  body->z = z;
  body->heading = facing;
  body->vx = body->vz = 0.0;
  return wolf;
}

// A being's health in the host's view of a tick; none once it is gone.
std::optional<double> health_in(const ov_sim::view::ClientView& view, std::uint32_t id) {
  const auto found = std::ranges::find(view.entities, id, &ov_sim::view::EntityView::id);
  return found == view.entities.end() ? std::nullopt : std::optional(found->health[0]);
}

// A member: its link to the host and its replica of the town. Its knight is driven on the host by the test;
// the replica predicts each tick with the same record, and the snapshot then replaces the prediction whole.
struct Member : LinkMember {
  std::optional<ov_sim::Simulation> replica;
  ov_net::parts::Parts parts;
  std::uint32_t applied = 0;  // the newest snapshot applied
  std::uint32_t first = 0;    // the first one
  std::optional<std::array<double, 3>> predicted;  // where the replica had its knight before the last snapshot
  std::vector<codec::Bytes> events;  // received after the first snapshot, in wire form
  // The acknowledgement names the newest tick applied at least this many ticks before the newest one (a slow
  // client's, whose acknowledgements come late).
  std::uint32_t lag = 0;
  std::deque<std::uint32_t> unacknowledged;  // applied ticks not yet acknowledged, oldest first
  std::uint32_t acknowledged = 0;
  // The snapshots applied, refused, and applied against a base; the largest whole one's bytes.
  std::size_t taken = 0;
  std::size_t refused = 0;
  std::size_t deltas = 0;
  std::size_t largest_whole = 0;

  const HostWorld& world;
  ov_sim::WorldOptions options = hosted_options();
  bool mirrors = true;  // builds a replica and takes the snapshots; else only holds a seat

  Member(const LiveHost& host, const HostWorld& town, bool transport)
      : LinkMember(host, replica_host_ca().root_pem(), transport), world(town) {}

  // Takes what has come; true when a snapshot was applied.
  bool take() {
    bool took = false;
    poll([&](const codec::ServerMessage& decoded) {
      if (std::holds_alternative<codec::Box<codec::host::Welcome>>(decoded)) {
        if (!mirrors) return;
        // As the play feed builds it, with every chunk of the town loaded.
        replica = std::move(play::feed::feed_online_game(world.realm, options, id).sim);
        for (const auto& chunk : world.chunks) ov_sim::add_chunk(replica->world, chunk);
      } else if (const auto* part = std::get_if<codec::host::SnapshotPart>(&decoded); part && replica) {
        const std::optional<ov_net::parts::Joined> joined = parts.accept(*part);
        if (!joined || joined->number <= applied) return;
        // The knight as predicted; the prediction is then dropped, the snapshot replacing it whole.
        auto& kept = replica->world.resource_mut<ov_sim::net::replica::Replica>();
        if (!kept.pending_inputs.empty()) {
          const auto& ids = replica->world.resource<ov_sim::ids::Ids>().map;
          const auto found = ids.find(id);
          const auto* body = found == ids.end() ? nullptr : replica->world.get<ov_sim::components::Body>(found->second);
          predicted = body ? std::optional(std::array{body->x, body->y, body->z}) : std::nullopt;
          kept.pending_inputs.clear();
        }
        std::vector<ov_sim::events::Event>& log = replica->world.resource_mut<ov_sim::events::Events>().log;
        log.clear();
        const std::uint8_t result =
            ov_sim::net::replica::apply_snapshot(*replica, joined->number, joined->second, joined->third, joined->bytes);
        EXPECT_EQ(result, ov_sim::net::replica::kApplied) << "snapshot " << joined->number << " on " << joined->second;
        if (result != ov_sim::net::replica::kApplied) {
          ++refused;
          return;
        }
        ++taken;
        if (joined->second != 0) {
          ++deltas;
        } else {
          largest_whole = std::max(largest_whole, joined->bytes.size());
        }
        if (first != 0) {
          for (const ov_sim::events::Event& e : replica->world.resource<ov_sim::events::Events>().log) {
            codec::Bytes written;
            ov_sim::net::replica::write_event(written, e);
            events.push_back(std::move(written));
          }
        }
        if (first == 0) first = joined->number;
        applied = joined->number;
        took = true;
        // The acknowledgement: the replica's newest tick, or with a lag an older one it applied, with no record
        // (the test drives the host).
        unacknowledged.push_back(applied);
        while (!unacknowledged.empty() && unacknowledged.front() + lag <= applied) {
          acknowledged = unacknowledged.front();
          unacknowledged.pop_front();
        }
        send(codec::client::Input{.tick = applied, .replica = acknowledged, .records = std::vector<codec::InputRecord>{}},
             ov_net::frame::Lane::Latest);
      }
    });
    return took;
  }

  // Waits until `done` holds, taking what comes; false past `wait`.
  template <typename Done>
  bool until(Done done, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    return take_until([&] { take(); }, done, wait, std::chrono::milliseconds(1));
  }

  bool hello(const std::string& pass, std::optional<codec::client::WorldSetup> setup = std::nullopt) {
    if (!until([&] { return opened; })) return false;
    codec::client::Hello join;
    join.pass = codec::Secret(pass);
    join.world = std::move(setup);
    send(join, ov_net::frame::Lane::Reliable);
    return until([&] { return id != 0; });
  }
};

// The player's own record as the snapshots carry it: each replicated component's bytes, none where absent.
using OwnRecord = std::vector<std::optional<codec::Bytes>>;
OwnRecord own_record(const ov_ecs::World& world, std::uint32_t id) {
  OwnRecord slots;
  const auto& map = world.resource<ov_sim::ids::Ids>().map;
  const auto found = map.find(id);
  if (found == map.end() || !world.contains(found->second)) return slots;
  const ov_ecs::EntityRef ref = *world.entity(found->second);
  for (const ov_sim::net::replica::ReplicatedCodec& row : ov_sim::net::replica::REPLICATED_COMPONENTS) {
    codec::Bytes bytes;
    slots.push_back(row.encode(ref, bytes) ? std::optional(std::move(bytes)) : std::nullopt);
  }
  return slots;
}

// What the host's world was at one tick: its view, each member's own record and the tick's events.
struct HostTick {
  ov_sim::view::ClientView view;
  std::map<std::uint32_t, OwnRecord> own;
  std::vector<ov_sim::events::Event> events;
};

std::uint64_t people_hash(const ov_ecs::World& world) {
  std::vector<ov_sim::view::PersonView> views;
  ov_sim::view::fill_people(world.resource<ov_sim::systems::people::People>(), *world.resource<ov_sim::ground::Ground>(),
                            world.resource<ov_sim::SimClock>().ticks, views);
  std::uint64_t h = 1469598103934665603ULL;
  const auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ULL;
  };
  mix(views.size());
  for (const auto& v : views) {
    mix(v.realm_index);
    for (const double d : {v.x, v.y, v.z, v.heading, v.walk}) mix(std::bit_cast<std::uint64_t>(d));
    mix(v.look_at);
    mix(v.talk_with);
    mix(v.alt_act);
    mix(v.busy_with.value_or(0xFFFF'FFFFU));
  }
  return h;
}

TEST(ReplicaAgainstHost, ThreeMembersOnBothTransportsHoldTheHostsWorldAtEverySnapshotTheyTake) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  std::map<std::uint32_t, HostTick> host_ticks;  // by tick; written under the host's lock, read between steps
  std::vector<std::uint32_t> ids;                // the members' knights, set between steps
  std::uint32_t t = 0;
  std::uint32_t wolf = 0;  // a beast held before the first member's knight while he swings
  const HostWorld town = sample_town();
  LiveHost::Options options;
  options.exploration = town;
  options.take_pass = AccountService::plain_pass;
  options.stepped = true;
  options.before_step = [&](ov_sim::Simulation& sim, std::vector<PlayerInput>& inputs) {
    for (PlayerInput& in : inputs) {
      const auto k = static_cast<std::uint32_t>(std::ranges::find(ids, in.player) - ids.begin());
      in = scripted(k, t, in.player);
    }
    if (t >= 420 && t < 720) wolf = hold_wolf(sim, ids.at(0), wolf, 1.2);
  };
  options.after_step = [&](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> events) {
    HostTick& kept = host_ticks[static_cast<std::uint32_t>(sim.world.resource<ov_sim::SimClock>().ticks)];
    ov_sim::view::client_view(sim.world, kept.view);
    for (const std::uint32_t id : ids) kept.own[id] = own_record(sim.world, id);
    kept.events.assign(events.begin(), events.end());
  };
  LiveHost host(replica_host_ca().localhost(), options);
  std::vector<std::unique_ptr<Member>> members;
  members.push_back(std::make_unique<Member>(host, town, false));
  ASSERT_TRUE(members[0]->hello("ann/world/"));
  members.push_back(std::make_unique<Member>(host, town, false));
  ASSERT_TRUE(members[1]->hello("bea/code/" + members[0]->code));
  members.push_back(std::make_unique<Member>(host, town, true));
  ASSERT_TRUE(members[2]->hello("cyd/code/" + members[0]->code));
  for (const auto& m : members) ids.push_back(m->id);
  ASSERT_EQ(members[0]->link->kind(), 1);
  ASSERT_EQ(members[2]->link->kind(), 0) << "the third member's link fell back to the WebSocket";

  std::size_t checked = 0;
  std::size_t people_checked = 0;
  std::size_t predictions = 0;
  std::size_t wounded_seen = 0;  // replica ticks that showed the beast wounded
  for (t = 1; t <= kTicks; ++t) {
    // Each replica that holds the last tick predicts this one with the record the host takes, through the
    // replica's own systems.
    for (std::size_t k = 0; k < members.size(); ++k) {
      Member& m = *members[k];
      if (m.applied == 0 || m.applied + 1 != t) continue;
      const PlayerInput record = scripted(static_cast<std::uint32_t>(k), t, m.id);
      m.replica->world.resource_mut<ov_sim::net::replica::Replica>().pending_inputs.push_back({t, record});
      ov_sim::step(*m.replica, record);
    }
    host.step();
    const std::uint32_t now = host_ticks.rbegin()->first;
    for (std::size_t k = 0; k < members.size(); ++k) {
      Member& m = *members[k];
      SCOPED_TRACE(::testing::Message() << "member " << k << ", tick " << now);
      m.predicted.reset();
      if (!m.until([&] { return m.applied == now; }, std::chrono::seconds(2))) continue;  // a lost datagram
      const HostTick& at = host_ticks.at(now);
      const auto host_own = std::ranges::find(at.view.entities, m.id, &ov_sim::view::EntityView::id);
      ASSERT_NE(host_own, at.view.entities.end());
      // The beast's bite is the host's alone: the replica cannot foresee how it throws the knight.
      const bool bitten = std::ranges::any_of(at.events, [&](const ov_sim::events::Event& e) {
        const auto* hurt = e.get<ov_sim::systems::combat::PlayerHurt>();
        return hurt != nullptr && hurt->player == m.id;
      });
      if (m.predicted && !bitten) {
        const std::array<double, 3>& p = *m.predicted;
        EXPECT_LT(std::hypot(p[0] - host_own->pos[0], p[1] - host_own->pos[1], p[2] - host_own->pos[2]), 0.01)
            << "the prediction strayed";
        ++predictions;
      }
      EXPECT_EQ(own_record(m.replica->world, m.id), at.own.at(m.id)) << "the own record differs";
      ov_sim::view::ClientView seen;
      ov_sim::view::client_view(m.replica->world, seen);
      for (const ov_sim::view::EntityView& e : seen.entities) {
        if (e.id == m.id) continue;  // shown moved by the last correction; its record is compared above
        const auto host_e = std::ranges::find(at.view.entities, e.id, &ov_sim::view::EntityView::id);
        ASSERT_NE(host_e, at.view.entities.end()) << "being " << e.id << " the host has not";
        EXPECT_LT(std::hypot(e.pos[0] - host_e->pos[0], e.pos[1] - host_e->pos[1], e.pos[2] - host_e->pos[2]), 0.01)
            << "being " << e.id;
        EXPECT_NEAR(e.health[0], host_e->health[0], 0.01) << "being " << e.id << "'s health";
        EXPECT_NEAR(e.health[1], host_e->health[1], 0.01) << "being " << e.id << "'s full health";
        if (e.id == wolf && e.health[0] < e.health[1]) ++wounded_seen;
      }
      for (const ov_sim::view::PersonView& p : seen.people) {
        const auto host_p = std::ranges::find(at.view.people, p.realm_index, &ov_sim::view::PersonView::realm_index);
        ASSERT_NE(host_p, at.view.people.end()) << "person " << p.realm_index << " the host does not show";
        EXPECT_LT(std::hypot(p.x - host_p->x, p.y - host_p->y, p.z - host_p->z), 0.01) << "person " << p.realm_index;
        ++people_checked;
      }
      ++checked;
    }
  }
  EXPECT_GE(checked, members.size() * kTicks * 9 / 10) << "too few snapshots arrived";
  EXPECT_GT(people_checked, 1000U) << "the town was empty";
  EXPECT_GE(predictions, checked * 9 / 10);
  // The swings landed on the beast, on the host and as every replica shows it.
  ASSERT_NE(wolf, 0U);
  std::optional<double> least;
  for (const auto& [tick, at] : host_ticks) {
    if (const auto health = health_in(at.view, wolf)) least = std::min(least.value_or(*health), *health);
  }
  ASSERT_TRUE(least);
  EXPECT_LT(*least, 75.0) << "no swing reached the beast";
  EXPECT_GE(wounded_seen, members.size() * 10) << "the replicas never showed the beast wounded";
  // The same events: every event of the ticks after a member's first snapshot up to its last, but those its
  // own knight raised that a replica predicts itself.
  for (std::size_t k = 0; k < members.size(); ++k) {
    const Member& m = *members[k];
    std::vector<codec::Bytes> expected;
    for (const auto& [tick, at] : host_ticks) {
      if (tick <= m.first || tick > m.applied) continue;
      for (const ov_sim::events::Event& e : at.events) {
        codec::Bytes written;
        ov_sim::net::replica::write_event(written, e);
        if (!ov_host::testing::replica_script::predicted_by(written, e.kind(), m.id)) expected.push_back(std::move(written));
      }
    }
    EXPECT_FALSE(expected.empty()) << "member " << k;
    EXPECT_EQ(m.events, expected) << "member " << k;
  }
}

TEST(ReplicaAgainstHost, TheSameRecordsPlayedLocallyAndOnTheHostLeaveTheTownsfolkBitForBit) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  const HostWorld town = sample_town();
  std::uint32_t t = 0;
  std::uint64_t hosted = 0;
  LiveHost::Options options;
  options.exploration = town;
  options.take_pass = AccountService::plain_pass;
  options.stepped = true;
  options.before_step = [&](ov_sim::Simulation&, std::vector<PlayerInput>& inputs) {
    for (PlayerInput& in : inputs) in = scripted(0, t, in.player);
  };
  options.after_step = [&](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
    hosted = people_hash(sim.world);
  };
  LiveHost host(replica_host_ca().localhost(), options);
  Member ann(host, town, false);
  ASSERT_TRUE(ann.hello("ann/world/"));

  play::sim_host::SimHost local = play::feed::feed_local_game(town.realm, hosted_options());
  for (const auto& chunk : town.chunks) ov_sim::add_chunk(local.sim.world, chunk);
  ASSERT_EQ(local.player, ann.id) << "the host's first knight is not the local game's";
  // The host sets its first knight onto the ground.
  {
    ov_ecs::World& world = local.sim.world;
    auto* body = world.get_mut<ov_sim::components::Body>(world.resource<ov_sim::ids::Ids>().map.at(local.player));
    body->y = (*world.resource<ov_sim::ground::Ground>()).floor_height(body->x, body->z, std::numeric_limits<double>::infinity());
    body->on_ground = 1;
  }
  for (t = 1; t <= kTicks; ++t) {
    host.step();
    ov_sim::step(local.sim, scripted(0, t, local.player));
    ann.take();
  }
  EXPECT_EQ(local.sim.world.resource<ov_sim::SimClock>().ticks, kTicks);
  EXPECT_GE(local.sim.world.resource<ov_sim::systems::people::People>().persons.size(), 20U) << "the town was empty";
  EXPECT_EQ(hosted, people_hash(local.sim.world));
}

// A joiner's swings, sent over the link as the game sends its input records, land on a beast before him: the
// host's world takes the blows, each a blow of the joiner's, and the joiner's screen and the host player's show
// the beast's health as the host's world had it at the tick each last took.
TEST(ReplicaAgainstHost, AJoinersBlowsOverTheLinkWoundTheBeastOnTheHostAndOnBothScreens) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  const HostWorld town = sample_town();
  LiveHost::Options options;
  options.exploration = town;
  options.take_pass = AccountService::plain_pass;
  options.stepped = true;
  // Written under the host's lock, in the test's own `step`.
  std::uint32_t joiner = 0;
  std::uint32_t wolf = 0;
  std::uint32_t now = 0;
  std::map<std::uint32_t, std::optional<double>> wolf_health;  // by tick; none once it is gone
  std::size_t blows = 0;        // the joiner's blows on the beast
  std::size_t other_blows = 0;  // anyone else's
  options.before_step = [&](ov_sim::Simulation& sim, std::vector<PlayerInput>&) {
    if (joiner != 0) wolf = hold_wolf(sim, joiner, wolf, 1.2);
  };
  options.after_step = [&](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> events) {
    now = static_cast<std::uint32_t>(sim.world.resource<ov_sim::SimClock>().ticks);
    for (const ov_sim::events::Event& e : events) {
      const auto* blow = e.get<ov_sim::systems::combat::BlowLanded>();
      if (blow == nullptr || blow->target != wolf) continue;
      ++(blow->attacker == joiner ? blows : other_blows);
    }
    const auto& ids = sim.world.resource<ov_sim::ids::Ids>().map;
    const auto found = wolf == 0 ? ids.end() : ids.find(wolf);
    const auto* health = found == ids.end() ? nullptr : sim.world.get<ov_sim::components::Health>(found->second);
    wolf_health[now] = health ? std::optional(health->current) : std::nullopt;
  };
  LiveHost host(replica_host_ca().localhost(), options);
  Member ann(host, town, false);
  ASSERT_TRUE(ann.hello("ann/world/"));
  Member bea(host, town, false);
  ASSERT_TRUE(bea.hello("bea/code/" + ann.code));
  joiner = bea.id;
  // The joiner's records, one a tick as its game sends them: the sword drawn, then a swing every 20 ticks.
  // They count on from far past the snapshot ticks its acknowledgements name.
  constexpr std::uint32_t kFirstRecord = 1'000'000;
  for (std::uint32_t t = 1; t <= 240; ++t) {
    PlayerInput in;
    in.player = bea.id;
    if (t == 10) {
      in.weapon_chosen = true;
      in.weapon = 0;
    }
    if (t >= 40 && t % 20 == 0) in.attack_pressed = in.attack = true;
    bea.send(codec::client::Input{.tick = kFirstRecord + t, .replica = bea.acknowledged,
                                  .records = std::vector<codec::InputRecord>{online::game::input_record(in)}},
             ov_net::frame::Lane::Latest);
    host.step();
    ann.until([&] { return ann.applied >= now; }, std::chrono::seconds(2));  // a lost datagram
    bea.until([&] { return bea.applied >= now; }, std::chrono::seconds(2));
  }
  ASSERT_NE(wolf, 0U);
  std::optional<double> least;
  for (const auto& [tick, health] : wolf_health) {
    if (health) least = std::min(least.value_or(*health), *health);
  }
  ASSERT_TRUE(least);
  EXPECT_GE(blows, 3U) << "the joiner's swings never reached the host's world";
  EXPECT_EQ(other_blows, 0U);
  EXPECT_LT(*least, 75.0);
  std::printf("the joiner's blows on the beast: %zu; its health 75 before, %.1f at its lowest\n", blows, *least);
  for (const Member* m : {&ann, &bea}) {
    SCOPED_TRACE(m == &ann ? "the host player's screen" : "the joiner's screen");
    ov_sim::view::ClientView seen;
    ov_sim::view::client_view(m->replica->world, seen);
    ASSERT_TRUE(wolf_health.contains(m->applied));
    const std::optional<double> shown = health_in(seen, wolf);
    const std::optional<double> hosted = wolf_health.at(m->applied);
    ASSERT_EQ(shown.has_value(), hosted.has_value());
    if (shown) {
      EXPECT_NEAR(*shown, *hosted, 0.01);
    }
  }
}

// The health of each wolf of the host's world, by tick and then by the wolf's id.
using PackHealth = std::map<std::uint32_t, std::map<std::uint32_t, double>>;

// The living wolves of a world as its view shows them, nearest (x, z) first.
std::vector<ov_sim::view::EntityView> wolves_near(const ov_ecs::World& world, double x, double z) {
  ov_sim::view::ClientView seen;
  ov_sim::view::client_view(world, seen);
  std::vector<ov_sim::view::EntityView> wolves;
  for (const ov_sim::view::EntityView& v : seen.entities) {
    if (v.kind == ov_sim::components::kKindWolf && v.health[0] > 0.0) wolves.push_back(v);
  }
  std::ranges::stable_sort(wolves, {}, [&](const ov_sim::view::EntityView& v) {
    return std::hypot(v.pos[0] - x, v.pos[2] - z);
  });
  return wolves;
}

// Fighting together over the link, with the pack of the wolves' ground as a game meets it (its wolves at three
// quarters of their health, 56): the host player stands 50 m short of
// the ground, the joiner by it, and the joiner's records, one a tick as his game sends them, face the nearest wolf
// his own replica shows, walk up to it and swing with the attack held for a heavy blow. The host's wolf takes the
// blow, and at every snapshot each member applies its screen shows each wolf's health as the host's world had it
// at that tick: the fall on the host player's screen as on the joiner's. Hurt below the share at which a hunting
// wolf breaks off, the wolf runs home and is whole again there, which both screens show as well: a look at a
// screen a moment after the blow may find the wolf whole although the blow landed.
TEST(ReplicaAgainstHost, AJoinersHeavyBlowOnAPackWolfShowsOnBothScreensAtItsTickAndSoDoesItsMendingAtHome) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  const HostWorld town = sample_town();
  ov_sim::WorldOptions options = play::saves::base_world_options();
  options.enemyHealth = 75;
  const codec::WorldRules rules = online::game::world_rules(options);
  LiveHost::Options host_options;
  host_options.exploration = town;
  host_options.take_pass = [&](std::string_view pass) {
    std::optional<AccountService::IssuedPass> issued = AccountService::plain_pass(pass);
    if (issued && issued->kind == "world") issued->rules = rules;
    return issued;
  };
  host_options.stepped = true;
  // Written under the host's lock, in the test's own `step`.
  std::uint32_t host_player = 0;
  std::uint32_t joiner = 0;
  bool placed = false;
  std::uint32_t now = 0;
  PackHealth pack;
  double most = 0.0;        // a wolf's full health
  double breaks_off = 0.0;  // the share of it below which a hunting wolf breaks off
  std::optional<std::pair<std::uint32_t, std::uint32_t>> blow;  // the joiner's first blow on a wolf: tick, wolf
  std::size_t other_blows = 0;  // anyone else's on a wolf
  host_options.before_step = [&](ov_sim::Simulation& sim, std::vector<PlayerInput>&) {
    if (placed || joiner == 0) return;
    placed = true;
    // Where the play-through has them: the host player within sight of the ground, the joiner at its edge.
    for (const auto& [id, z] : {std::pair{host_player, 128.0}, std::pair{joiner, 165.0}}) {
      auto knight = ov_sim::find_entity_mut(sim.world, id);
      ASSERT_TRUE(knight);
      auto* body = knight->get_mut<ov_sim::components::Body>();
      body->x = sample::kWolfGroundX;
      body->z = z;
      const ov_sim::ground::Ground& ground = sim.world.resource<ov_sim::ground::Ground>();
      body->y = ground->floor_height(body->x, z, std::numeric_limits<double>::infinity());
      body->vx = body->vy = body->vz = 0.0;
      body->on_ground = 1;
    }
  };
  host_options.after_step = [&](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> events) {
    now = static_cast<std::uint32_t>(sim.world.resource<ov_sim::SimClock>().ticks);
    breaks_off = sim.world.resource<ov_sim::Tuning>().wolf_flee_health;
    std::map<std::uint32_t, double>& wolves = pack[now];
    for (const auto& [id, entity] : sim.world.resource<ov_sim::ids::Ids>().map) {
      const auto* kind = sim.world.get<ov_sim::components::Kind>(entity);
      const auto* health = sim.world.get<ov_sim::components::Health>(entity);
      if (kind == nullptr || kind->code != ov_sim::components::kKindWolf || health == nullptr) continue;
      wolves[id] = health->current;
      most = health->maximum;
    }
    for (const ov_sim::events::Event& e : events) {
      const auto* landed = e.get<ov_sim::systems::combat::BlowLanded>();
      if (landed == nullptr || !wolves.contains(landed->target)) continue;
      if (landed->attacker != joiner) {
        ++other_blows;
      } else if (!blow) {
        blow = std::pair(now, landed->target);
      }
    }
  };
  LiveHost host(replica_host_ca().localhost(), host_options);
  Member ann(host, town, false);
  ann.options = online::game::world_options(rules);
  ASSERT_TRUE(ann.hello("ann/world/"));
  Member bea(host, town, false);
  bea.options = ann.options;
  ASSERT_TRUE(bea.hello("bea/code/" + ann.code));
  host_player = ann.id;
  joiner = bea.id;

  // What each screen showed of the struck wolf at the ticks it applied, and whether that was the host's.
  struct Seen {
    bool hurt = false;          // it showed the wolf below its full health
    bool whole_after = false;   // and then whole again
    std::size_t disagreed = 0;  // wolves whose health differed from the host's at the tick shown
  };
  std::map<const Member*, Seen> seen;
  constexpr std::uint32_t kFirstRecord = 1'000'000;
  std::uint32_t mended = 0;  // the tick at which the struck wolf was whole again on the host
  for (std::uint32_t t = 1; t <= 600 && !(mended != 0 && now > mended + 30); ++t) {
    PlayerInput in;
    in.player = bea.id;
    if (!blow && bea.replica) {
      const auto own = ov_sim::find_entity(bea.replica->world, bea.id);
      const auto* at = own ? own->get<ov_sim::components::Body>() : nullptr;
      const std::vector<ov_sim::view::EntityView> wolves =
          at != nullptr ? wolves_near(bea.replica->world, at->x, at->z) : std::vector<ov_sim::view::EntityView>{};
      if (!wolves.empty()) {
        const ov_sim::view::EntityView& w = wolves.front();
        // A heading h faces (−sin h, −cos h).
        in.yaw = std::atan2(-(w.pos[0] - at->x), -(w.pos[2] - at->z));
        if (std::hypot(w.pos[0] - at->x, w.pos[2] - at->z) > 2.0) in.move_y = 1.0;
        in.attack = t % 40 < 12;
        in.attack_pressed = t % 40 == 0;
      }
    }
    bea.send(codec::client::Input{.tick = kFirstRecord + t, .replica = bea.acknowledged,
                                  .records = std::vector<codec::InputRecord>{online::game::input_record(in)}},
             ov_net::frame::Lane::Latest);
    host.step();
    ann.until([&] { return ann.applied >= now; }, std::chrono::seconds(2));  // a lost datagram
    bea.until([&] { return bea.applied >= now; }, std::chrono::seconds(2));
    if (blow && mended == 0 && pack[now].contains(blow->second) && pack[now][blow->second] == most) mended = now;
    for (const Member* m : {&ann, &bea}) {
      if (!m->replica || !pack.contains(m->applied)) continue;
      ov_sim::view::ClientView view;
      ov_sim::view::client_view(m->replica->world, view);
      Seen& s = seen[m];
      for (const auto& [id, health] : pack.at(m->applied)) {
        const std::optional<double> shown = health_in(view, id);
        if (!shown || std::fabs(*shown - health) > 1e-3) ++s.disagreed;
      }
      if (!blow) continue;
      const std::optional<double> struck = health_in(view, blow->second);
      if (struck && *struck < most) s.hurt = true;
      if (struck && s.hurt && *struck == most) s.whole_after = true;
    }
  }
  ASSERT_TRUE(blow) << "the joiner's swings never reached a wolf of the host's world";
  EXPECT_EQ(other_blows, 0U);
  const double after = pack.at(blow->first).at(blow->second);
  std::printf("the joiner's blow at tick %u: the wolf %u from %.1f to %.1f, whole again at tick %u\n", blow->first,
              blow->second, most, after, mended);
  EXPECT_LT(after, breaks_off * most)
      << "a heavy blow leaves the wolf hurt below the share at which it breaks off";
  EXPECT_GT(after, 0.0);
  EXPECT_NE(mended, 0U) << "the wolf never went home to mend";
  for (const Member* m : {&ann, &bea}) {
    SCOPED_TRACE(m == &ann ? "the host player's screen" : "the joiner's screen");
    EXPECT_EQ(seen[m].disagreed, 0U);
    EXPECT_TRUE(seen[m].hurt) << "the blow never showed";
    EXPECT_TRUE(seen[m].whole_after) << "the mending never showed";
  }
}

// A member whose acknowledgements come late: the host builds a snapshot on the acknowledged tick only while
// the replica's ring surely still holds that tick, and past it sends the world whole, so that the member applies
// every snapshot it takes however far behind its acknowledgements are.
TEST(ReplicaAgainstHost, AMemberWhoseAcknowledgementsLagAppliesEverySnapshotItTakes) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  const HostWorld town = sample_town();
  struct Case {
    std::uint32_t lag;
    std::uint32_t ticks;
    bool deltas;  // whether snapshots may still build on a base
  };
  for (const Case c : {Case{20, 120, true}, Case{40, 140, false}, Case{100, 200, false}}) {
    SCOPED_TRACE(::testing::Message() << "acknowledgements " << c.lag << " ticks behind");
    std::uint32_t t = 0;
    LiveHost::Options options;
    options.exploration = town;
    options.take_pass = AccountService::plain_pass;
    options.stepped = true;
    std::uint32_t now = 0;  // the host's tick, written under its lock, read between steps
    options.before_step = [&](ov_sim::Simulation&, std::vector<PlayerInput>& inputs) {
      for (PlayerInput& in : inputs) in = scripted(0, t, in.player);
    };
    options.after_step = [&](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
      now = static_cast<std::uint32_t>(sim.world.resource<ov_sim::SimClock>().ticks);
    };
    LiveHost host(replica_host_ca().localhost(), options);
    Member ann(host, town, false);
    ann.lag = c.lag;
    ASSERT_TRUE(ann.hello("ann/world/"));
    for (t = 1; t <= c.ticks; ++t) {
      host.step();
      ann.until([&] { return ann.applied >= now; }, std::chrono::seconds(2));  // a lost datagram
    }
    EXPECT_EQ(ann.refused, 0U);
    EXPECT_GE(ann.taken, c.ticks * 9 / 10) << "too few snapshots arrived";
    if (c.deltas) {
      EXPECT_GE(ann.deltas, (c.ticks - c.lag) / 2) << "the snapshots stopped building on the acknowledged tick";
    } else {
      EXPECT_EQ(ann.deltas, 0U);
    }
  }
}

// The whole snapshots of the shipped worlds at their fullest, a party of eight in the town among its people and
// in the arena amid a late wave's foes, fit the parts a snapshot may be cut into: a member that acknowledges
// nothing (and so takes every snapshot whole) gets every one.
TEST(ReplicaAgainstHost, TheShippedWorldsWholeSnapshotsForAFullPartyFitTheirParts) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  for (const bool arena : {false, true}) {
    SCOPED_TRACE(arena ? "the arena" : "the town");
    const HostWorld world = shipped_world(arena);
    LiveHost::Options options;
    (arena ? options.waves : options.exploration) = world;
    options.take_pass = AccountService::plain_pass;
    options.stepped = true;
    std::uint32_t foes = 0;  // the most alive at once, written under the host's lock, read between steps
    options.after_step = [&](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
      if (const auto* waves = sim.world.get_resource<ov_sim::WaveState>()) foes = std::max(foes, waves->alive);
    };
    LiveHost host(replica_host_ca().localhost(), options);
    Member ann(host, world, false);
    ann.lag = std::numeric_limits<std::uint32_t>::max() / 2;  // never acknowledges
    std::optional<codec::client::WorldSetup> setup;
    if (arena) {
      // A late wave: more foes than may be alive at once.
      setup = codec::client::WorldSetup{.name = "Waves", .byte = 0, .rules = online::game::world_rules(play::saves::base_world_options())};
      setup->rules.type = codec::GameType::Waves;
      setup->rules.start_wave = 12;
      ann.options = online::game::world_options(setup->rules);
    }
    ASSERT_TRUE(ann.hello(arena ? "ann/waves/" : "ann/world/", setup));
    std::vector<std::unique_ptr<Member>> party;
    for (int k = 1; k < static_cast<int>(kLiveHostSeats); ++k) {
      party.push_back(std::make_unique<Member>(host, world, false));
      party.back()->mirrors = false;
      ASSERT_TRUE(party.back()->hello("m" + std::to_string(k) + "/code/" + ann.code));
    }
    const std::uint32_t ticks = arena ? 450 : 150;  // in the arena, past the first wave's delay and its spawning
    for (std::uint32_t t = 1; t <= ticks; ++t) {
      host.step();
      const std::size_t before = ann.taken + ann.refused;
      ann.until([&] { return ann.taken + ann.refused > before; }, std::chrono::seconds(2));  // a lost datagram
      for (auto& m : party) m->take();
    }
    EXPECT_EQ(ann.refused, 0U);
    EXPECT_EQ(ann.deltas, 0U);
    EXPECT_GE(ann.taken, ticks * 9 / 10) << "too few snapshots arrived";
    if (arena) {
      EXPECT_GE(foes, 10U) << "the wave never came";
    }
    RecordProperty(arena ? "arena_largest_whole_snapshot" : "town_largest_whole_snapshot", static_cast<int>(ann.largest_whole));
    std::printf("%s: the largest whole snapshot %zu bytes (%zu parts of %d), %u foes at most\n", arena ? "arena" : "town",
                ann.largest_whole, (ann.largest_whole + 999) / 1000, 1000, foes);
  }
}

// A finished run as a line, for comparing what the host told.
std::string run_line(const AccountService::FinishedRun& r) {
  return ::testing::PrintToString(std::tuple(r.account, r.knight, r.wave, r.party, r.standard_rules, r.from_first_wave));
}

// A Waves game opened on the host as the play screen opens one: its first wave comes after the first-wave
// delay, the party clears it and then falls, and the run ends or starts again as its rules say. The host tells
// each member who took part, for the waves board: the highest wave cleared, the most members the game held,
// whether the rules were a difficulty's own and whether the member was there from the first wave; once, when
// the run ends, the lost attempt starts again, or the member leaves. The replica of the host's member holds the
// run's figures that its run-end card shows.
TEST(WavesAgainstHost, ARunClearedAndLostIsToldForEachMemberWhoTookPartAndEndsOnTheReplicasCard) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  const HostWorld arena = shipped_world(true);
  struct Case {
    const char* name;
    bool custom;  // the enemies' health off the difficulty's
    bool ends;    // a defeat ends the run; else it starts again
    std::vector<std::string> told;
  };
  const std::vector<Case> cases = {
      {"standard rules, a defeat ends the run", false, true,
       {run_line({"cyd", "Knight", 1, 3, true, false}), run_line({"ann", "Knight", 1, 3, true, true}),
        run_line({"bea", "Knight", 1, 3, true, true})}},
      {"custom rules, a defeat starts again", true, false, {run_line({"ann", "Knight", 1, 1, false, true})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    codec::WorldRules rules = online::game::world_rules(ui::screens::front_end::waves_defaults(1));
    rules.type = codec::GameType::Waves;
    if (c.custom) rules.enemy_health = 131;
    rules.after_defeat = c.ends ? codec::AfterDefeat::End : codec::AfterDefeat::Restart;
    EXPECT_EQ(ui::screens::front_end::standard_waves_options(online::game::world_options(rules)), !c.custom);

    LiveHost::Options options;
    options.waves = arena;
    options.take_pass = AccountService::plain_pass;
    options.stepped = true;
    std::vector<std::string> told;
    options.finished_run = [&](const AccountService::FinishedRun& run) { told.push_back(run_line(run)); };
    // Written under the host's lock, in the test's own `step`.
    std::uint32_t now = 0;
    std::optional<std::uint32_t> first_wave_at;
    bool cleared = false;
    bool fall = false;  // the party falls on the next tick
    ov_sim::run::Run host_run;
    options.after_step = [&](ov_sim::Simulation& sim, std::span<const ov_sim::events::Event> events) {
      now = static_cast<std::uint32_t>(sim.world.resource<ov_sim::SimClock>().ticks);
      for (const ov_sim::events::Event& e : events) {
        const auto* started = e.get<ov_sim::systems::foes::waves::WaveStarted>();
        if (started != nullptr && started->wave == 1 && !first_wave_at) first_wave_at = now;
        if (e.get<ov_sim::systems::foes::waves::WaveCleared>() != nullptr) cleared = true;
      }
      const auto& ids = sim.world.resource<ov_sim::ids::Ids>().map;
      const auto* waves = sim.world.get_resource<ov_sim::WaveState>();
      for (const auto& [id, entity] : ids) {
        const auto* kind = sim.world.get<ov_sim::components::Kind>(entity);
        // The party's blows on the first wave: each foe falls as it comes.
        if (kind != nullptr && kind->code == ov_sim::components::kKindSkeleton && waves != nullptr && waves->in_wave &&
            waves->wave == 1) {
          sim.world.get_mut<ov_sim::fighting::Foe>(entity)->state = ov_sim::fighting::kFoeKilled;
        }
        if (fall && kind != nullptr && kind->code == ov_sim::components::kKindPlayer) {
          sim.world.get_mut<ov_sim::fighting::Combat>(entity)->state = ov_sim::fighting::kCombatFallen;
        }
      }
      fall = false;
      host_run = sim.world.resource<ov_sim::run::Run>();
    };
    LiveHost host(replica_host_ca().localhost(), options);
    Member ann(host, arena, false);
    ann.options = online::game::world_options(rules);
    ASSERT_TRUE(ann.hello("ann/waves/", codec::client::WorldSetup{.name = "Waves", .byte = 1, .rules = rules}));
    std::vector<std::unique_ptr<Member>> others;
    const auto join = [&](const std::string& account) {
      others.push_back(std::make_unique<Member>(host, arena, false));
      others.back()->mirrors = false;
      return others.back()->hello(account + "/code/" + ann.code);
    };
    if (c.ends) {
      ASSERT_TRUE(join("bea"));
    }
    bool fell = false;
    std::uint32_t over_at = 0;
    for (std::uint32_t t = 1; t <= 1500 && (over_at == 0 || now < over_at + 30); ++t) {
      host.step();
      ann.until([&] { return ann.applied >= now; }, std::chrono::seconds(2));  // a lost datagram
      for (auto& m : others) m->take();
      // A third member comes once the first wave has begun, and leaves once it is cleared.
      if (c.ends && first_wave_at && others.size() == 1) {
        ASSERT_TRUE(join("cyd"));
      }
      if (cleared && !fell) {
        if (c.ends) {
          others.back()->send(codec::client::Leave{}, ov_net::frame::Lane::Reliable);
          ASSERT_TRUE(ov_platform::testing::eventually([&] { return host.members() == 2; }));
        }
        fell = fall = true;
      }
      if (over_at == 0 && (host_run.outcome || host_run.restarts > 0)) over_at = now;
    }
    ASSERT_TRUE(first_wave_at) << "the first wave never came";
    // Four seconds before the first wave, counted from the first tick with a knight up.
    EXPECT_GE(*first_wave_at, 4U * 30U);
    EXPECT_LE(*first_wave_at, 4U * 30U + 3U);
    ASSERT_NE(over_at, 0U) << "the run neither ended nor started again";
    EXPECT_EQ(told, c.told);
    if (!c.ends) {
      EXPECT_FALSE(host_run.outcome);
      continue;
    }
    // The host's member sees the run end as the host's world has it: the card's figures.
    ASSERT_EQ(host_run.outcome, ov_sim::run::Outcome::Defeat);
    ASSERT_TRUE(host_run.last_result);
    const ov_sim::run::Run& seen = ann.replica->world.resource<ov_sim::run::Run>();
    EXPECT_EQ(seen.outcome, ov_sim::run::Outcome::Defeat);
    const ui::screens::front_end::RunSummary card = play::flow::run_summary(seen);
    EXPECT_FALSE(card.won);
    EXPECT_EQ(card.wave, 1U);
    EXPECT_EQ(card.kills, host_run.last_result->kills);
    EXPECT_NEAR(card.seconds, host_run.last_result->time, 0.001);
    EXPECT_GT(card.seconds, 1.0);
  }
}

// A member swings at the wolf he saw before him, which has stepped aside on the host since the snapshot he saw
// it in: the record names that tick, and the host judges the blow against where the wolf stood then. A record
// that names no tick is judged against where the wolf stands now, and misses.
TEST(ReplicaAgainstHost, AMembersSwingIsJudgedAgainstTheBeingsAsHeSawThem) {
  ov_platform::testing::ScopedJobWorkers pool(2);
  const HostWorld town = sample_town();
  struct Case {
    const char* name;
    bool names_tick;  // the records name the tick he saw the wolf before him
    bool wounds;
  };
  for (const Case& c : {Case{"the tick he saw travels", true, true}, Case{"no tick travels", false, false}}) {
    SCOPED_TRACE(c.name);
    LiveHost::Options options;
    options.exploration = town;
    options.take_pass = AccountService::plain_pass;
    options.stepped = true;
    // Written under the host's lock, in the test's own `step`.
    std::uint32_t knight = 0;
    std::uint32_t wolf = 0;
    bool aside = false;  // the wolf has stepped 4 m aside of where the knight saw it
    std::array<double, 2> held_at{};
    std::uint64_t now = 0;
    std::optional<double> wolf_health;
    options.before_step = [&](ov_sim::Simulation& sim, std::vector<PlayerInput>&) {
      if (knight == 0) return;
      if (!aside) {
        wolf = hold_wolf(sim, knight, wolf, 1.2);
        const auto& ids = sim.world.resource<ov_sim::ids::Ids>().map;
        const auto* body = sim.world.get<ov_sim::components::Body>(ids.at(wolf));
        held_at = {body->x, body->z};
        return;
      }
      const auto& ids = sim.world.resource<ov_sim::ids::Ids>().map;
      const auto found = ids.find(wolf);
      if (found == ids.end()) return;
      auto* body = sim.world.get_mut<ov_sim::components::Body>(found->second);
      body->x = held_at[0] + 4.0;
      body->z = held_at[1];
      body->vx = body->vz = 0.0;
    };
    options.after_step = [&](const ov_sim::Simulation& sim, std::span<const ov_sim::events::Event>) {
      now = sim.world.resource<ov_sim::SimClock>().ticks;
      const auto& ids = sim.world.resource<ov_sim::ids::Ids>().map;
      const auto found = ids.find(wolf);
      const auto* health = found == ids.end() ? nullptr : sim.world.get<ov_sim::components::Health>(found->second);
      wolf_health = health != nullptr ? std::optional(health->current) : std::nullopt;
    };
    LiveHost host(replica_host_ca().localhost(), options);
    Member ann(host, town, false);
    ann.mirrors = false;
    ASSERT_TRUE(ann.hello("ann/world/"));
    knight = ann.id;
    std::uint32_t sent = 0;
    // One record a host tick, as a game at the host's pace sends them.
    const auto tick = [&](PlayerInput in) {
      in.player = ann.id;
      in.pitch = -0.1;
      ann.send(codec::client::Input{.tick = ++sent, .replica = 0,
                                    .records = std::vector<codec::InputRecord>{online::game::input_record(in)}},
               ov_net::frame::Lane::Reliable);
      ann.until([] { return false; }, std::chrono::milliseconds(10));
      host.step();
    };
    PlayerInput draw;
    draw.weapon_chosen = true;
    draw.weapon = ov_sim::fighting::kWeaponSword;
    tick(draw);
    for (int t = 0; t < 40; ++t) tick(PlayerInput{});
    ASSERT_TRUE(wolf_health);
    const double before = *wolf_health;
    const std::uint64_t seen = now;  // the last tick the wolf stood before him
    aside = true;
    PlayerInput swing;
    swing.attack_pressed = swing.attack = true;
    if (c.names_tick) swing.seen_tick = seen;
    tick(swing);
    PlayerInput after;
    if (c.names_tick) after.seen_tick = seen;
    for (int t = 0; t < 10; ++t) tick(after);
    ASSERT_TRUE(wolf_health);
    EXPECT_EQ(*wolf_health < before, c.wounds) << "the wolf's health " << before << " -> " << *wolf_health;
  }
}

}  // namespace
}  // namespace ov_app::testing
