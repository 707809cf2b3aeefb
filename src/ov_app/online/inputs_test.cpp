// The player's input on the way to the host: the latest five kept, the newest four in each message, nothing
// sent before the Welcome or without a live link; and an online game's ticks, predicted on the replica with
// the values the host reads, or held back while they cannot be sent.
#include "ov_app/online/inputs.hpp"
#include "ov_app/online/behind.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_app/testing/game_host.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_host/messages/server_encoder.hpp"
#include "ov_host/snapshot/snapshot_writer.hpp"
#include "ov_sim/builder.hpp"
#include "ov_sim/spawn.hpp"
#include "ov_sim/step.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/clock.hpp"
#include "ov_sim/net/replica/replica.hpp"
#include "ov_sim/net/replica_world/schedule.hpp"
#include "ov_sim/plain_world.hpp"
#include "ov_sim/replica.hpp"
#include "ov_sim/tick.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace ov_app::online::game {
namespace {

namespace codec = ov_net::codec;
using ov_sim::resources::PlayerInput;

TEST(OnlineInputs, EachTickSendsTheNewestFourOfTheLatestFiveOnceTheSessionIsLive) {
  session::Session session{"ABCDEF", codec::Secret("pass")};
  auto script = std::make_shared<testing::LinkScript>();
  session.link = std::make_unique<testing::ScriptedLink>(script);
  PlayerInput input;
  send_input(session, input);  // before the Welcome
  EXPECT_TRUE(session.inputs.empty());
  EXPECT_EQ(session.input_seq, 0U);

  session.welcomed = true;
  session.state = session::SessionState::Live;
  session.last_tick = 40;
  for (int i = 1; i <= 6; ++i) {
    input.move_x = 0.1 * i;
    send_input(session, input);
  }
  EXPECT_EQ(session.input_seq, 6U);
  ASSERT_EQ(session.inputs.size(), 5U);
  EXPECT_DOUBLE_EQ(session.inputs.front().sticks[0], 0.6);
  ASSERT_EQ(script->sent.size(), 6U);
  EXPECT_EQ(script->sent.back().lane, ov_net::frame::Lane::Latest);
  const codec::Decoded<codec::ClientMessage> last = ov_host::messages::decode_client_message(script->sent.back().bytes);
  ASSERT_TRUE(last);
  const auto* message = std::get_if<codec::client::Input>(&*last);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->tick, 6U);
  EXPECT_EQ(message->replica, 40U);
  const auto* records = std::get_if<std::vector<codec::InputRecord>>(&message->records);
  ASSERT_NE(records, nullptr);
  ASSERT_EQ(records->size(), 4U);
  // Sticks travel in steps of 1/127.
  EXPECT_NEAR((*records)[0].sticks[0], 0.6, 1.0 / 127.0);
  EXPECT_NEAR((*records)[3].sticks[0], 0.3, 1.0 / 127.0);

  // Reconnecting: kept, not sent.
  session.state = session::SessionState::Retry;
  send_input(session, input);
  EXPECT_EQ(script->sent.size(), 6U);
  EXPECT_EQ(session.input_seq, 7U);
}

// A joined client: a live session with a link, and the replica of its knight with the host's first snapshot
// applied.
struct OnlineGame {
  std::uint32_t own = 0;
  play::sim_host::SimHost host = [this] {
    const ov_sim::OptionsRecord record = ov_app::testing::host_record();
    ov_sim::Simulation served = ov_sim::new_simulation(record);
    ov_sim::ground::insert_ground(served.world, ov_sim::PlainWorld{});
    own = ov_sim::spawn_player(served.world, 0.0, 3.0, 0.0, 0.0);
    ov_sim::step(served, PlayerInput{.player = own});
    ov_host::snapshot::SnapshotWriter writer(own);
    const codec::Bytes bytes = writer.write(served.world, 0);
    ov_sim::Simulation replica = ov_sim::net::replica::build_schedule(record, own);
    ov_sim::ground::insert_ground(replica.world, ov_sim::PlainWorld{});
    const std::uint8_t applied = ov_sim::net::replica::apply_snapshot(replica, writer.tick(), 0, 0, bytes);
    EXPECT_EQ(applied, ov_sim::net::replica::kApplied);
    play::sim_host::SimHost made = play::sim_host::host_around(std::move(replica), own);
    made.catch_up.emplace();
    return made;
  }();
  session::Session session{"ABCDEF", codec::Secret("pass")};
  std::shared_ptr<testing::LinkScript> script = std::make_shared<testing::LinkScript>();

