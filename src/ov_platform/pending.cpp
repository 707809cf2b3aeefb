#include "ov_platform/pending.hpp"

#include "ov_base/utf8.hpp"

namespace ov_platform {
namespace {

// The name as a quoted string: in double quotes, with backslash escapes for the double quote, the
// backslash and control characters, so that a name with odd bytes reads unambiguously in a log.
std::string quoted(std::string_view name) {
  const std::string text = ov_base::from_utf8_lossy(name);
  std::string out = "\"";
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto decoded = ov_base::decode_utf8_char(rest);
    const char32_t c = decoded->code_point;
    rest.remove_prefix(decoded->length);
    switch (c) {
      case U'\t':
        out += "\\t";
        break;
      case U'\r':
        out += "\\r";
        break;
      case U'\n':
        out += "\\n";
        break;
      case U'\0':
        out += "\\0";
        break;
      case U'"':
        out += "\\\"";
        break;
      case U'\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          ov_base::append_utf8(out, c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::string to_string(const StorageError& error) {
  switch (error.kind) {
    case StorageErrorKind::InvalidName:
      return fmt::format("storage: {} is not a valid name", quoted(error.text));
    case StorageErrorKind::Failed:
      return fmt::format("storage: {}", error.text);
    case StorageErrorKind::Unavailable:
      return fmt::format("storage unavailable: {}", error.text);
  }
  return fmt::format("storage: {}", error.text);
}

}  // namespace ov_platform
