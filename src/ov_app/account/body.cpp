/*
 * Builds JSON text by appending straight to one string. `key` puts the comma, the quoted key and
 * the colon before every value, and `first_` tells it whether a comma is due, so one flag serves
 * all nesting levels. `finish` adds only the outermost brace, so each `open` needs its `close`
 * first.
 */
#include "ov_app/account/body.hpp"

#include <fmt/format.h>

#include <iterator>

namespace ov_app::account {

void append_body_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        // The cast keeps bytes of 0x80 and above, negative where char is signed, out of this
        // branch, so UTF-8 text passes unchanged.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void BodyWriter::key(std::string_view key) {
  if (!first_) out_.push_back(',');
  first_ = false;
  append_body_string(out_, key);
  out_.push_back(':');
}

BodyWriter& BodyWriter::text(std::string_view key, std::string_view value) {
  this->key(key);
  append_body_string(out_, value);
  return *this;
}

BodyWriter& BodyWriter::flag(std::string_view key, bool value) {
  this->key(key);
  out_ += value ? "true" : "false";
  return *this;
}

BodyWriter& BodyWriter::number(std::string_view key, std::uint64_t value) {
  this->key(key);
  fmt::format_to(std::back_inserter(out_), "{}", value);
  return *this;
}

BodyWriter& BodyWriter::open(std::string_view key) {
  this->key(key);
  out_.push_back('{');
  first_ = true;
  return *this;
}

BodyWriter& BodyWriter::close() {
  out_.push_back('}');
  // The closed object is itself a member of its parent, so the next key needs a comma:
  // {"a":{},"b":true}.
  first_ = false;
  return *this;
}

std::string BodyWriter::finish() && {
  out_.push_back('}');
  return std::move(out_);
}

}  // namespace ov_app::account
