// The sample town's law as a member of a hosted game meets it: the host plays the town with the member's input
// records as the input coding carries them, and the member's replica takes the host's snapshots. A chest's
// theft nobody saw is reported on the host and the member's game counts the report until it is settled; a theft
// the household sees makes him wanted there, the summoned guard's fine demand shows on his HUD with its two
// answers, and the answer his keys give is carried out on the host.
#include "ov_app/hud/law.hpp"
#include "ov_app/hud/status.hpp"
#include "ov_app/online/inputs.hpp"
#include "ov_app/play/feed.hpp"
#include "ov_app/play/prompt.hpp"
#include "ov_app/sample/sample_people.hpp"
#include "ov_app/testing/sample_town_game.hpp"
#include "ov_app/testing/sample_town_host.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_net/codec/input.hpp"
#include "ov_platform/testing/job_workers.hpp"
#include "ov_rules/sample/people_town.hpp"
#include "ov_sim/chunks.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/fighting.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/systems/law/answer.hpp"
#include "ov_sim/systems/law/state.hpp"
#include "ov_sim/systems/law/view.hpp"
#include "ov_sim/view/law.hpp"
#include "ov_world/sample/chunk_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::testing {
// Named rather than anonymous: a unity build puts this file beside the sample town's other tests.
namespace hosted_law_cases {

namespace sim = ov_sim;
namespace law = ov_sim::systems::law;
namespace codec = ov_net::codec;

constexpr double kMorning = 0.15;
constexpr double kNoon = 0.23;

// The record as the host takes it: the member's record through the input coding and back.
sim::resources::PlayerInput sent(const sim::resources::PlayerInput& input, std::uint32_t player) {
  codec::Bytes bytes;
  codec::encode_input(online::game::input_record(input), bytes);
  codec::Cursor c(bytes);
  const codec::Decoded<codec::InputRecord> decoded = codec::decode_input(c);
  EXPECT_TRUE(decoded);
  return decoded ? online::game::player_input(*decoded, player) : sim::resources::PlayerInput{.player = player};
}

// The sample town played on a host at a time of day that stands still, its knight a member whose replica takes
// a snapshot after every tick of the host.
class HostedLaw : public ::testing::Test {
 protected:
  void begin(double phase) {
    sim::WorldOptions options;
    options.timeOfDay = sim::TimeOfDay::Day;
    host_.emplace(sample_town_start(options));
    host().resource_mut<sim::SimClock>().day_phase = phase;
    knight_ = host_->player;
    writer_.emplace(knight_);
    const ov_host::game::HostWorld town = sample_town_host_world();
    replica_.emplace(std::move(play::feed::feed_online_game(town.realm, options, knight_).sim));
    for (const auto& chunk : town.chunks) sim::add_chunk(replica_->world, chunk);
    ticks(30);
    // Folk shy from bare steel: the sword put away.
    if (!part<sim::fighting::Combat>().sheathed) {
      sim::resources::PlayerInput in;
      in.sheathe = true;
      tick(in);
    }
    ticks(30);
    ASSERT_TRUE(part<sim::fighting::Combat>().sheathed);
  }

  // One tick of the host with the member's record `in`, then the snapshot of it applied to his replica.
  void tick(sim::resources::PlayerInput in = {}) {
    in.yaw = yaw_;
    sim::step(host_->sim, sent(in, knight_));
    const std::uint32_t base = replica().last_tick;
    const codec::Bytes bytes = writer_->write(host(), base);
    ASSERT_EQ(sim::net::replica::apply_snapshot(*replica_, writer_->tick(), base, 0, bytes),
              sim::net::replica::kApplied);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) tick();
  }
  void use() {
    sim::resources::PlayerInput in;
    in.interact_pressed = true;
    in.interact = true;
    tick(in);
    ticks(5);
  }

