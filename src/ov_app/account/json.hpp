// This file defines the JSON reader of the account service's answers: a whole body is parsed once (with
// nlohmann's SAX parser, so no recursion) into a compact tree of `Value`s that the record readers walk. The
// tree keeps what the readers need to apply the service's reading rules:
//
//   - number kinds stay apart: "2" is `Unsigned`, "-2" `Signed`, "2.0" and "2e0" `Float`, so a count can refuse
//     a fraction that happens to be whole;
//   - object members keep their order and their repeats; a reader that assigns members in order keeps a
//     repeated key's last value;
//   - nesting deeper than `kMaxDepth` fails the parse, so a hostile body of nested arrays costs no stack in
//     the readers nor in the tree's walk.
//
// Parsing reuses a thread-local arena: decoding a steady stream of answers allocates nothing once the arena
// has grown to the largest body seen (an arena grown past `kKeptNodes` is released after use). A `Document`
// holds the arena while alive; a second document alive on the same thread gets an arena of its own.
//
//   auto document = json::Document::parse(text);
//   if (!document) return fail;
//   for (const json::Member& member : document->root().members()) { ... member.key ... member.value ... }
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::account::json {

// Containers nested deeper than this fail the parse (the outermost value is depth 1).
inline constexpr std::uint32_t kMaxDepth = 64;

// The kind of one value as written.
enum class Kind : std::uint8_t {
  Null = 0,
  Bool = 1,
  Unsigned = 2,  // an integer without sign, fraction or exponent that fits 64 bits
  Signed = 3,    // a negative integer without fraction or exponent that fits 64 bits
  Float = 4,     // any other number (fraction, exponent, or an integer too large for 64 bits)
  String = 5,
  Array = 6,
  Object = 7,
};

namespace internal {
struct Node;
struct Arena;
}  // namespace internal

class Value;
struct Member;

// The children of an array (as values) or an object (as members), walked in order.
template <class T>
class Children {
 public:
  class Iterator {
   public:
    Iterator(const internal::Arena* arena, std::uint32_t index) : arena_(arena), index_(index) {}
    T operator*() const;
    Iterator& operator++();
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    const internal::Arena* arena_;
    std::uint32_t index_;
  };
  Children(const internal::Arena* arena, std::uint32_t first, std::uint32_t end)
      : arena_(arena), first_(first), end_(end) {}
  Iterator begin() const { return {arena_, first_}; }
  Iterator end() const { return {arena_, end_}; }

 private:
  const internal::Arena* arena_;
  std::uint32_t first_;
  std::uint32_t end_;
};

// One value of a parsed document; valid while its document lives.
class Value {
 public:
  Value(const internal::Arena* arena, std::uint32_t index) : arena_(arena), index_(index) {}

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  // The value of a `Bool`, else nothing.
  std::optional<bool> flag() const;
  // The text of a `String`, else nothing.
  std::optional<std::string_view> text() const;
  // A count: an `Unsigned` from 0 to 4294967295; anything else (larger, signed, a fraction) is nothing.
  std::optional<std::uint32_t> count() const;
  // Any number as a 64-bit float; anything else is nothing.
  std::optional<double> number() const;
  // The elements of an array (empty for any other kind).
  Children<Value> items() const;
  // The members of an object in the order written, repeats included (empty for any other kind).
  Children<Member> members() const;

 private:
  const internal::Arena* arena_;
  std::uint32_t index_;
};

// One member of an object.
struct Member {
  std::string_view key;
  Value value;
};

template <>
Value Children<Value>::Iterator::operator*() const;
template <>
Member Children<Member>::Iterator::operator*() const;
extern template class Children<Value>;
extern template class Children<Member>;

// A parsed body. Move-only; holds the thread's arena.
class Document {
 public:
  // The tree of `text` (UTF-8, as the caller decoded it), or nothing when it is not one JSON value with only
  // white space around it, holds a NUL byte, or nests deeper than `kMaxDepth`.
  static std::optional<Document> parse(std::string_view text);

  Document(Document&& other) noexcept;
  Document& operator=(Document&&) = delete;
  Document(const Document&) = delete;
  ~Document();

  Value root() const { return {arena_, 0}; }

 private:
  Document(internal::Arena* arena, std::unique_ptr<internal::Arena> own);
  internal::Arena* arena_;
  std::unique_ptr<internal::Arena> own_;  // the arena when the thread's was taken; else empty
};

}  // namespace ov_app::account::json
