/*
 * Parses a JSON body into one flat array of nodes plus one string of text, and answers queries by
 * index into them. Document::parse passes the parser's events to TreeBuilder, which appends to an
 * Arena; Value and Children then read that arena through a pointer and an index. The arena is
 * normally the thread's own, marked by in_use from parse until release, which the Document's
 * destructor calls. Values and string views point into it, so they must not outlive their
 * Document.
 */
#include "ov_app/account/json.hpp"

#include <nlohmann/json.hpp>

#include <cstring>
#include <limits>
#include <utility>

namespace ov_app::account::json {
namespace internal {

// One value in pre-order: a container's descendants follow it up to `end`, so its next sibling is at `end`.
struct Node {
  Kind kind = Kind::Null;
  // In [1,[2,3],4] the nodes are 0 to 5: the inner array is node 2 with end 5, so a step from it
  // lands on the 4. A scalar at index i has end i + 1.
  std::uint32_t end = 0;       // one past the last descendant
  std::uint32_t key_at = 0;    // the member's key in the arena's text (objects' children only)
  std::uint32_t key_size = 0;
  // `kind` tells which member was written, so readers check it before they touch `data`. Null,
  // arrays and objects write none.
  union {
    bool flag;
    std::uint64_t unsigned_value;
    std::int64_t signed_value;
    double float_value;
    struct {
      std::uint32_t at;
      std::uint32_t size;
    } text;
  } data{};
};

struct Arena {
  std::vector<Node> nodes;
  // Nodes refer to this by offset, not by pointer, because the string may move as it grows.
  std::string text;             // every key and string, back to back
  std::vector<std::uint32_t> open;  // indices of the containers not yet closed
  bool in_use = false;
};

}  // namespace internal

namespace {

using internal::Arena;
using internal::Node;

// An arena that grew past this many nodes (a 16 MiB body of small values) is released after use rather than
// kept for the next answer.
constexpr std::size_t kKeptNodes = std::size_t{1} << 20;
// Bodies past this size would overflow the tree's 32-bit offsets; the worker never hands over more than 16 MiB.
constexpr std::size_t kMaxText = std::size_t{1} << 30;

// in_use is changed without a lock, so a Document on this arena must be destroyed on the thread
// that parsed it.
Arena& thread_arena() {
  thread_local Arena arena;
  return arena;
}

// A handler that returns false stops sax_parse, which then returns false too; this is how the
// depth and node limits reach Document::parse.
class TreeBuilder {
 public:
  using number_integer_t = std::int64_t;
  using number_unsigned_t = std::uint64_t;
  using number_float_t = double;
  using string_t = std::string;
  using binary_t = nlohmann::json::binary_t;

  explicit TreeBuilder(Arena& arena) : arena_(arena) {}