  ov_ecs::World& host() { return host_->sim.world; }
  const sim::net::replica::Replica& replica() { return replica_->world.resource<sim::net::replica::Replica>(); }
  template <class C>
  C& part() {
    return *sim::find_entity_mut(host(), knight_)->template get_mut<C>();
  }
  const law::Law& host_law() { return host().resource<law::Law>(); }
  const law::LawRecord& record() { return host_law().records.at(knight_); }
  std::uint32_t replica_gold() {
    const auto knight = sim::find_entity(replica_->world, knight_);
    const auto* gear = knight ? knight->get<sim::fighting::Gear>() : nullptr;
    return gear != nullptr ? gear->gold : 0;
  }
  // The law status the member's HUD reads this frame from his replica, as the play flow reads it.
  std::optional<law::view::LawView> shown_law() {
    play::hud::status::StatusValues status;
    play::hud::status::read_status(status, replica_->world, knight_, {0.0, 0.0, 0.0});
    return status.law;
  }

  // Puts the knight at (x, z) on the ground there, at rest, facing (fx, fz): the host's hand.
  void put(double x, double z, double fx, double fz) {
    sim::components::Body& b = part<sim::components::Body>();
    b.x = x;
    b.z = z;
    b.y = host().resource<sim::ground::Ground>().access->floor_height(x, z, std::nullopt);
    b.vx = b.vy = b.vz = 0.0;
    yaw_ = std::atan2(-(fx - b.x), -(fz - b.z));
    b.heading = yaw_;
  }
  // Searches household chest `index` of the sample town from a metre before it, pressing the use key twice.
  void search_chest(std::size_t index) {
    const ov_world::sample::HouseholdChest& chest = ov_world::sample::kSampleTownChests[index];
    const double cx = 64.0 * chest.chunk.i + chest.x, cz = 64.0 * chest.chunk.j + chest.z;
    put(cx, cz - 1.0, cx, cz);
    tick();
    use();
    use();
  }

  ov_platform::testing::ScopedJobWorkers pool_{2};
  std::optional<play::sim_host::SimHost> host_;
  std::optional<ov_host::snapshot::SnapshotWriter> writer_;
  std::optional<sim::Simulation> replica_;
  std::uint32_t knight_ = 0;
  double yaw_ = 0.0;
};

// In the morning nobody is at home in the first street's smith's house: its chest's coins come to the member
// unseen, the host's law files the theft's report, and his game counts it from the host's snapshots (his
// replica's own law holds nothing) until the report falls due and is settled.
TEST_F(HostedLaw, AnUnseenTheftIsReportedOnTheHostAndTheMembersGameCountsItsReportUntilItIsSettled) {
  begin(kMorning);
  EXPECT_EQ(sim::view::reports_waiting(replica_->world, knight_), 0u);
  search_chest(0);
  ASSERT_GT(part<sim::fighting::Gear>().gold, 0u) << "the chest's coins are taken on the host";
  EXPECT_EQ(replica_gold(), part<sim::fighting::Gear>().gold);
  ASSERT_EQ(host_law().reports.size(), 1u) << "the host's law has the theft reported";
  EXPECT_EQ(host_law().reports[0].kind, law::CrimeKind::Theft);
  EXPECT_TRUE(replica_->world.resource<law::Law>().reports.empty()) << "the replica runs no law";
  EXPECT_EQ(sim::view::reports_waiting(replica_->world, knight_), 1u) << "the member's game counts it";
  const std::optional<law::view::LawView> shown = shown_law();
  ASSERT_TRUE(shown.has_value()) << "the HUD has the host's view of him";
  EXPECT_TRUE(shown->wanted.empty()) << "not wanted before the report is settled";
  EXPECT_FALSE(shown->demand_by.has_value());

  // The report falls due (the host's hand brings it forward from two game hours) and the town settles it.
  host().resource_mut<law::Law>().reports[0].due = static_cast<std::int64_t>(host().resource<sim::SimClock>().ticks) + 2;
  ticks(40);
  EXPECT_TRUE(host_law().reports.empty());
  EXPECT_EQ(sim::view::reports_waiting(replica_->world, knight_), 0u);
  const auto& wanted = record().wanted;
  double owed = 0.0;
  for (const auto& [town, bounty] : wanted) owed += bounty;
  const std::optional<law::view::LawView> settled = shown_law();
  ASSERT_TRUE(settled.has_value());
  double shown_owed = 0.0;
  for (const auto& town : settled->wanted) shown_owed += town.bounty;
  EXPECT_EQ(shown_owed, std::round(owed)) << "what he owes on the host, as his HUD shows it";
}

