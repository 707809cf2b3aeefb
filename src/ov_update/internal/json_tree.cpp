#include "ov_update/internal/json_tree.hpp"

#include "ov_base/json_text.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <charconv>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace ov_update::internal {
namespace {

// A manifest nests four levels (manifest, packs, pack, files, file); anything far deeper is refused before
// it can exhaust the stack of the tree's recursive destruction.
constexpr std::size_t kMaxDepth = 64;

// The message for anything but white space after the document's value.
constexpr std::string_view kTrailing = "trailing characters";

// nlohmann's "parse error at line {line}, column {column}: {text}", taken apart.
struct Placed {
  std::uint64_t line = 0;
  std::uint64_t column = 0;
  std::string_view text;
};

std::optional<Placed> split_place(std::string_view what) {
  Placed placed;
  const auto number = [&](std::string_view head, std::uint64_t& out) {
    if (!what.starts_with(head)) return false;
    what.remove_prefix(head.size());
    const auto [end, error] = std::from_chars(what.data(), what.data() + what.size(), out);
    if (error != std::errc{}) return false;
    what.remove_prefix(static_cast<std::size_t>(end - what.data()));
    return true;
  };
  if (!number("parse error at line ", placed.line) || !number(", column ", placed.column)) return std::nullopt;
  if (!what.starts_with(": ")) return std::nullopt;
  placed.text = what.substr(2);
  return placed;
}

class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return put(JsonValue{}); }
  bool boolean(bool value) override {
    JsonValue v;
    v.type = JsonValue::Type::Bool;
    v.boolean = value;
    return put(std::move(v));
  }
  bool number_integer(number_integer_t) override {
    // nlohmann reports a non-negative integer as unsigned, so a signed one always had a minus sign.
    JsonValue v;
    v.type = JsonValue::Type::Negative;
    return put(std::move(v));
  }
  bool number_unsigned(number_unsigned_t value) override {
    JsonValue v;
    v.type = JsonValue::Type::Unsigned;
    v.number = value;
    return put(std::move(v));
  }
  bool number_float(number_float_t, const string_t&) override {
    JsonValue v;
    v.type = JsonValue::Type::Float;
    return put(std::move(v));
  }
  bool string(string_t& value) override {
    JsonValue v;
    v.type = JsonValue::Type::String;
    v.text = std::move(value);
    return put(std::move(v));
  }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }
  bool start_object(std::size_t) override { return open(JsonValue::Type::Object); }
  bool key(string_t& value) override {
    // A set per open object keeps the repeat test linear in the number of keys, however many a document has.
    if (!keys_.back().insert(value).second) return fail(fmt::format("duplicate field `{}`", value));
    pending_key_ = std::move(value);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonValue::Type::Array); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // nlohmann's message reads "[json.exception.parse_error.101] parse error at line 1, column 5: {text}";
    // the place moves to the end, where every message of the reader gives it.
    std::string_view what = error.what();
    if (const auto bracket = what.find("] "); bracket != std::string_view::npos) what.remove_prefix(bracket + 2);
    if (const auto placed = split_place(what)) {
      const bool trailing = placed->text.starts_with("syntax error while parsing value - ") &&
                            placed->text.ends_with("; expected end of input");
      message_ = fmt::format("{} at line {} column {}", trailing ? kTrailing : placed->text, placed->line,
                             placed->column);
    } else {
      message_ = std::string(what);
    }
    return false;
  }

  std::expected<JsonValue, std::string> result() && {
    if (!message_.empty()) return std::unexpected(std::move(message_));
    return std::move(root_);
  }
  bool failed() const { return !message_.empty(); }
  void set_error(std::string message) { message_ = std::move(message); }

 private:
  bool fail(std::string message) {
    message_ = std::move(message);
    return false;
  }
  // Places a finished value in the open array or object, or makes it the root.
  bool put(JsonValue value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return true;
    }
    JsonValue& parent = *stack_.back();
    if (parent.type == JsonValue::Type::Array) {
      parent.items.push_back(std::move(value));
    } else {
      parent.keys.push_back(std::move(pending_key_));
      parent.values.push_back(std::move(value));
    }
    return true;
  }
  bool open(JsonValue::Type type) {
    if (stack_.size() >= kMaxDepth) return fail("recursion limit exceeded");
    JsonValue v;
    v.type = type;
    if (!put(std::move(v))) return false;
    JsonValue* placed = nullptr;
    if (stack_.empty()) {
      placed = &root_;
    } else if (JsonValue& parent = *stack_.back(); parent.type == JsonValue::Type::Array) {
      placed = &parent.items.back();
    } else {
      placed = &parent.values.back();
    }
    stack_.push_back(placed);
    keys_.emplace_back();
    return true;
  }
  bool close() {
    stack_.pop_back();
    keys_.pop_back();
    return true;
  }

  JsonValue root_;
  // The open arrays and objects, innermost last. Each pointer is borrowed from its parent's list, which is
  // not appended to while a child is open, so it stays valid until the matching close.
  std::vector<JsonValue*> stack_;
  // The keys seen so far in each open array or object (empty for arrays), parallel to `stack_`.
  std::vector<std::unordered_set<std::string>> keys_;
  std::string pending_key_;
  std::string message_;
};

}  // namespace

const char* JsonValue::describe() const {
  switch (type) {
    case Type::Null: return "null";
    case Type::Bool: return "a boolean";
    case Type::Unsigned: return "an integer";
    case Type::Negative: return "a negative integer";
    case Type::Float: return "a floating point number";
    case Type::String: return "a string";
    case Type::Array: return "a sequence";
    case Type::Object: return "a map";
  }
  return "a value";
}

std::expected<JsonValue, std::string> read_json(std::span<const std::uint8_t> document) {
  // nlohmann skips a UTF-8 byte order mark; the manifest format does not allow one.
  if (document.size() >= 3 && document[0] == 0xEF && document[1] == 0xBB && document[2] == 0xBF) {
    return std::unexpected("expected value at line 1 column 1");
  }
  TreeBuilder builder;
  nlohmann::json::sax_parse(document.begin(), document.end(), &builder, nlohmann::json::input_format_t::json,
                            /*strict=*/true, /*ignore_comments=*/false);
  if (!builder.failed()) {
    const std::string_view text(reinterpret_cast<const char*>(document.data()), document.size());
    if (const auto tail = ov_base::json_unread_tail(text)) {
      const ov_base::TextPlace place = ov_base::text_place(text, *tail);
      builder.set_error(fmt::format("{} at line {} column {}", kTrailing, place.line, place.column));
    }
  }
  return std::move(builder).result();
}

}  // namespace ov_update::internal
