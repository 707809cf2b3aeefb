// This file defines the cleaning of a chat line before it is sent: white space collapsed to single spaces
// and trimmed, control, format, private-use and noncharacter code points dropped, and the line capped at
// 200 characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ov_rules::chat {

// Most characters (code points, inserted spaces included) a cleaned chat line holds.
inline constexpr std::size_t kChatLineCharacters = 200;

// Cleans a chat line as the player typed it. Bytes that are not valid UTF-8 read as U+FFFD.
std::string clean_chat_text(std::string_view text);

// True for the code points a chat line drops without trace: controls, format characters, private-use
// characters and noncharacters. White space is not among them (it becomes a single space).
bool is_dropped_in_chat(char32_t c);

}  // namespace ov_rules::chat
