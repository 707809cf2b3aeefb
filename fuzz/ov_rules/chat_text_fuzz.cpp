// Cleaning any typed line gives valid UTF-8 of at most 200 characters, with no white space but single
// inner spaces and none of the dropped characters; cleaning it again changes nothing.
#include "ov_base/utf8.hpp"
#include "ov_rules/chat.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string line = ov_rules::chat::clean_chat_text(bytes);
  if (!ov_base::is_valid_utf8(line)) std::abort();
  std::size_t characters = 0;
  bool last_space = true;  // a leading space is refused like a doubled one
  for (std::string_view rest = line; !rest.empty();) {
    const auto c = ov_base::decode_utf8_char(rest);
    rest.remove_prefix(c->length);
    ++characters;
    const bool space = c->code_point == U' ';
    if (space && last_space) std::abort();
    if (!space && ov_base::is_unicode_whitespace(c->code_point)) std::abort();
    if (ov_rules::chat::is_dropped_in_chat(c->code_point)) std::abort();
    last_space = space;
  }
  if (characters > ov_rules::chat::kChatLineCharacters) std::abort();
  if (!line.empty() && last_space) std::abort();
  if (ov_rules::chat::clean_chat_text(line) != line) std::abort();
  return 0;
}
