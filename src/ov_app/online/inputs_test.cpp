// The player's input on the way to the host: the record's fields both ways, the latest five kept, the newest
// four in each message, and nothing sent before the Welcome or without a live link.
#include "ov_app/online/inputs.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_net/testing/server_encoder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace ov_app::online::game {
namespace {

namespace codec = ov_net::codec;
using ov_sim::resources::PlayerInput;

TEST(OnlineInputs, ARecordCarriesTheAxesTheAnglesAndTheHeldFlagsAndComesBackAsTheSameInput) {
  PlayerInput input;
  input.player = 9;
  input.move_x = -0.5;
  input.move_y = 1.0;
  input.yaw = 2.5;
  input.pitch = -0.25;
  input.sprint = true;
  input.crouch = true;
  input.dodge = true;
  const codec::InputRecord record = input_record(input);
  EXPECT_EQ(record.sticks, (std::array<double, 2>{-0.5, 1.0}));
  EXPECT_EQ(record.values, (std::array<double, 2>{2.5, -0.25}));
  std::array<bool, 14> buttons{};
  buttons[0] = buttons[3] = buttons[8] = true;
  EXPECT_EQ(record.buttons, buttons);
  const PlayerInput back = player_input(record, 4);
  EXPECT_EQ(back.player, 4U);
  EXPECT_EQ(back.move_x, -0.5);
  EXPECT_EQ(back.move_y, 1.0);
  EXPECT_EQ(back.yaw, 2.5);
  EXPECT_EQ(back.pitch, -0.25);
  EXPECT_TRUE(back.sprint && back.crouch && back.dodge);
  EXPECT_FALSE(back.gallop || back.jump);

  // What a host takes from a client is kept in bounds.
  codec::InputRecord wild;
  wild.sticks = {5.0, std::numeric_limits<double>::quiet_NaN()};
  wild.values = {std::numeric_limits<double>::infinity(), 3.0};
  const PlayerInput kept = player_input(wild, 1);
  EXPECT_EQ(kept.move_x, 1.0);
  EXPECT_EQ(kept.move_y, 0.0);
  EXPECT_EQ(kept.yaw, 0.0);
  EXPECT_EQ(kept.pitch, 1.5);
}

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
  const codec::Decoded<codec::ClientMessage> last = ov_net::testing::decode_client_message(script->sent.back().bytes);
  ASSERT_TRUE(last);
  const auto* message = std::get_if<codec::Input>(&*last);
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

}  // namespace
}  // namespace ov_app::online::game
