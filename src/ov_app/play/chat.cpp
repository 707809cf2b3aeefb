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
    if (frame.takes_input) return ChatChange::None;
    chat.open = false;
    chat.panel_flags = {false, false};
    chat.hint = false;
    chat.field.clear();
    return ChatChange::Closed;
  }
  if (!frame.takes_input || !frame.chat_press || frame.other_screen) return ChatChange::None;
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

std::optional<std::string> quick_message_feed(std::uint8_t index, bool first_person) {
  if (index >= kQuickMessages.size() || !first_person) return std::nullopt;
  return fmt::format("You: \u201c{}\u201d", kQuickMessages[index]);
}

}  // namespace ov_app::play::chat