  OnlineGame() {
    session.link = std::make_unique<testing::ScriptedLink>(script);
    session.welcomed = true;
    session.state = session::SessionState::Live;
    session.own_id = own;
  }
  ov_sim::net::replica::Replica& replica() { return *ov_sim::replica::get_replica(host.sim.world); }
  std::uint64_t clock() { return host.sim.world.resource<ov_sim::SimClock>().ticks; }
  // `count` ticks walking forward, owed as the tick phase owes them.
  std::uint32_t walk(std::uint32_t count, double move = 0.5) {
    host.accumulator += count * ov_sim::kTickSeconds + 0.01;
    return online_ticks(host, session, count, [&](std::uint32_t) {
      PlayerInput r;
      r.player = own;
      r.move_y = move;
      r.yaw = 0.3;
      return r;
    });
  }
};

TEST(OnlineTicks, EachTickIsSentQueuedWithTheHostsValuesAndPredictedOnTheReplica) {
  OnlineGame t;
  auto& host = t.host;
  auto& session = t.session;
  auto& script = t.script;
  const auto replica = [&]() -> ov_sim::net::replica::Replica& { return t.replica(); };
  const auto walk = [&](std::uint32_t count) { return t.walk(count); };
  ASSERT_NE(ov_sim::find_entity(host.sim.world, t.own), std::nullopt);
  const std::uint64_t start = t.clock();
  replica().offset = {1.0, 0.0, 0.0};
  EXPECT_EQ(walk(3), 3U);
  EXPECT_NEAR(host.accumulator, 0.01, 1e-9);
  ASSERT_EQ(script->sent.size(), 3U);
  EXPECT_EQ(script->sent.back().lane, ov_net::frame::Lane::Latest);
  EXPECT_EQ(session.input_seq, 3U);
  const std::vector<ov_sim::net::replica::PendingInput>& pending = replica().pending_inputs;
  ASSERT_EQ(pending.size(), 3U);
  for (std::uint32_t k = 0; k < 3; ++k) {
    EXPECT_EQ(pending[k].number, k + 1);
    EXPECT_EQ(pending[k].input.player, t.own);
    EXPECT_DOUBLE_EQ(pending[k].input.move_y, 64.0 / 127.0) << "the stick as the host reads it";
    EXPECT_DOUBLE_EQ(pending[k].input.yaw, static_cast<double>(0.3F));
  }
  EXPECT_DOUBLE_EQ(replica().offset[0], 0.8 * 0.8 * 0.8);
  EXPECT_EQ(t.clock(), start + 3) << "the replica stepped each tick";
  // The snapshot after the last tick is the world's; the one before it is a tick older.
  EXPECT_EQ(host.current.tick, static_cast<std::int64_t>(start + 3));
  EXPECT_EQ(host.previous.tick, static_cast<std::int64_t>(start + 2));

  // An offset too small to see is gone, and the fade goes back to the usual one.
  replica().offset = {1e-5, 0.0, 0.0};
  replica().offset_decay = ov_sim::net::replica::kOffsetDecayHorse;
  walk(1);
  EXPECT_EQ(replica().offset, (std::array<double, 3>{0.0, 0.0, 0.0}));
  EXPECT_EQ(replica().offset_decay, ov_sim::net::replica::kOffsetDecay);
}

