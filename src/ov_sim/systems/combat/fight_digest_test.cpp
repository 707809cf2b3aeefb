// Pins the results of the fighting benchmark's world: 100 ticks of 16 players swinging and 100 shots flying
// among 1,000 ids, hashed field by field (every event each tick, every resource at the end). One world is the
// benchmark's own (the shots fly high over everyone); the other sends the shots through the rows of foes and
// sets foes in front of the swinging players, so that hits, blows and their draws are pinned too. The
// constants were taken from the systems as they were before their speed work.
#include "ov_net/codec/write.hpp"
#include "ov_sim/net/replica/event_writer.hpp"
#include "ov_sim/records/fight_events.hpp"
#include "ov_sim/systems/combat/projectiles.hpp"
#include "ov_sim/systems/combat/swing.hpp"
#include "ov_sim/testing/fight_world.hpp"
#include "ov_sim/testing/resource_bytes.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace ov_sim::systems::combat::fight_digest_cases {
namespace {

using ov_sim::fighting::ProjectileKind;

void mix(std::uint64_t& hash, std::uint64_t bits) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (bits >> (8 * i)) & 0xff;
    hash *= 0x100000001b3ull;
  }
}
void mix(std::uint64_t& hash, double v) { mix(hash, std::bit_cast<std::uint64_t>(v)); }

struct Digest {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  int body_hits = 0;  // shots that stopped in a body
  int blows = 0;      // blows that landed, shot or swung
};

// `hitting`: the shots fly at chest height fast enough to reach the foes, and a foe stands before each player.
Digest fight_digest(bool hitting, int ticks) {
  testing::FightWorld w;
  std::vector<ov_ecs::Entity> players;
  for (int i = 0; i < 16; ++i) players.push_back(w.player(4.0 * i, 0.0));
  for (int i = 0; i < 300; ++i) w.foe({.x = 3.0 * (i % 30), .z = 20.0 + 3.0 * (i / 30), .health = 1e9});
  if (hitting) {
    for (int i = 0; i < 16; ++i) w.foe({.x = 4.0 * i + 0.3 * (i % 3), .z = -1.4, .health = 1e9});
  }
  ids::Ids& ids = w.world().resource_mut<ids::Ids>();
  while (ids.next <= 1000) {
    const std::uint32_t id = ids::next_id(ids);
    ids.map[id] = w.world().spawn(components::Id{id}, components::Body{.x = 1.0 * id, .z = -30.0, .radius = 0.4});
  }
  auto& shots = w.world().resource_mut<fighting::Projectiles>().list;
  for (int i = 0; i < 100; ++i) {
    shots.push_back({.x = 1.0 * i, .y = hitting ? 1.0 : 40.0, .z = 5.0, .vx = 0.5, .vz = hitting ? 30.0 : 1.0,
                     .lifetime = 1e9, .owner = w.id_of(players[0]),
                     .kind = i % 4 == 3 ? ProjectileKind::Arrow : ProjectileKind::IceShard});
  }
  ov_ecs::Schedule schedule("digest");
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<&resolve_swings>(), ov_ecs::system<&step_projectiles>()));
  EXPECT_TRUE(schedule.initialize(w.world()));
  Digest out;
  std::uint64_t& hash = out.hash;
  ov_net::codec::Bytes written;
  for (int tick = 0; tick < ticks; ++tick) {
    for (const ov_ecs::Entity p : players) {
      fighting::Combat& c = *w.world().get_mut<fighting::Combat>(p);
      c.state = 2;
      if (tick % 5 == 0) c.marks.clear();
      c.state_duration = 0.12;
    }
    schedule.run(w.world());
    written.clear();
    for (const events::Event& event : w.world().resource<events::Events>().log) {
      net::replica::write_event(written, event);
      if (const auto* hit = event.get<ProjectileHit>(); hit != nullptr && hit->code == kHitBody) ++out.body_hits;
      if (event.is<BlowLanded>()) ++out.blows;
    }
    mix(hash, std::uint64_t{written.size()});
    for (const std::uint8_t byte : written) mix(hash, std::uint64_t{byte});
    w.world().resource_mut<events::Events>().log.clear();
    for (const fighting::Projectile& p : w.world().resource<fighting::Projectiles>().list) {
      for (const double v : {p.x, p.y, p.z, p.vx, p.vy, p.vz}) mix(hash, v);
    }
  }
  for (const auto& [id, entity] : w.world().resource<ids::Ids>().map) {
    mix(hash, std::uint64_t{id});
    if (const auto* body = w.world().get<components::Body>(entity)) {
      for (const double v : {body->x, body->y, body->z, body->vx, body->vy, body->vz}) mix(hash, v);
    }
    if (const auto* health = w.world().get<components::Health>(entity)) mix(hash, health->current);
    if (const auto* foe = w.world().get<fighting::Foe>(entity)) {
      mix(hash, std::uint64_t{foe->state});
      mix(hash, foe->state_time);
    }
    if (const auto* combat = w.world().get<fighting::Combat>(entity)) mix(hash, std::uint64_t{combat->marks.size()});
  }
  // The channels are listed by a key handed out at first use, whose order differs between builds; their
  // contents went into the hash with the log, tick by tick.
  for (auto& [key, channel] : w.world().resource_mut<events::Events>().channels) channel->clear();
  for (const std::uint8_t byte : testing::resource_bytes(w.world())) mix(hash, std::uint64_t{byte});
  return out;
}

TEST(FightDigest, HundredTicksOfTheBenchmarkFightGiveThePinnedDigests) {
  const Digest high = fight_digest(/*hitting=*/false, 100);
  EXPECT_EQ(high.hash, 4279500565661842199ull);
  EXPECT_EQ(high.body_hits, 0);
  const Digest hitting = fight_digest(/*hitting=*/true, 100);
  EXPECT_EQ(hitting.hash, 1529838084889240095ull);
  EXPECT_GT(hitting.body_hits, 20) << "the shots reach the rows of foes";
  EXPECT_GT(hitting.blows, hitting.body_hits) << "the swings land too";
}

}  // namespace
}  // namespace ov_sim::systems::combat::fight_digest_cases
