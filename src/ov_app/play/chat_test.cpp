#include "ov_app/play/chat.hpp"

#include <gtest/gtest.h>

namespace ov_app::play::chat {
namespace {

using input_map::Action;
using ov_platform::input::InputDevice;

TEST(ChatTest, OpensWhereTypedChatIsAllowedOrOnPadAndTouch) {
  ChatState chat;
  ChatFrame frame;
  frame.takes_input = true;
  frame.chat_press = true;
  frame.party = true;
  EXPECT_EQ(chat_step(chat, frame), ChatChange::Opened);
  EXPECT_TRUE(chat.open);
  EXPECT_TRUE(chat.hint);
  frame.takes_input = false;
  EXPECT_EQ(chat_step(chat, frame), ChatChange::Closed);
  frame.takes_input = true;
  EXPECT_EQ(chat_step(chat, frame), ChatChange::Opened);
  EXPECT_TRUE(chat.hint_shown);

  ChatState pad;
  frame.typed_chat = false;
  frame.device = InputDevice::Gamepad;
  EXPECT_EQ(chat_step(pad, frame), ChatChange::Opened);
}

TEST(ChatTest, WithoutTypedChatTheKeysGetALineEachPress) {
  input_map::KeyMap map = input_map::default_key_map();
  ChatState chat;
  ChatFrame frame;
  frame.takes_input = true;
  frame.chat_press = true;
  frame.typed_chat = false;
  frame.map = &map;
  EXPECT_EQ(chat_step(chat, frame), ChatChange::None);
  map[Action::QuickChat] = {input_map::kUnbound, input_map::kUnbound};
  chat_step(chat, frame);
  ASSERT_EQ(chat.log.size(), 2u);
  EXPECT_EQ(chat.log[0].text, "Chat is off in this game: quick messages only (hold B).");
  EXPECT_EQ(chat.log[1].text, "Chat is off in this game: quick messages only (hold \u2014).");
  EXPECT_EQ(chat.log[1].text_colour, kSystemColour);
  EXPECT_FALSE(chat.log[1].name);
  EXPECT_FALSE(chat.open);
}

TEST(ChatTest, TheLogAgesAndKeepsFiftyLines) {
  ChatState chat;
  for (int i = 0; i < 60; ++i) {
    ChatLine line;
    line.text = std::to_string(i);
    add_line(chat, line);
  }
  ASSERT_EQ(chat.log.size(), kLogLines);
  EXPECT_EQ(chat.log.front().text, "10");
  chat_step(chat, {.dt = 0.5});
  EXPECT_EQ(chat.log.back().age, 0.5);
}

TEST(ChatTest, QuickMessageFeedLines) {
  EXPECT_EQ(quick_message_feed(7, true), "You: \u201cSorry!\u201d");
  EXPECT_EQ(quick_message_feed(7, false), std::nullopt);
  EXPECT_EQ(quick_message_feed(8, true), std::nullopt);
}

}  // namespace
}  // namespace ov_app::play::chat
