// The player's input on the way to the host: the latest five kept, the newest four in each message, nothing
// sent before the Welcome or without a live link.
#include "ov_app/online/inputs.hpp"
#include "ov_app/online/testing/scripted_link.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_host/messages/server_encoder.hpp"

#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace ov_app::online::game