// Each record sent names the host tick the play-out shows the other beings from (the earlier of the two it
// blends), against which the host judges the knight's blows; none before the play-out shows anything. The
// prediction keeps none: the replica's history holds its own ticks.
TEST(OnlineTicks, EachTickSentNamesTheHostTickThePlayOutShows) {
  OnlineGame t;
  const auto newest_seen = [&]() -> std::optional<std::uint64_t> {
    const codec::Decoded<codec::ClientMessage> last = ov_host::messages::decode_client_message(t.script->sent.back().bytes);
    const auto* message = last ? std::get_if<codec::client::Input>(&*last) : nullptr;
    const auto* records = message ? std::get_if<std::vector<codec::InputRecord>>(&message->records) : nullptr;
    if (records == nullptr || records->empty()) return std::nullopt;
    return ov_sim::net::inputs::player_input(records->front(), t.own).seen_tick;
  };
  ASSERT_EQ(t.walk(1), 1U);
  EXPECT_EQ(newest_seen(), std::nullopt) << "no play-out yet";

  ov_app::online::behind::Behind& behind = *t.host.catch_up;
  behind.buffer.push_back({.views = {}, .tick = 100});
  behind.buffer.push_back({.views = {}, .tick = 101});
  behind.offset_known = true;
  behind.jitter = 0.0;
  // Tick 100.5 shown, two ticks of delay behind the host's clock.
  behind.offset = 102.5 * ov_sim::kTickSeconds - t.host.online_clock;
  ASSERT_EQ(t.walk(1), 1U);
  EXPECT_EQ(newest_seen(), std::optional<std::uint64_t>(100));
  EXPECT_EQ(t.replica().pending_inputs.back().input.seen_tick, std::nullopt);
}

TEST(OnlineTicks, TheHundredAndTwentyFirstPredictionPushesOutTheOldest) {
  OnlineGame t;
  EXPECT_EQ(t.walk(121, 0.0), 121U);
  const std::vector<ov_sim::net::replica::PendingInput>& pending = t.replica().pending_inputs;
  ASSERT_EQ(pending.size(), 120U);
  EXPECT_EQ(pending.front().number, 2U);
  EXPECT_EQ(pending.back().number, 121U);
}

// Before the member id is known, while the host holds the world for a member, on a dropped link or before the
// replica is the member's, no tick runs: nothing is sent or predicted, the accumulator keeps less than a tick
// and the picture holds still.
TEST(OnlineTicks, ATickThatCannotBeSentRunsNoneAndHoldsThePictureStill) {
  struct Case {
    const char* name;
    void (*spoil)(OnlineGame&);
  };
  const Case cases[] = {
      {"not joined", [](OnlineGame& t) { t.session.own_id = 0; }},
      {"the host holds the world", [](OnlineGame& t) {
         t.session.held = 1;
         t.session.holder = 7;
       }},
      {"reconnecting", [](OnlineGame& t) { t.session.state = session::SessionState::Retry; }},
      {"another member's replica", [](OnlineGame& t) { t.session.own_id = t.own + 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineGame t;
    t.walk(1);
    const std::uint64_t at = t.clock();
    c.spoil(t);
    const std::size_t sent = t.script->sent.size();
    EXPECT_EQ(t.walk(4), 0U);
    EXPECT_LE(t.host.accumulator, kHeldBack);
    EXPECT_EQ(t.script->sent.size(), sent);
    EXPECT_EQ(t.replica().pending_inputs.size(), 1U);
    EXPECT_EQ(t.clock(), at);
    EXPECT_EQ(t.host.previous.entities, t.host.current.entities);
  }
  // Held without a holder (the host's own pause is the time it adds nothing) does not stop the ticks.
  OnlineGame t;
  t.session.held = 1;
  EXPECT_EQ(t.walk(2), 2U);
}

}  // namespace
}  // namespace ov_app::online::game
