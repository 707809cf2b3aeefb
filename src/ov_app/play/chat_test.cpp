/*
 * Drives the chat through its two steps without a running game: `chat_step` with hand-filled
 * frames, then `run_chat_panel` against a real panel and made-up input. Several tests change one
 * `ChatFrame` between calls, so each expectation depends on the state the calls before it left
 * behind.
 */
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
  // Losing input closes the chat although the press is still set, since an open chat looks at
  // `takes_input` alone.
  frame.takes_input = false;
  EXPECT_EQ(chat_step(chat, frame), ChatChange::Closed);
  frame.takes_input = true;
  // The second opening finds `hint_shown` set, so it does not raise the hint again.
  EXPECT_EQ(chat_step(chat, frame), ChatChange::Opened);
  EXPECT_TRUE(chat.hint_shown);

  // A fresh state, but the same frame: input and the chat press are still on, so only the device
  // decides against `typed_chat`.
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
  // With both bindings removed the label falls back to a dash, which the second logged line shows.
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
  // Sixty lines, "0" to "59", go in; the ten oldest drop out, which leaves "10" at the front.
  for (int i = 0; i < 60; ++i) {
    ChatLine line;
    line.text = std::to_string(i);
    add_line(chat, line);
  }
  ASSERT_EQ(chat.log.size(), kLogLines);
  EXPECT_EQ(chat.log.front().text, "10");
  // No input and no press are given, which shows that ageing does not depend on either.
  chat_step(chat, {.dt = 0.5});
  EXPECT_EQ(chat.log.back().age, 0.5);
}

TEST(ChatTest, ThePanelShowsTheLogAndHandsBackWhatWasSent) {
  ChatState chat;
  add_line(chat, {.text = "hello", .name = "Doda", .name_colour = 0xff00ff00u, .text_colour = 0xffffffffu});
  add_line(chat, {.text = "The world is paused", .name = std::nullopt});
  ChatFrame frame;
  frame.takes_input = true;
  frame.chat_press = true;
  frame.device = InputDevice::Gamepad;
  ASSERT_EQ(chat_step(chat, frame), ChatChange::Opened);
  // Set after `chat_step`, because opening clears the field. The panel is still closed, so its
  // first run takes this text over.
  chat.field = "on my way";
  ui::screens::chat::ChatPanel panel;
  ov_platform::input::InputFrame input;
  const ui::screens::chat::ChatOptions pad{.top = 0, .method = 1, .typing = true};
  const ui::UiInput quiet{input, 1.0f, 0.016f};
  EXPECT_FALSE(run_chat_panel(chat, panel, &quiet, {800, 600}, pad).closed);
  ASSERT_EQ(panel.history.size(), 2u);
  EXPECT_EQ(panel.history[0].text, "Doda: hello");
  // Four is the length of "Doda"; the line without a name below has an empty range instead.
  EXPECT_EQ(panel.history[0].highlight_end, 4u);
  EXPECT_EQ(panel.history[0].highlight_colour, 0xff00ff00u);
  EXPECT_EQ(panel.history[1].highlight_end, 0u);
  EXPECT_TRUE(panel.open);
  EXPECT_EQ(panel.typed_line, "on my way");
  // The pad's send button sends the line and closes the chat.
  input.pad_state.emplace();
  input.pad_state->pressed = 1u << 9;
  const ui::UiInput send{input, 1.0f, 0.016f};
  const auto result = run_chat_panel(chat, panel, &send, {800, 600}, pad);
  EXPECT_EQ(result.text, "on my way");
  EXPECT_TRUE(result.closed);
  EXPECT_FALSE(chat.open);
  EXPECT_TRUE(chat.field.empty());
}

TEST(ChatTest, ClosingThePlayStateClosesThePanel) {
  ChatState chat;
  ChatFrame frame;
  frame.takes_input = true;
  frame.chat_press = true;
  chat_step(chat, frame);
  ui::screens::chat::ChatPanel panel;
  const ov_platform::input::InputFrame input;
  const ui::UiInput quiet{input, 1.0f, 0.016f};
  run_chat_panel(chat, panel, &quiet, {800, 600}, {});
  EXPECT_TRUE(panel.open);
  frame.takes_input = false;
  ASSERT_EQ(chat_step(chat, frame), ChatChange::Closed);
  // With no input the panel still has to close, since the open flags are compared before the panel
  // itself runs.
  run_chat_panel(chat, panel, nullptr, {800, 600}, {});
  EXPECT_FALSE(panel.open);
}

TEST(ChatTest, QuickMessageFeedLines) {
  // Index 7 is the last of the eight phrases, so 8 is the first that must give nothing.
  EXPECT_EQ(quick_message_feed(7, true), "You: \u201cSorry!\u201d");
  EXPECT_EQ(quick_message_feed(7, false), std::nullopt);
  EXPECT_EQ(quick_message_feed(8, true), std::nullopt);
}

}  // namespace
}  // namespace ov_app::play::chat
