// This file defines the chat's state in play (`ChatState`): whether the chat is open, its log, and the step that
// opens and closes it once a frame (`chat_step`), with the eight quick messages (`kQuickMessages`); and
// `run_chat_panel`, which hands the state to the chat panel (ui/screens/chat) each frame and takes back what
// the player sent and whether the panel closed.
#pragma once

#include "ov_app/controls/input_map.hpp"
#include "ov_app/screens/chat/chat_panel.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace ov_app::play::chat {

inline constexpr std::array<std::string_view, 8> kQuickMessages = {
    "Help!", "On my way", "Follow me", "Enemies here", "Wait for me", "Thanks!", "Well played", "Sorry!",
};
// The log keeps this many lines, dropping the oldest.
inline constexpr std::size_t kLogLines = 50;
// The colour of the game's own lines in the log (ARGB).
inline constexpr std::uint32_t kSystemColour = 0xff94adb9;

struct ChatLine {
  std::string text;
  std::optional<std::string> name;  // none: a line of the game's own
  std::uint32_t name_colour = kSystemColour;
  std::uint32_t text_colour = kSystemColour;
  double age = 0.0;  // seconds
};

struct ChatState {
  bool open = false;
  std::array<bool, 2> panel_flags{};  // set on opening, for the panel
  bool hint = false;                  // show the once-per-run hint
  bool hint_shown = false;
  std::deque<ChatLine> log;
  std::string field;  // the text being typed
};

// Adds a line to the log, dropping the oldest past `kLogLines`.
void add_line(ChatState& chat, ChatLine line);

// What the flow knows of the frame for the chat.
struct ChatFrame {
  double dt = 0.0;
  bool takes_input = false;    // an input snapshot exists and the frame's controls flag is set
  bool chat_press = false;     // the chat key or the touch chat button
  bool other_screen = false;   // another in-play screen is open
  ov_platform::input::InputDevice device = ov_platform::input::InputDevice::KeyboardMouse;
  bool typed_chat = true;      // the world's options allow typed chat
  bool party = false;          // a party exists
  const input_map::KeyMap* map = nullptr;
};

enum class ChatChange : std::uint8_t { None, Opened, Closed };

// Ages the log and opens or closes the chat. On `Opened` the flow closes the wheel and drops the presses and
// touches held so far. A chat press where typed chat is off (keys and mouse only) adds the line that says so.
ChatChange chat_step(ChatState& chat, const ChatFrame& frame);

// One frame of the chat panel for the play state: the log becomes the panel's history (a player's line reads
// "{name}: {text}" with the name in its colour), an opening passes the panel its flags, the hint and the line
// being typed, and a close from the panel (sent, a quick message, Escape, a click outside) closes the chat.
// `input` is none while the frame takes no input: only the feed is built.
ui::screens::chat::ChatResult run_chat_panel(ChatState& chat, ui::screens::chat::ChatPanel& panel,
                                             const ui::UiInput* input, std::array<float, 2> root,
                                             const ui::screens::chat::ChatOptions& options);

// The HUD feed line of a quick message sent offline: "You: “{}”" in first person, none in third (the speech
// bubble shows it there).
std::optional<std::string> quick_message_feed(std::uint8_t index, bool first_person);

}  // namespace ov_app::play::chat
