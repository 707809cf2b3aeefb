// A member's own horse from the wire: the host writes each tick's snapshot for the member, his replica applies
// it, and what the member's game reads of the replica (the use press's target, which the HUD's prompt shows,
// and the client view the figures and the probe draw from) offers and shows the horse as a local game does:
// "Mount" beside the horse tied to him, the ride once the host has mounted him, "Dismount" in the saddle.
#include "ov_host/snapshot/snapshot_writer.hpp"

#include "ov_sim/chunks.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_sim/view/use_target_shown.hpp"
#include "ov_world/plain_ground.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>

namespace ov_host::snapshot {
namespace own_horse_cases {

using ov_sim::systems::horse::HorseAct;
using ov_sim::systems::items::UseTarget;
using ov_sim::systems::items::use_target_text;

std::string text(const UseTarget& target) { return use_target_text(target); }

const ov_sim::OptionsRecord kRecord{.seed = 5, .options = {}};
// A body with heading h faces (−sin h, −cos h): this one faces +x.
constexpr double kFacingEast = -std::numbers::pi / 2.0;

// The plain's level ground 64 m round the origin, loaded: bodies move only over loaded ground.
void lay_ground(ov_sim::Simulation& sim) {
  ov_sim::ground::insert_ground(sim.world, ov_sim::PlainWorld{});
  for (std::int32_t i = -1; i <= 0; ++i) {
    for (std::int32_t j = -1; j <= 0; ++j) ov_sim::add_chunk(sim.world, ov_world::plain_ground::plain_chunk({i, j}));
  }
}

// The host's world: the member's knight on the plain, his horse tied to him 1.5 m to his east, a horse tied to
// nobody 20 m to his west, and another member's knight 20 m to his north.
struct HostWorld {
  ov_sim::Simulation sim = ov_sim::new_simulation(kRecord);
  std::uint32_t own = 0;
  std::uint32_t horse = 0;
  std::uint32_t stray = 0;
  std::uint32_t other = 0;

  HostWorld() {
    lay_ground(sim);
    own = ov_sim::spawn_player(sim.world, 0.0, 0.0, 0.0, kFacingEast);
    horse = ov_sim::spawn_horse(sim.world, 1.5, 0.0, 0.0);
    stray = ov_sim::spawn_horse(sim.world, -20.0, 0.0, 0.0);
    other = ov_sim::spawn_player(sim.world, 0.0, 0.0, -20.0, 0.0);
    ov_sim::give_horse(sim.world, horse, own);
  }

  // Stands the loose horse `id` at (x, z), its wandering about there.
  void stand_horse(std::uint32_t id, double x, double z) {
    auto entity = ov_sim::find_entity_mut(sim.world, id);
    auto* body = entity->get_mut<ov_sim::components::Body>();
    body->x = x;
    body->z = z;
    auto* horse = entity->get_mut<ov_sim::riding::Horse>();
    horse->anchor_x = horse->target_x = x;
    horse->anchor_z = horse->target_z = z;
  }
  // Sits the knight `knight` in the saddle of `id`, as the use press does.
  void take_reins(std::uint32_t knight, std::uint32_t id) {
    auto k = ov_sim::find_entity_mut(sim.world, knight);
    auto h = ov_sim::find_entity_mut(sim.world, id);
    ov_sim::systems::horse::take_reins(
        sim.world.resource_mut<ov_sim::events::Events>(),
        {knight, k->get_mut<ov_sim::components::Body>(), k->get_mut<ov_sim::riding::Rider>(),
         k->get_mut<ov_sim::fighting::Combat>(), k->get_mut<ov_sim::systems::climb::Climber>()},
        {id, h->get_mut<ov_sim::components::Body>(), h->get_mut<ov_sim::riding::Horse>()});
  }
};

// The member's replica fed by the host as his session feeds it: each tick the client predicts its input, the
// host takes it and writes against the tick the client reported, and the client applies that at once.
struct MemberFeed {
  HostWorld host;
  ov_sim::Simulation replica = ov_sim::net::replica::build_schedule(kRecord, host.own);
  SnapshotWriter writer{host.own};
  std::uint32_t number = 0;
  ov_sim::view::ShownUseCache cache;

  MemberFeed() { lay_ground(replica); }

