/*
 * Decides each frame whether the chat is open, and mirrors its log and typed line into the panel
 * that draws it. `chat_step` goes first and settles the open flag; `run_chat_panel` then compares
 * that flag with the panel's own, so an opening or a closing is passed on once. What the player
 * types travels back the same way and is kept in `ChatState` between frames.
 */
#include "ov_app/play/chat.hpp"

#include <fmt/format.h>

namespace ov_app::play::chat {

void add_line(ChatState& chat, ChatLine line) {
  chat.log.push_back(std::move(line));
  while (chat.log.size() > kLogLines) chat.log.pop_front();
}

ChatChange chat_step(ChatState& chat, const ChatFrame& frame) {
  for (ChatLine& line : chat.log) line.age += frame.dt;
  if (chat.open) {
    // While the chat is open a further chat press is ignored; here only the loss of input closes
    // it. The player's own closing comes back through `run_chat_panel`.
    if (frame.takes_input) return ChatChange::None;
    chat.open = false;
    chat.panel_flags = {false, false};
    chat.hint = false;
    chat.field.clear();
    return ChatChange::Closed;
  }
  if (!frame.takes_input || !frame.chat_press || frame.other_screen) return ChatChange::None;
  // Only keys and mouse can be refused: a pad or touch opens the chat even with `typed_chat`
  // false.
  if (frame.device != ov_platform::input::InputDevice::KeyboardMouse || frame.typed_chat) {
    chat.open = true;
    chat.panel_flags = {true, true};
    if (frame.party && !chat.hint_shown) {
      chat.hint = true;
      chat.hint_shown = true;
    }
    chat.field.clear();
    return ChatChange::Opened;
  }
  const std::string key = frame.map != nullptr ? input_map::action_label(*frame.map, frame.device,
                                                                         input_map::Action::QuickChat)
                                               : std::string("\u2014");
  ChatLine line;
  line.text = fmt::format("Chat is off in this game: quick messages only (hold {}).", key);
  add_line(chat, std::move(line));
  return ChatChange::None;
}

ui::screens::chat::ChatResult run_chat_panel(ChatState& chat, ui::screens::chat::ChatPanel& panel,
                                             const ui::UiInput* input, std::array<float, 2> root,
                                             const ui::screens::chat::ChatOptions& options) {
  // The history keeps its strings from frame to frame: assigning reuses their storage.
  panel.history.resize(chat.log.size());
  for (std::size_t i = 0; i < chat.log.size(); ++i) {
    const ChatLine& from = chat.log[i];
    ui::screens::chat::ChatLine& to = panel.history[i];
    to.text.clear();
    if (from.name) {
      to.text.append(*from.name).append(": ");
      // The coloured range covers the name without its colon: "Doda: hello" gets 0 to 4.
      to.highlight_start = 0;
      to.highlight_end = from.name->size();
    } else {
      to.highlight_start = to.highlight_end = 0;
    }
    to.text.append(from.text);
    to.highlight_colour = from.name_colour;
    to.colour = from.text_colour;
    to.age = static_cast<float>(from.age);
  }
  if (chat.open && !panel.open) {
    panel.open = true;
    panel.just_opened = chat.panel_flags[0];
    panel.scroll_to_end = chat.panel_flags[1];
    chat.panel_flags = {false, false};
    panel.typed_line = chat.field;
  } else if (!chat.open && panel.open) {
    panel.open = false;
    panel.typed_line.clear();
  }
  panel.show_hint = chat.open && chat.hint;
  ui::screens::chat::ChatResult result = ui::screens::chat::chat_panel(panel, input, root, options);
  // Must come before the check of `result.closed`, whose `clear` would otherwise be undone by the
  // line just sent.
  if (chat.open) chat.field = panel.typed_line;
  if (result.closed) {
    chat.open = false;
    chat.hint = false;
    chat.field.clear();
  }
  return result;
}

std::optional<std::string> quick_message_feed(std::uint8_t index, bool first_person) {
  // The range check guards the array access below: 7 is the last phrase, 8 gives none.
  if (index >= kQuickMessages.size() || !first_person) return std::nullopt;
  return fmt::format("You: \u201c{}\u201d", kQuickMessages[index]);
}

}  // namespace ov_app::play::chat
