#include "ov_update/internal/json_tree.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string_view>
#include <unordered_set>

namespace ov_update::internal {
namespace {

// A manifest nests four levels (manifest, packs, pack, files, file); anything far deeper is refused before
// it can exhaust the stack of the tree's recursive destruction.
constexpr std::size_t kMaxDepth = 64;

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
    // nlohmann's message leads with "[json.exception.parse_error.101] "; the rest is the reader's own text.
    std::string_view what = error.what();
    if (const auto bracket = what.find("] "); bracket != std::string_view::npos) what.remove_prefix(bracket + 2);
    message_ = std::string(what);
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
  return std::move(builder).result();
}

}  // namespace ov_update::internal
