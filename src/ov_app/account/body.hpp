// This file defines the writer of the account service's request bodies: compact JSON objects without any
// white space, written key by key in the order the request fixes. Its string escaping is the service's:
// backspace, tab, line feed, form feed and carriage return as their two-character escapes, every other
// character below U+0020 and U+007F as \u00xx in lower-case hex (unlike `ov_platform::append_json_string`,
// which leaves U+007F as it is and is the crash report's).
//
//   BodyWriter body;
//   body.text("email", email).text("password", password);
//   std::string written = std::move(body).finish();   // {"email":"...","password":"..."}
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ov_app::account {

// Appends `text` to `out` as a JSON string in the service's escaping.
void append_body_string(std::string& out, std::string_view text);

// Writes one JSON object, nested objects included.
class BodyWriter {
 public:
  BodyWriter() : out_("{") {}

  BodyWriter& text(std::string_view key, std::string_view value);
  BodyWriter& flag(std::string_view key, bool value);
  BodyWriter& number(std::string_view key, std::uint64_t value);
  // Opens a nested object under `key`; `close` ends it.
  BodyWriter& open(std::string_view key);
  BodyWriter& close();
  // The body with its outermost brace closed.
  std::string finish() &&;

 private:
  void key(std::string_view key);
  std::string out_;
  bool first_ = true;  // nothing written yet in the innermost open object
};

}  // namespace ov_app::account
