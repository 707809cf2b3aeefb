// Lossy decoding of arbitrary bytes always gives valid UTF-8 and keeps valid input as it is.
#include "ov_base/float_text.hpp"
#include "ov_base/utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = ov_base::from_utf8_lossy(bytes);
  if (!ov_base::is_valid_utf8(text)) std::abort();
  if (ov_base::is_valid_utf8(bytes) && text != bytes) std::abort();
  (void)ov_base::trim(bytes);
  (void)ov_base::split_whitespace(bytes);
  // Any number text that parses formats back to a text that parses to the same value.
  if (const auto value = ov_base::parse_f64(bytes); value && *value == *value) {
    if (ov_base::parse_f64(ov_base::format_f64(*value)) != *value) std::abort();
  }
  return 0;
}
