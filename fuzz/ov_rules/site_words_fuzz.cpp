// Shaping any description (realm texts are outside data) gives valid UTF-8 of at most 110 characters.
// The first byte of the input says where the rest splits into the prefix and the description.
#include "ov_base/utf8.hpp"
#include "ov_rules/talk/words.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t split = std::min<std::size_t>(data[0], size - 1);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string_view prefix = rest.substr(0, split);
  const std::string_view description = rest.substr(split);

  const std::string words = ov_rules::talk::words::site_words(description, prefix);
  if (!ov_base::is_valid_utf8(words)) std::abort();
  std::size_t characters = 0;
  for (std::string_view left = words; !left.empty();) {
    left.remove_prefix(ov_base::decode_utf8_char(left)->length);
    ++characters;
  }
  if (characters > 110) std::abort();
  return 0;
}
