#include "ov_platform/json.hpp"

namespace ov_platform {

void append_json_string(std::string& buffer, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  buffer.reserve(buffer.size() + text.size() + 2);
  buffer += '"';
  // Every byte that needs an escape is ASCII, and bytes of multi-byte characters are all 128 or above, so
  // walking bytes treats whole characters alike.
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\t':
        buffer += "\\t";
        break;
      case '\n':
        buffer += "\\n";
        break;
      case '\r':
        buffer += "\\r";
        break;
      case '"':
        buffer += "\\\"";
        break;
      case '\\':
        buffer += "\\\\";
        break;
      default:
        if (c < 0x20) {
          buffer += "\\u00";
          buffer += kHex[c >> 4];
          buffer += kHex[c & 0xF];
        } else {
          buffer += ch;
        }
    }
  }
  buffer += '"';
}

}  // namespace ov_platform
