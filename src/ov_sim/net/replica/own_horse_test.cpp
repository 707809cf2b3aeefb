// A member's own horse from the wire: the host writes each tick's snapshot for the member, his replica applies
// it, and what the member's game reads of the replica (the use press's target, which the HUD's prompt shows,
// and the client view the figures and the probe draw from) offers and shows the horse as a local game does:
// "Mount" beside the horse tied to him, the ride once the host has mounted him, "Dismount" in the saddle.
#include "ov_sim/net/replica/replica.hpp"

#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/remote.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/records/climb.hpp"
#include "ov_sim/records/collision.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/horse/acts.hpp"
#include "ov_sim/systems/items/use.hpp"
#include "ov_sim/testing/own_horse_host.hpp"
#include "ov_sim/testing/recorded_snapshots.hpp"
#include "ov_sim/view/client_view.hpp"
#include "ov_sim/view/use_target_shown.hpp"
#include "ov_world/plain_ground.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace ov_sim::net::replica {
namespace own_horse_cases {

using ov_sim::systems::horse::HorseAct;
using ov_sim::systems::items::UseTarget;
using ov_sim::systems::items::use_target_text;

std::string text(const UseTarget& target) { return use_target_text(target); }

// The member's replica fed by the host as his session feeds it: each tick the client predicts its input, the
// host takes it and writes against the tick the client reported, and the client applies that at once. The host
// plays one of the scripts of ov_sim/testing/own_horse_host.hpp, whose snapshots its writer wrote.
struct MemberFeed {
  const ov_sim::testing::OwnHorseScript& script;
  ov_sim::testing::OwnHorseHost host;
  ov_sim::Simulation replica = ov_sim::net::replica::build_schedule(host.record, host.own);
  std::uint32_t number = 0;
  std::size_t next_step = 0;
  ov_sim::view::ShownUseCache cache;

  explicit MemberFeed(std::string_view name) : script(ov_sim::testing::own_horse_script(name)) {
    ov_sim::testing::lay_own_horse_ground(replica);
    script.setup(host);
  }

  void tick(ov_sim::resources::PlayerInput raw) {
    const ov_sim::resources::PlayerInput input = ov_sim::testing::own_horse_input(host, raw);
    auto& r = replica.world.resource_mut<ov_sim::net::replica::Replica>();
    r.pending_inputs.push_back({++number, input});
    const std::uint32_t reported = r.last_tick;
    ov_sim::step(replica, input);
    ov_sim::step(host.sim, input);
    const auto tick = static_cast<std::uint32_t>(host.sim.world.resource<ov_sim::SimClock>().ticks);
    const ov_net::codec::Bytes bytes =
        ov_sim::testing::recorded_snapshot(ov_sim::testing::own_horse_snapshot_name(script.name, tick, reported));
    ASSERT_EQ(ov_sim::net::replica::apply_snapshot(replica, tick, reported, number, bytes),
              ov_sim::net::replica::kApplied);
  }
  // Plays the script's next step; false when its ticks ran out before what it waits for came, or one failed.
  bool play() {
    if (next_step >= script.steps.size()) {
      ADD_FAILURE() << "the script \"" << script.name << "\" has no step " << next_step;
      return false;
    }
    const ov_sim::testing::OwnHorseStep& step = script.steps[next_step++];
    for (int i = 0; i < step.ticks; ++i) {
      if (step.until != nullptr && step.until(host)) return true;
      tick(step.input);
      if (::testing::Test::HasFatalFailure()) return false;
    }
    return step.until == nullptr || step.until(host);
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
  MemberFeed m("beside his horse");
  ASSERT_TRUE(m.play());  // five ticks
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
  MemberFeed m("mount, ride and dismount");
  ASSERT_TRUE(m.play());  // three ticks
  ASSERT_EQ(text(m.shown()), text(UseTarget::horse(HorseAct::TakeReins, m.host.horse)));

  ASSERT_TRUE(m.play());  // E
  EXPECT_EQ(MemberFeed::ridden(m.host.sim.world, m.host.own), m.host.horse) << "the host did not mount him";
  EXPECT_EQ(MemberFeed::ridden(m.replica.world, m.host.own), m.host.horse);
  EXPECT_EQ(m.view_of(m.host.own)->partner, m.host.horse);
  EXPECT_EQ(text(m.shown()), text(UseTarget::horse(HorseAct::Release, 0)));

  // W rides him on: the replica's horse carries him, where the host has them.
  const std::array<double, 3> from = m.view_of(m.host.horse)->pos;
  ASSERT_TRUE(m.play());  // 60 ticks of W
  const ov_sim::view::EntityView rode = *m.view_of(m.host.horse);
  EXPECT_GT(std::hypot(rode.pos[0] - from[0], rode.pos[2] - from[2]), 2.0) << "the horse stood";
  const auto* at = ov_sim::find_entity(m.host.sim.world, m.host.horse)->get<ov_sim::components::Body>();
  EXPECT_NEAR(rode.pos[0], at->x, 1e-6);
  EXPECT_NEAR(rode.pos[2], at->z, 1e-6);
  EXPECT_NEAR(m.view_of(m.host.own)->pos[0], at->x, 1.0);
  EXPECT_EQ(m.view_of(m.host.own)->partner, m.host.horse);

  // Let the horse come to a stand (within 120 ticks), then E at "Dismount".
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(m.play());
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
    // The stray 1.6 m west of him, where he looks (another member in its saddle when ridden); his own horse out
    // of reach, lest a press that finds no horse faced take it.
    MemberFeed m(c.ridden ? "a horse another member rides before him" : "a horse tied to nobody before him");
    ASSERT_TRUE(m.play());  // three ticks facing west
    const auto entity = ov_sim::find_entity(m.replica.world, m.host.stray);
    ASSERT_TRUE(entity.has_value());
    ASSERT_NE(entity->get<ov_sim::net::replica::Remote>(), nullptr);
    ASSERT_EQ(entity->get<ov_sim::riding::Horse>(), nullptr);
    EXPECT_EQ(text(m.shown()), text(UseTarget::horse(c.act, m.host.stray)));

    ASSERT_TRUE(m.play());  // E
    EXPECT_EQ(MemberFeed::ridden(m.host.sim.world, m.host.own), m.host.stray) << "the host did not seat him";
    EXPECT_EQ(MemberFeed::ridden(m.replica.world, m.host.own), m.host.stray);
    EXPECT_EQ(m.view_of(m.host.own)->partner, m.host.stray);
    EXPECT_EQ(m.replica.world.resource<ov_sim::net::replica::Replica>().own_horse_id, m.host.stray);
  }
}

}  // namespace own_horse_cases
}  // namespace ov_sim::net::replica
