// This file defines the chat's screen, `chat_panel`: one tree drawn in two forms. Closed, a short feed of the
// newest lines of the history that fade out in their eleventh second; open, a panel with the whole history,
// the quick messages (pad and touch), the line being typed and a "Send" button. It hands back what the player
// sent, a cleaned typed line or a quick message's number, and whether the panel closed (`ChatResult`). The
// play flow owns the `ChatPanel`, fills and ages its history and opens it on the chat key.
#pragma once

#include "ov_app/ui/input.hpp"
#include "ov_app/ui/tree.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace ov_app::ui::screens::chat {

struct ChatLine {
  std::string text{};
  std::uint64_t highlight_start = 0, highlight_end = 0;  // a byte range; none when start >= end
  std::uint32_t highlight_colour = 0;
  std::uint32_t colour = 0;
  float age = 0;  // seconds since the line came
};

struct ChatPanel {
  tree::UiTree tree;
  std::deque<ChatLine> history{};  // oldest first
  std::string typed_line{};
  bool open = false;
  bool shown = false;  // something is shown this frame
  bool hint_given = false;
  bool show_hint = false;
  bool scroll_to_end = false;
  bool just_opened = false;
  std::uint64_t field_key = 0, send_key = 0, chat_key = 0, history_key = 0;
  std::array<std::uint64_t, 8> quick_keys{};
};

struct ChatOptions {
  float top = 0;           // the height the party list takes at the top in touch mode
  std::uint8_t method = 0; // 0 keyboard and mouse, 1 pad, 2 touch
  bool typing = true;      // typed chat is allowed in this game
};

struct ChatResult {
  std::optional<std::string> text{};   // a typed line to send
  std::optional<std::uint8_t> quick{}; // a quick message's number
  bool closed = false;
};

// The most characters a typed line holds.
inline constexpr std::uint16_t kTypedChars = 200;

// One frame of the chat; without input, or closed, only the feed is built.
ChatResult chat_panel(ChatPanel& chat, const UiInput* input, std::array<float, 2> root, const ChatOptions& options);

// A line's alpha in the feed: 1 for 10 seconds, fading out during the eleventh.
float feed_visibility(float age);

}  // namespace ov_app::ui::screens::chat
