/*
 * Turns typed text into a chat line in one pass over its code points, once bad UTF-8 has been
 * replaced. White space is held back as a flag and written as one space just before the next kept
 * character, which both collapses runs and trims the ends. The cap counts code points written, not
 * bytes.
 */
#include "ov_rules/chat.hpp"

#include "ov_base/utf8.hpp"

#include <algorithm>

namespace ov_rules::chat {
namespace {

// Unicode's format characters (general category Cf).
bool is_format(char32_t c) {
  return c == 0x00AD || (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F || c == 0x0890 ||
         c == 0x0891 || c == 0x08E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) ||
         c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
         (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

bool is_private_use(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) || (c >= 0x100000 && c <= 0x10FFFD);
}

// The mask ignores the lowest bit, so it catches the last two code points of each plane: 0x1FFFE
// and 0x1FFFF both give 0xFFFE.
bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

}  // namespace

bool is_dropped_in_chat(char32_t c) {
  const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
  return control || is_format(c) || is_private_use(c) || is_noncharacter(c);
}

std::string clean_chat_text(std::string_view text) {
  std::string valid;
  // `valid` is declared outside the branch because `text` views it throughout the loop.
  if (!ov_base::is_valid_utf8(text)) {
    valid = ov_base::from_utf8_lossy(text);
    text = valid;
  }
  std::string out;
  // 200 characters of at most 4 UTF-8 bytes each give 800.
  out.reserve(std::min<std::size_t>(text.size(), 800));
  std::size_t written = 0;
  bool space_pending = false;
  while (!text.empty() && written < kChatLineCharacters) {
    // The text is valid UTF-8 here, so every step decodes one character.
    const auto decoded = ov_base::decode_utf8_char(text);
    const char32_t c = decoded->code_point;
    text.remove_prefix(decoded->length);
    // Must precede the drop test, which would discard tab and U+0085 as controls.
    if (ov_base::is_unicode_whitespace(c)) {
      space_pending = true;
      continue;
    }
    // Leaves the pending flag alone, so a space before a dropped character survives.
    if (is_dropped_in_chat(c)) continue;
    if (space_pending && written > 0) {
      // A space as the last character would be trailing white space: the line ends before it.
      if (written + 1 >= kChatLineCharacters) break;
      out.push_back(' ');
      ++written;
    }
    space_pending = false;
    ov_base::append_utf8(out, c);
    ++written;
  }
  return out;
}

}  // namespace ov_rules::chat