  bool null() { return add(Kind::Null).has_value(); }
  bool boolean(bool value) {
    auto node = add(Kind::Bool);
    if (node) arena_.nodes[*node].data.flag = value;
    return node.has_value();
  }
  bool number_integer(std::int64_t value) {
    auto node = add(Kind::Signed);
    if (node) arena_.nodes[*node].data.signed_value = value;
    return node.has_value();
  }
  bool number_unsigned(std::uint64_t value) {
    auto node = add(Kind::Unsigned);
    if (node) arena_.nodes[*node].data.unsigned_value = value;
    return node.has_value();
  }
  bool number_float(double value, const std::string&) {
    auto node = add(Kind::Float);
    if (node) arena_.nodes[*node].data.float_value = value;
    return node.has_value();
  }
  bool string(std::string& value) {
    auto node = add(Kind::String);
    if (!node) return false;
    Node& n = arena_.nodes[*node];
    // The offset is taken before the append: with 2 bytes already stored, "abc" gets at 2 and size
    // 3. The casts fit because decoded text is no longer than its body, which kMaxText caps at
    // 2^30 bytes.
    n.data.text.at = static_cast<std::uint32_t>(arena_.text.size());
    n.data.text.size = static_cast<std::uint32_t>(value.size());
    arena_.text.append(value);
    return true;
  }
  bool binary(binary_t&) { return false; }
  bool start_object(std::size_t) { return open(Kind::Object); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // The key comes before its value, so it is kept here until add() copies it into the next node. A
  // nested object's keys may then overwrite it.
  bool key(std::string& key) {
    key_at_ = static_cast<std::uint32_t>(arena_.text.size());
    key_size_ = static_cast<std::uint32_t>(key.size());
    arena_.text.append(key);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

 private:
  std::optional<std::uint32_t> add(Kind kind) {
    // Stops one short of the 32-bit range so that index + 1 still fits in `end`.
    if (arena_.nodes.size() >= std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    const auto index = static_cast<std::uint32_t>(arena_.nodes.size());
    Node node;
    node.kind = kind;
    // Final for a scalar or an empty container; close() rewrites it for every container.
    node.end = index + 1;
    // The last open container is the new node's parent. Elements of arrays and the root keep an
    // empty key.
    if (!arena_.open.empty() && arena_.nodes[arena_.open.back()].kind == Kind::Object) {
      node.key_at = key_at_;
      node.key_size = key_size_;
    }
    arena_.nodes.push_back(node);
    return index;
  }
  bool open(Kind kind) {
    // With 64 containers open the 65th is refused, while a scalar inside the 64th still gets in.
    if (arena_.open.size() >= kMaxDepth) return false;
    auto node = add(kind);
    if (!node) return false;
    // Pushed after add(), so that the container's own node took its key from its parent and not
    // from itself.
    arena_.open.push_back(*node);
    return true;
  }
  bool close() {
    // Everything added since the matching open() is a descendant, so the current node count is one
    // past the last of them.
    arena_.nodes[arena_.open.back()].end = static_cast<std::uint32_t>(arena_.nodes.size());
    arena_.open.pop_back();
    return true;
  }

  Arena& arena_;
  std::uint32_t key_at_ = 0;
  std::uint32_t key_size_ = 0;
};

// Both branches leave the arena empty. The next parse relies on this: it appends without clearing
// first, and root() expects the outermost value at index 0.
void release(Arena& arena) {
  arena.in_use = false;
  if (arena.nodes.capacity() > kKeptNodes) {
    arena.nodes = {};
    arena.text = {};
    arena.open = {};
  } else {
    arena.nodes.clear();
    arena.text.clear();
    arena.open.clear();
  }
}

}  // namespace

// Both operator* specializations must stand before the explicit instantiations below.
template <>
Value Children<Value>::Iterator::operator*() const {
  return {arena_, index_};
}
template <>
Member Children<Member>::Iterator::operator*() const {
  const Node& node = arena_->nodes[index_];
  return {std::string_view(arena_->text).substr(node.key_at, node.key_size), Value(arena_, index_)};
}
template <class T>
typename Children<T>::Iterator& Children<T>::Iterator::operator++() {
  // Jumps over the whole subtree. The last child's `end` equals its parent's, so the walk meets
  // the end iterator exactly.
  index_ = arena_->nodes[index_].end;
  return *this;
}
// The header declares these instantiations extern and operator++ is defined here, so other sources
// link against these two.
template class Children<Value>;
template class Children<Member>;

Kind Value::kind() const { return arena_->nodes[index_].kind; }

std::optional<bool> Value::flag() const {
  const Node& node = arena_->nodes[index_];
  if (node.kind != Kind::Bool) return std::nullopt;
  return node.data.flag;
}

std::optional<std::string_view> Value::text() const {
  const Node& node = arena_->nodes[index_];
  if (node.kind != Kind::String) return std::nullopt;
  return std::string_view(arena_->text).substr(node.data.text.at, node.data.text.size);
}

std::optional<std::uint32_t> Value::count() const {
  const Node& node = arena_->nodes[index_];
  // 4294967295 passes and 4294967296 gives nothing. The kind is tested first because the other
  // kinds write other union members.
  if (node.kind != Kind::Unsigned || node.data.unsigned_value > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(node.data.unsigned_value);
}

std::optional<double> Value::number() const {
  const Node& node = arena_->nodes[index_];
  switch (node.kind) {
    // Integers beyond 2^53 may round: 9007199254740993 becomes 9007199254740992.
    case Kind::Unsigned: return static_cast<double>(node.data.unsigned_value);
    case Kind::Signed: return static_cast<double>(node.data.signed_value);
    case Kind::Float: return node.data.float_value;
    default: return std::nullopt;
  }
}

Children<Value> Value::items() const {
  const Node& node = arena_->nodes[index_];
  // Equal bounds make an empty range, so callers may loop without testing the kind.
  if (node.kind != Kind::Array) return {arena_, index_, index_};
  // The first child directly follows its container. For [] `end` is index_ + 1 as well, which
  // gives an empty range.
  return {arena_, index_ + 1, node.end};
}

Children<Member> Value::members() const {
  const Node& node = arena_->nodes[index_];
  if (node.kind != Kind::Object) return {arena_, index_, index_};
  return {arena_, index_ + 1, node.end};
}

std::optional<Document> Document::parse(std::string_view text) {
  // nlohmann's lexer takes a NUL byte for the end of its input; no valid body holds one.
  if (text.size() > kMaxText || text.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<Arena> own;
  Arena* shared = &thread_arena();
  // Another Document on this thread still reads the shared arena, so this parse gets one of its
  // own.
  if (shared->in_use) {
    own = std::make_unique<Arena>();
    shared = own.get();
  }
  Arena& arena = *shared;
  arena.in_use = true;
  TreeBuilder builder(arena);
  const bool read = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  if (!read || arena.nodes.empty()) {
    // A failed parse must give the arena back too, or each later parse on this thread would find
    // it in use and allocate another.
    release(arena);
    return std::nullopt;
  }
  // Moving `own` leaves the Arena at the same address, so the raw pointer stays valid.
  return Document(&arena, std::move(own));
}

Document::Document(Arena* arena, std::unique_ptr<Arena> own) : arena_(arena), own_(std::move(own)) {}

// Nulling the source's pointer keeps its destructor from releasing an arena that the new Document
// still reads.
Document::Document(Document&& other) noexcept
    : arena_(std::exchange(other.arena_, nullptr)), own_(std::move(other.own_)) {}

Document::~Document() {
  // Runs before own_ is destroyed, so an arena of the Document's own still exists here.
  if (arena_ != nullptr) release(*arena_);
}

}  // namespace ov_app::account::json