// What the member's keys answer the summoned guard: 1 pays, 2 goes to the cell.
struct Answer {
  std::string_view name;
  std::uint8_t numbered;  // the number key's choice: 0 for key 1
  law::WatchAct act;
  std::uint32_t gold;     // what he carries when stopped
};

// At noon the baker's child is at home and sees the chest in the baker's house emptied: the member is wanted in
// the town at once, his HUD says so, the guard the host's law summons names the fine, and his HUD shows the
// demand with its choices and whether he can pay. The choice his number key makes travels in his next record and
// is carried out on the host: the fine paid from his gold, or the cell.
TEST_F(HostedLaw, ASeenTheftsFineDemandShowsOnTheMembersHudAndHisKeysAnswerIsCarriedOutOnTheHost) {
  const Answer answers[] = {
      {"pays", 0, law::WatchAct::Pay, 100},
      {"goes to the cell", 1, law::WatchAct::Cell, 0},
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.name);
    begin(kNoon);
    search_chest(2);
    ASSERT_TRUE(record().wanted.contains(ov_rules::sample::kTown)) << "the theft is seen";
    ASSERT_TRUE(record().summons.has_value()) << "a guard is summoned";
    std::optional<law::view::LawView> shown = shown_law();
    ASSERT_TRUE(shown.has_value());
    ASSERT_EQ(shown->wanted.size(), 1u) << "his HUD shows him wanted";
    EXPECT_EQ(shown->wanted[0].town, ov_rules::sample::kTown);
    EXPECT_GT(shown->wanted[0].bounty, 0.0);

    // He waits in the first street; the guard walks up and stops him.
    put(ov_app::sample::kPeopleStartX, ov_app::sample::kPeopleStartZ, ov_app::sample::kPeopleStartX,
        ov_app::sample::kPeopleStartZ - 1.0);
    for (int t = 0; t < 90 * 30 && record().follower.active == 0; ++t) tick();
    ASSERT_NE(record().follower.active, 0u) << "the guard reached him and stopped him";
    part<sim::fighting::Gear>().gold = answer.gold;
    ticks(2);
    shown = shown_law();
    ASSERT_TRUE(shown.has_value() && shown->demand_by.has_value()) << "the demand shows on his HUD";
    const std::optional<law::view::LawView> on_host = law::view::law_view(host(), knight_);
    ASSERT_TRUE(on_host.has_value());
    EXPECT_EQ(shown->demand_fine, on_host->demand_fine);
    EXPECT_EQ(*shown->demand_by, *on_host->demand_by);
    EXPECT_EQ(shown->demand_affordable, answer.gold >= shown->demand_fine);
    const std::uint32_t fine = shown->demand_fine;
    EXPECT_EQ(play::hud::law::choice_label(0, fine), "Pay " + std::to_string(fine) + " gold");
    EXPECT_EQ(play::hud::law::choice_label(1, fine), "Go to the cell");

    // His key, as the HUD's prompt takes it, into the next record.
    const play::prompt::Prompt prompt = play::prompt::law_prompt(&*shown);
    ASSERT_TRUE(prompt.shown);
    const std::optional<std::uint8_t> code = play::prompt::prompt_choice(prompt, {.numbered = answer.numbered});
    ASSERT_EQ(code, static_cast<std::uint8_t>(answer.act));
    sim::resources::PlayerInput reply;
    reply.quick = code;
    tick(reply);
    ticks(5);
    EXPECT_EQ(record().follower.active, 0u) << "the demand is answered on the host";
    EXPECT_FALSE(record().wanted.contains(ov_rules::sample::kTown)) << "square with the town";
    if (answer.act == law::WatchAct::Pay) {
      EXPECT_EQ(part<sim::fighting::Gear>().gold, answer.gold - fine) << "paid from his gold";
      EXPECT_EQ(replica_gold(), answer.gold - fine);
    }
    shown = shown_law();
    ASSERT_TRUE(shown.has_value());
    EXPECT_FALSE(shown->demand_by.has_value()) << "the demand is gone from his HUD";
    EXPECT_TRUE(shown->wanted.empty()) << "and the bounty";
  }
}

}  // namespace hosted_law_cases
}  // namespace ov_app::testing