  void tick(ov_sim::resources::PlayerInput input = {}) {
    input.player = host.own;
    if (input.yaw == 0.0) input.yaw = kFacingEast;
    auto& r = replica.world.resource_mut<ov_sim::net::replica::Replica>();
    r.pending_inputs.push_back({++number, input});
    const std::uint32_t reported = r.last_tick;
    ov_sim::step(replica, input);
    ov_sim::step(host.sim, input);
    const ov_net::codec::Bytes bytes = writer.write(host.sim.world, reported);
    ASSERT_EQ(ov_sim::net::replica::apply_snapshot(replica, writer.tick(), reported, number, bytes),
              ov_sim::net::replica::kApplied);
  }
  // Ticks until `done` holds, at most `most` ticks; false when it never does.
  template <class Done>
  bool tick_until(Done done, int most, const ov_sim::resources::PlayerInput& input = {}) {
    for (int i = 0; i < most; ++i) {
      if (done()) return true;
      tick(input);
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return done();
  }

  // What the member's use press acts on as his HUD's prompt reads it off the replica.
  UseTarget shown() {
    UseTarget target;
    ov_sim::view::shown_use_target(target, replica.world, host.own, {}, cache);
    return target;
  }
  static std::uint32_t ridden(const ov_ecs::World& world, std::uint32_t id) {
    const auto entity = ov_sim::find_entity(world, id);
    const auto* rider = entity ? entity->get<ov_sim::riding::Rider>() : nullptr;
    return rider != nullptr ? rider->horse : 0;
  }
  // The views of the member's knight and his horse as the client view of the replica gives them.
  std::optional<ov_sim::view::EntityView> view_of(std::uint32_t id) {
    ov_sim::view::ClientView view;
    ov_sim::view::client_view(replica.world, view);
    for (const ov_sim::view::EntityView& v : view.entities) {
      if (v.id == id) return v;
    }
    return std::nullopt;
  }
};

TEST(OwnHorse, TheHorseTiedToTheMemberIsOnHisReplicaWholeWithItsOwnerAndHisPromptIsMount) {
  MemberFeed m;
  for (int i = 0; i < 5; ++i) ASSERT_NO_FATAL_FAILURE(m.tick());
  const auto entity = ov_sim::find_entity(m.replica.world, m.host.horse);
  ASSERT_TRUE(entity.has_value());
  const auto* horse = entity->get<ov_sim::riding::Horse>();
  ASSERT_NE(horse, nullptr) << "the horse came as a remote being, without its Horse";
  EXPECT_EQ(horse->owner, m.host.own);
  EXPECT_EQ(horse->rider, 0u);
  EXPECT_NE(entity->get<ov_sim::systems::collision::Footing>(), nullptr);
  EXPECT_EQ(m.replica.world.resource<ov_sim::net::replica::Replica>().own_horse_id, m.host.horse);
  EXPECT_EQ(text(m.shown()), text(UseTarget::horse(HorseAct::TakeReins, m.host.horse)));
  // A horse tied to nobody stays a remote being.
  const auto stray = ov_sim::find_entity(m.replica.world, m.host.stray);
  ASSERT_TRUE(stray.has_value());
  EXPECT_NE(stray->get<ov_sim::net::replica::Remote>(), nullptr);
}

TEST(OwnHorse, EAtMountMountsHimOnTheHostHisReplicaRidesAndEAtDismountSetsHimDown) {
  MemberFeed m;
  for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(m.tick());
  ASSERT_EQ(text(m.shown()), text(UseTarget::horse(HorseAct::TakeReins, m.host.horse)));

  ASSERT_NO_FATAL_FAILURE(m.tick({.interact_pressed = true}));
  EXPECT_EQ(MemberFeed::ridden(m.host.sim.world, m.host.own), m.host.horse) << "the host did not mount him";
  EXPECT_EQ(MemberFeed::ridden(m.replica.world, m.host.own), m.host.horse);
  EXPECT_EQ(m.view_of(m.host.own)->partner, m.host.horse);
  EXPECT_EQ(text(m.shown()), text(UseTarget::horse(HorseAct::Release, 0)));

  // W rides him on: the replica's horse carries him, where the host has them.
  const std::array<double, 3> from = m.view_of(m.host.horse)->pos;
  for (int i = 0; i < 60; ++i) ASSERT_NO_FATAL_FAILURE(m.tick({.move_y = 1.0}));
  const ov_sim::view::EntityView rode = *m.view_of(m.host.horse);
  EXPECT_GT(std::hypot(rode.pos[0] - from[0], rode.pos[2] - from[2]), 2.0) << "the horse stood";
  const auto* at = ov_sim::find_entity(m.host.sim.world, m.host.horse)->get<ov_sim::components::Body>();
  EXPECT_NEAR(rode.pos[0], at->x, 1e-6);
  EXPECT_NEAR(rode.pos[2], at->z, 1e-6);
  EXPECT_NEAR(m.view_of(m.host.own)->pos[0], at->x, 1.0);
  EXPECT_EQ(m.view_of(m.host.own)->partner, m.host.horse);

  // Let the horse come to a stand, then E at "Dismount".
  const auto standing = [&] {
    return std::fabs(ov_sim::find_entity(m.host.sim.world, m.host.horse)->get<ov_sim::riding::Horse>()->speed) < 0.05;
  };
  ASSERT_TRUE(m.tick_until(standing, 120));
  ASSERT_NO_FATAL_FAILURE(m.tick({.interact_pressed = true}));
  EXPECT_EQ(MemberFeed::ridden(m.host.sim.world, m.host.own), 0u) << "the host did not set him down";
  EXPECT_EQ(MemberFeed::ridden(m.replica.world, m.host.own), 0u);
  EXPECT_EQ(m.view_of(m.host.own)->partner, 0u);
  // On foot beside his horse, it is still his whole on the replica, to mount again.
  const auto entity = ov_sim::find_entity(m.replica.world, m.host.horse);
  ASSERT_TRUE(entity.has_value());
  ASSERT_NE(entity->get<ov_sim::riding::Horse>(), nullptr);
  EXPECT_EQ(entity->get<ov_sim::riding::Horse>()->rider, 0u);
}

// Every other horse comes to the member's replica as a view only; his prompt reads it as the horse its view shows,
// as a local game reads its horses: one nobody rides offers "Mount", another member's horse at a stand offers to
// ride behind him; E does it on the host, and the replica shows it.
TEST(OwnHorse, AHorseTheReplicaHoldsAsAViewOffersWhatItWouldInALocalGameAndEDoesItOnTheHost) {
  struct Case {
    const char* what;
    bool ridden;  // another member sits on it
    HorseAct act;
  };
  for (const Case c : {Case{"a horse tied to nobody", false, HorseAct::TakeReins},
                       Case{"a horse another member rides", true, HorseAct::RideAlong}}) {
    SCOPED_TRACE(c.what);
    MemberFeed m;
    // West of him, where he looks; his own horse out of reach, lest a press that finds no horse faced take it.
    constexpr double kFacingWest = std::numbers::pi / 2.0;
    m.host.stand_horse(m.host.stray, -1.6, 0.0);
    m.host.stand_horse(m.host.horse, 20.0, 0.0);
    if (c.ridden) m.host.take_reins(m.host.other, m.host.stray);
    for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(m.tick({.yaw = kFacingWest}));
    const auto entity = ov_sim::find_entity(m.replica.world, m.host.stray);
    ASSERT_TRUE(entity.has_value());
    ASSERT_NE(entity->get<ov_sim::net::replica::Remote>(), nullptr);
    ASSERT_EQ(entity->get<ov_sim::riding::Horse>(), nullptr);
    EXPECT_EQ(text(m.shown()), text(UseTarget::horse(c.act, m.host.stray)));

    ASSERT_NO_FATAL_FAILURE(m.tick({.yaw = kFacingWest, .interact_pressed = true}));
    EXPECT_EQ(MemberFeed::ridden(m.host.sim.world, m.host.own), m.host.stray) << "the host did not seat him";
    EXPECT_EQ(MemberFeed::ridden(m.replica.world, m.host.own), m.host.stray);
    EXPECT_EQ(m.view_of(m.host.own)->partner, m.host.stray);
    EXPECT_EQ(m.replica.world.resource<ov_sim::net::replica::Replica>().own_horse_id, m.host.stray);
  }
}

}  // namespace own_horse_cases
}  // namespace ov_host::snapshot
