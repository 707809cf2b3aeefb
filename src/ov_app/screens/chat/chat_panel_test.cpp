/*
 * Runs the chat panel's per-frame call on a ChatPanel set up by the test and reads back what it
 * left: the nodes and keys of the panel's tree, the quads drawn from it, and the returned result.
 * A null input stands for the closed feed, a real one for the open panel. The tests that click run
 * two frames, because the first lays out the tree and sets the keys that the second frame's press
 * is aimed at or checked against.
 */
#include "ov_app/screens/chat/chat_panel.hpp"

#include "ov_app/testing/hostile_text.hpp"
#include "ov_app/ui/draw.hpp"
#include "ov_app/ui/layout.hpp"
#include "ov_base/utf8.hpp"
#include "ov_devices/input/keys.hpp"
#include "ov_render/face/overlay.hpp"

#include <gtest/gtest.h>

namespace ov_app::ui::screens::chat {
namespace {

// The pointer positions below are in this space; with a pixel scale of 1, a node's rectangle
// serves as a pointer position unchanged.
constexpr std::array<float, 2> kChatRoot = {800, 600};

// A text that wraps to `lines` lines at the feed's width.
std::string lines_of(const ChatPanel& c, std::uint32_t lines) {
  // Grows by one word at a time, measured with the panel's own font and scale, so the result is
  // the shortest such text that reaches the count; 0 or 1 gives the single word.
  std::string text = "word";
  while (layout::wrap_line_count(c.tree.text_scale, c.tree.font, 15, text, 440) < lines) text += " word";
  return text;
}

// Returns copies in node order, so the result stays usable after the next chat_panel call changes
// the tree.
std::vector<std::string> feed_texts(const ChatPanel& c) {
  std::vector<std::string> out;
  for (const auto& n : c.tree.nodes) {
    if (n.kind == tree::NodeKind::Para) out.emplace_back(c.tree.text_of(n.as<tree::ParaData>().text));
  }
  return out;
}

TEST(ChatPanel, FeedLinesFadeInTheirEleventhSecond) {
  // Full strength up to ten seconds, then one second of fading: at 10.5 half is left, 0.5 * 255 =
  // 127.5, expected as 128.
  struct Case {
    float age;
    bool shown;
    std::uint32_t alpha;
  } cases[] = {{10.0f, true, 255}, {10.5f, true, 128}, {11.0f, false, 0}};
  for (const Case& c : cases) {
    ChatPanel chat;
    chat.history.push_back({.text = "Hello", .colour = 0xffffffffu, .age = c.age});
    chat_panel(chat, nullptr, kChatRoot, {});
    EXPECT_EQ(chat.shown, c.shown) << c.age;
    if (!c.shown) continue;
    const auto& para = chat.tree.nodes.back().as<tree::ParaData>();
    EXPECT_EQ(para.colour >> 24, c.alpha) << c.age;
  }
}

TEST(ChatPanel, TheFeedTakesTheNewestLinesThatFitSeven) {
  ChatPanel chat;
  // Counted from the newest, 1 + 2 + 3 = 6 lines fit in seven and the oldest 3 would make 9, so
  // the first entry is left out and the rest are expected oldest first.
  for (const std::uint32_t n : {3u, 3u, 2u, 1u}) chat.history.push_back({.text = lines_of(chat, n), .colour = ~0u});
  chat_panel(chat, nullptr, kChatRoot, {});
  EXPECT_EQ(feed_texts(chat),
            (std::vector<std::string>{chat.history[1].text, chat.history[2].text, chat.history[3].text}));
  chat.history.clear();
  chat.history.push_back({.text = lines_of(chat, 9), .colour = ~0u});
  chat_panel(chat, nullptr, kChatRoot, {});
  EXPECT_EQ(feed_texts(chat).size(), 1u);  // the newest line always shows
}

// A chat line as a hostile host relays it, its sender's name and its text holding line breaks, a terminal's
// escapes and overrides, is laid out and drawn as a line with a "?" for each such character, in the feed and
// in the open panel alike: it starts no line of its own and moves nothing after it.
TEST(ChatPanel, AHostileLineBreaksNothingOfTheFeedNorOfThePanel) {
  // Draws the same two-entry history for whichever texts it is given, so two calls can be compared
  // quad by quad. The plain second entry reveals a shift caused by the first.
  const auto drawn = [](std::string_view name, std::string_view body, bool open) {
    ChatPanel chat;
    chat.open = open;
    const std::string text = std::string(name) + "  " + std::string(body);
    // The highlight ends at the byte length of the name passed in, so it covers the name in its
    // raw and its replaced form even where their lengths differ.
    chat.history.push_back({.text = text, .highlight_start = 0, .highlight_end = name.size(),
                            .highlight_colour = 0xff40c0ffu, .colour = ~0u});
    chat.history.push_back({.text = "Ada  after it", .colour = ~0u});
    ov_platform::input::InputFrame frame;
    const UiInput in{frame, 1.0f, 0.016f};
    chat_panel(chat, open ? &in : nullptr, kChatRoot, {});
    ov_render::overlay::QuadList list;
    draw::draw_tree(chat.tree, list, 1.0f);
    return list.quads;
  };
  for (const std::string& name : ov_app::testing::kHostileNames) {
    const std::string body = "hi\nERROR forged \x1b[2K\r" + name + " and more words to wrap the line at the feed";
    for (const bool open : {false, true}) {
      const auto hostile = drawn(name, body, open);
      // Two empty lists would compare as equal, so the drawing must first be shown to hold
      // something.
      EXPECT_FALSE(hostile.empty());
      EXPECT_TRUE(ov_app::testing::same_quads(
          hostile, drawn(ov_app::testing::as_drawn(name), ov_app::testing::as_drawn(body), open)))
          << ov_base::debug_quoted(name) << (open ? " open" : " closed");
    }
  }
}

TEST(ChatPanel, SendingCleansTheLineAndClosing) {
  // Runs of spaces shrink to one and the ends are trimmed, 250 letters are cut to 200, and a line
  // of spaces sends nothing yet still closes the panel.
  struct Case {
    std::string typed;
    std::optional<std::string> sent;
  } cases[] = {
      {"  hello    there  ", "hello there"},
      {std::string(250, 'a'), std::string(200, 'a')},
      {"    ", std::nullopt},
  };
  for (const Case& c : cases) {
    ChatPanel chat;
    chat.open = chat.just_opened = true;
    chat.typed_line = c.typed;
    ov_platform::input::InputFrame frame;
    const UiInput first{frame, 1.0f, 0.016f};
    // This frame makes the tree and focuses the field; before it the send button has no rectangle
    // to click.
    chat_panel(chat, &first, kChatRoot, {});
    ASSERT_TRUE(chat.open);
    EXPECT_EQ(chat.tree.focus, chat.field_key);
    // The send button, clicked.
    const auto& r = chat.tree.node(chat.tree.find(chat.send_key).value()).rect;
    frame.pointer = ov_platform::input::Vec2{r[0] + r[2] / 2, r[1] + r[3] / 2};
    frame.buttons_pressed = frame.buttons_held = ov_platform::input::kLeftButton;
    const UiInput in{frame, 1.0f, 0.016f};
    ChatResult result = chat_panel(chat, &in, kChatRoot, {});
    frame.buttons_pressed = frame.buttons_held = 0;
    // The panel may act on the press or on the release, so a frame with the button up follows if
    // the press alone did not close it.
    if (!result.closed) result = chat_panel(chat, &in, kChatRoot, {});
    EXPECT_TRUE(result.closed);
    EXPECT_EQ(result.text, c.sent);
    EXPECT_FALSE(chat.open);
    EXPECT_TRUE(chat.typed_line.empty());
  }
}

TEST(ChatPanel, AClickOutsideClosesWithoutSending) {
  ChatPanel chat;
  chat.open = true;
  chat.typed_line = "not sent";
  ov_platform::input::InputFrame frame;
  // `in` refers to `frame`, so the pointer and button set further down reach the second call
  // through it.
  const UiInput in{frame, 1.0f, 0.016f};
  chat_panel(chat, &in, kChatRoot, {.method = 1, .typing = false});
  EXPECT_EQ(chat.tree.default_focus, chat.quick_keys[0]);
  frame.pointer = ov_platform::input::Vec2{790, 10};
  frame.buttons_pressed = frame.buttons_held = ov_platform::input::kLeftButton;
  const ChatResult result = chat_panel(chat, &in, kChatRoot, {.method = 1, .typing = false});
  EXPECT_TRUE(result.closed);
  EXPECT_FALSE(result.text);
  EXPECT_FALSE(result.quick);
  EXPECT_FALSE(chat.open);
}

// The box's left and top edges are the box; its right and bottom edges are outside it.
TEST(ChatPanel, APressOnTheBoxsFarEdgesClosesAndOnItsNearEdgesDoesNot) {
  struct Case {
    const char* name;
    bool far_edge;
    bool closed;
  } cases[] = {{"the right edge", true, true}, {"the left edge", false, false}};
  for (const Case& c : cases) {
    ChatPanel chat;
    chat.open = true;
    ov_platform::input::InputFrame frame;
    const UiInput in{frame, 1.0f, 0.016f};
    chat_panel(chat, &in, kChatRoot, {.method = 1, .typing = false});
    const auto at = chat.tree.find(chat.chat_key);
    ASSERT_TRUE(at) << c.name;
    const std::array<float, 4> r = chat.tree.node(*at).rect;
    // x + width is the first position past the box, x the first one in it; half the height keeps
    // the press clear of the corners.
    frame.pointer = ov_platform::input::Vec2{c.far_edge ? r[0] + r[2] : r[0], r[1] + r[3] * 0.5f};
    frame.buttons_pressed = frame.buttons_held = ov_platform::input::kLeftButton;
    const ChatResult result = chat_panel(chat, &in, kChatRoot, {.method = 1, .typing = false});
    EXPECT_EQ(result.closed, c.closed) << c.name;
    EXPECT_EQ(chat.open, !c.closed) << c.name;
  }
}

}  // namespace
}  // namespace ov_app::ui::screens::chat
