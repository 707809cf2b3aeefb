#include "ov_assets/glb/document.hpp"

#include "ov_base/fatal.hpp"
#include "ov_base/json_text.hpp"
#include "ov_base/overloaded.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <iterator>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>

namespace ov_assets::glb {

std::string DocumentError::text() const {
  return fmt::format("Json Deserialize error: {}, line:{} col:{}", reason, line, column);
}

namespace {

using AttributeMap = std::map<std::string, Index>;

// What the next JSON value fills. A key of a record selects one of these; an array frame gives the same one
// for each of its elements. The `Opt` forms also take `null` (absent); the others refuse it.
struct SkipValue {};
struct IndexOut {
  Index* out;
};
struct OptIndexOut {
  std::optional<Index>* out;
};
struct U32Out {
  std::uint32_t* out;
};
struct OptU32Out {
  std::optional<std::uint32_t>* out;
};
struct OptF32Out {
  std::optional<float>* out;
};
struct BoolOut {
  bool* out;
};
struct TextOut {
  std::string* out;
};
struct OptTextOut {
  std::optional<std::string>* out;
};
template <std::size_t N>
struct FixedOut {
  std::optional<std::array<float, N>>* out;
};
struct FloatListOut {
  std::optional<std::vector<float>>* out;
};
struct IndexListOut {
  std::vector<Index>* out;
};
template <class R>
struct ListOut {
  std::vector<R>* out;
};
template <class R>
struct OptRecordOut {
  std::optional<R>* out;
};
struct AttributesOut {
  AttributeMap* out;
};
struct DocumentOut {
  Document* out;
};
// Element targets of arrays.
struct AppendIndex {
  std::vector<Index>* out;
};
struct AppendFloat {
  std::vector<float>* out;
};
struct FixedSlot {
  float* out;
  std::size_t size;
};
template <class R>
struct AppendRecord {
  std::vector<R>* out;
};

using Target = std::variant<SkipValue, IndexOut, OptIndexOut, U32Out, OptU32Out, OptF32Out, BoolOut, TextOut,
                            OptTextOut, FixedOut<3>, FixedOut<4>, FloatListOut, IndexListOut, ListOut<Scene>,
                            ListOut<Node>, ListOut<Mesh>, ListOut<Primitive>, ListOut<Accessor>,
                            ListOut<BufferView>, ListOut<Material>, ListOut<Texture>, ListOut<Image>,
                            ListOut<Skin>, OptRecordOut<PbrMetallicRoughness>, OptRecordOut<TextureRef>,
                            OptRecordOut<TextureExtensions>, OptRecordOut<BasisTexture>, AttributesOut, DocumentOut,
                            AppendIndex, AppendFloat, FixedSlot, AppendRecord<Scene>, AppendRecord<Node>,
                            AppendRecord<Mesh>, AppendRecord<Primitive>, AppendRecord<Accessor>,
                            AppendRecord<BufferView>, AppendRecord<Material>, AppendRecord<Texture>,
                            AppendRecord<Image>, AppendRecord<Skin>>;

// The object being filled: a record, or a primitive's attribute map (whose keys are data, not schema).
using RecordRef = std::variant<Document*, Scene*, Node*, Mesh*, Primitive*, Accessor*, BufferView*, Material*,
                               PbrMetallicRoughness*, TextureRef*, Texture*, TextureExtensions*, BasisTexture*,
                               Image*, Skin*, AttributeMap*>;

// A key's target, and the bit that marks a required key as seen (0 for keys that are not required).
struct Field {
  Target target = SkipValue{};
  std::uint32_t seen_bit = 0;
};

// The schema, one function per record: each known key and the field it fills. Unknown keys are skipped.
Field field(Document& d, std::string_view key) {
  if (key == "scene") return {OptIndexOut{&d.scene}};
  if (key == "scenes") return {ListOut<Scene>{&d.scenes}};
  if (key == "nodes") return {ListOut<Node>{&d.nodes}};
  if (key == "meshes") return {ListOut<Mesh>{&d.meshes}};
  if (key == "accessors") return {ListOut<Accessor>{&d.accessors}};
  if (key == "bufferViews") return {ListOut<BufferView>{&d.buffer_views}};
  if (key == "materials") return {ListOut<Material>{&d.materials}};
  if (key == "textures") return {ListOut<Texture>{&d.textures}};
  if (key == "images") return {ListOut<Image>{&d.images}};
  if (key == "skins") return {ListOut<Skin>{&d.skins}};
  return {};
}

Field field(Scene& s, std::string_view key) {
  if (key == "nodes") return {IndexListOut{&s.nodes}};
  return {};
}

Field field(Node& n, std::string_view key) {
  if (key == "name") return {OptTextOut{&n.name}};
  if (key == "mesh") return {OptIndexOut{&n.mesh}};
  if (key == "skin") return {OptIndexOut{&n.skin}};
  if (key == "children") return {IndexListOut{&n.children}};
  if (key == "translation") return {FixedOut<3>{&n.translation}};
  if (key == "rotation") return {FixedOut<4>{&n.rotation}};
  if (key == "scale") return {FixedOut<3>{&n.scale}};
  if (key == "matrix") return {FloatListOut{&n.matrix}};
  return {};
}

Field field(Mesh& m, std::string_view key) {
  if (key == "name") return {OptTextOut{&m.name}};
  if (key == "primitives") return {ListOut<Primitive>{&m.primitives}};
  return {};
}

Field field(Primitive& p, std::string_view key) {
  if (key == "attributes") return {AttributesOut{&p.attributes}};
  if (key == "indices") return {OptIndexOut{&p.indices}};
  if (key == "material") return {OptIndexOut{&p.material}};
  if (key == "mode") return {OptU32Out{&p.mode}};
  return {};
}

Field field(Accessor& a, std::string_view key) {
  if (key == "bufferView") return {OptIndexOut{&a.buffer_view}};
  if (key == "byteOffset") return {IndexOut{&a.byte_offset}};
  if (key == "componentType") return {U32Out{&a.component_type}, 1u << 0};
  if (key == "normalized") return {BoolOut{&a.normalized}};
  if (key == "count") return {IndexOut{&a.count}, 1u << 1};
  if (key == "type") return {TextOut{&a.kind}, 1u << 2};
  return {};
}

Field field(BufferView& v, std::string_view key) {
  if (key == "buffer") return {IndexOut{&v.buffer}};
  if (key == "byteOffset") return {IndexOut{&v.byte_offset}};
  if (key == "byteLength") return {IndexOut{&v.byte_length}, 1u << 0};
  if (key == "byteStride") return {OptIndexOut{&v.byte_stride}};
  return {};
}

Field field(Material& m, std::string_view key) {
  if (key == "name") return {OptTextOut{&m.name}};
  if (key == "pbrMetallicRoughness") return {OptRecordOut<PbrMetallicRoughness>{&m.pbr_metallic_roughness}};
  if (key == "normalTexture") return {OptRecordOut<TextureRef>{&m.normal_texture}};
  if (key == "alphaMode") return {OptTextOut{&m.alpha_mode}};
  if (key == "alphaCutoff") return {OptF32Out{&m.alpha_cutoff}};
  if (key == "doubleSided") return {BoolOut{&m.double_sided}};
  return {};
}

Field field(PbrMetallicRoughness& p, std::string_view key) {
  if (key == "baseColorFactor") return {FixedOut<4>{&p.base_color_factor}};
  if (key == "baseColorTexture") return {OptRecordOut<TextureRef>{&p.base_color_texture}};
  return {};
}

Field field(TextureRef& t, std::string_view key) {
  if (key == "index") return {IndexOut{&t.index}, 1u << 0};
  return {};
}

Field field(Texture& t, std::string_view key) {
  if (key == "extensions") return {OptRecordOut<TextureExtensions>{&t.extensions}};
  return {};
}

Field field(TextureExtensions& e, std::string_view key) {
  if (key == "KHR_texture_basisu") return {OptRecordOut<BasisTexture>{&e.khr_texture_basisu}};
  return {};
}

Field field(BasisTexture& b, std::string_view key) {
  if (key == "source") return {IndexOut{&b.source}, 1u << 0};
  return {};
}

Field field(Image& i, std::string_view key) {
  if (key == "name") return {OptTextOut{&i.name}};
  if (key == "mimeType") return {OptTextOut{&i.mime_type}};
  if (key == "bufferView") return {OptIndexOut{&i.buffer_view}};
  return {};
}

Field field(Skin& s, std::string_view key) {
  if (key == "inverseBindMatrices") return {OptIndexOut{&s.inverse_bind_matrices}};
  if (key == "joints") return {IndexListOut{&s.joints}};
  return {};
}

Field field(AttributeMap& m, std::string_view key) { return {IndexOut{&m[std::string(key)]}}; }

// The required fields of a record by their seen bit, in record order: the first one missing is reported.
template <class R>
std::span<const std::string_view> required_fields() {
  if constexpr (std::is_same_v<R, Accessor>) {
    static constexpr std::array<std::string_view, 3> kNames = {"component_type", "count", "kind"};
    return kNames;
  } else if constexpr (std::is_same_v<R, BufferView>) {
    static constexpr std::array<std::string_view, 1> kNames = {"byte_length"};
    return kNames;
  } else if constexpr (std::is_same_v<R, BasisTexture>) {
    static constexpr std::array<std::string_view, 1> kNames = {"source"};
    return kNames;
  } else if constexpr (std::is_same_v<R, TextureRef>) {
    static constexpr std::array<std::string_view, 1> kNames = {"index"};
    return kNames;
  } else {
    return {};
  }
}

// One JSON value as the parser reports it. Integers are told apart by sign: index fields take only the
// unsigned kind, never a negative or a number with a fraction or exponent.
enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Negative, Fraction, String, ObjectStart, ArrayStart };

struct Value {
  explicit Value(Kind k = Kind::Null) : kind(k) {}

  Kind kind;
  bool boolean = false;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double number = 0.0;
  std::string_view fraction_text;  // the number as written, for Fraction
  std::string* text = nullptr;     // for String; may be moved from
};

bool is_number(const Value& v) {
  return v.kind == Kind::Unsigned || v.kind == Kind::Negative || v.kind == Kind::Fraction;
}

// The token found, as the unexpected-token reason spells it.
std::string spell(const Value& v) {
  switch (v.kind) {
    case Kind::Null: return "null";
    case Kind::Boolean: return v.boolean ? "true" : "false";
    case Kind::Unsigned: return fmt::format("{}", v.unsigned_value);
    case Kind::Negative: return fmt::format("{}", v.negative_value);
    case Kind::Fraction: return std::string(v.fraction_text);
    case Kind::String: return fmt::format("\"{}\"", *v.text);
    case Kind::ObjectStart: return "{";
    case Kind::ArrayStart: return "[";
  }
  ov_base::fatal("unknown JSON value kind");
}

// What a target expects of its value, as the unexpected-token reason words it. A skipped value may be any.
std::string_view expectation(const Target& target) {
  return std::visit(
      ov_base::Overloaded{
          [](SkipValue) { return std::string_view("value"); },
          [](IndexOut) { return std::string_view("unsigned integer"); },
          [](OptIndexOut) { return std::string_view("unsigned integer"); },
          [](U32Out) { return std::string_view("unsigned integer"); },
          [](OptU32Out) { return std::string_view("unsigned integer"); },
          [](AppendIndex) { return std::string_view("unsigned integer"); },
          [](OptF32Out) { return std::string_view("floating point"); },
          [](AppendFloat) { return std::string_view("floating point"); },
          [](FixedSlot) { return std::string_view("floating point"); },
          [](BoolOut) { return std::string_view("boolean"); },
          [](TextOut) { return std::string_view("string"); },
          [](OptTextOut) { return std::string_view("string"); },
          [](FixedOut<3>) { return std::string_view("["); },
          [](FixedOut<4>) { return std::string_view("["); },
          [](FloatListOut) { return std::string_view("["); },
          [](IndexListOut) { return std::string_view("["); },
          []<class R>(ListOut<R>) { return std::string_view("["); },
          []<class R>(OptRecordOut<R>) { return std::string_view("{"); },
          [](AttributesOut) { return std::string_view("{"); },
          [](DocumentOut) { return std::string_view("{"); },
          []<class R>(AppendRecord<R>) { return std::string_view("{"); },
      },
      target);
}

// nlohmann's text for a well-formed token in the wrong place:
// "syntax error while parsing {context} - unexpected {found}; expected {wanted}". A fault of the text itself
// (an unknown character, a bad number, an unterminated string) has the reader's own message after the dash.
struct Misplaced {
  std::string_view context;
  std::string_view found;   // nlohmann's name of the token: "':'", "number literal", "end of input", ...
  std::string_view wanted;  // empty when nlohmann names nothing
};

std::optional<Misplaced> misplaced_token(std::string_view description) {
  constexpr std::string_view kHead = "syntax error while parsing ";
  constexpr std::string_view kUnexpected = " - unexpected ";
  constexpr std::string_view kExpected = "; expected ";
  if (!description.starts_with(kHead)) return std::nullopt;
  description.remove_prefix(kHead.size());
  const auto dash = description.find(kUnexpected);
  if (dash == std::string_view::npos) return std::nullopt;
  Misplaced m{.context = description.substr(0, dash),
              .found = description.substr(dash + kUnexpected.size()),
              .wanted = {}};
  if (const auto expected = m.found.find(kExpected); expected != std::string_view::npos) {
    m.wanted = m.found.substr(expected + kExpected.size());
    m.found = m.found.substr(0, expected);
  }
  return m;
}

// The reason when anything but white space follows the document's object.
constexpr std::string_view kTrailing = "Trailing characters";

// True when nlohmann's syntax error says that the document's value was whole and more text followed.
bool is_trailing(std::string_view description) {
  return description.starts_with("syntax error while parsing value - ") &&
         description.ends_with("; expected end of input");
}

// The frames of the value being read, innermost last.
struct ObjectFrame {
  RecordRef record;
  std::uint32_t seen = 0;
  Target pending = SkipValue{};  // the target of the key just read
};
struct ArrayFrame {
  Target element;
  std::size_t count = 0;
};
// A skipped value: how many of its arrays and objects are still open.
struct SkipFrame {
  std::uint64_t depth = 1;
};
using Frame = std::variant<ObjectFrame, ArrayFrame, SkipFrame>;

// The SAX handler: nlohmann's parser calls it once per token and it builds the records in place. It
// returns false to stop the parser at the first error, which it keeps in `reason_`.
class Builder {
 public:
  using Json = nlohmann::json;

  explicit Builder(Document& document) : document_(document) {}

  const std::string& reason() const { return reason_; }
  // True when the failing token was a number: the lexer has then read one character past it.
  bool failed_on_number() const { return failed_on_number_; }

  bool null() { return value(Value{}); }
  bool boolean(bool b) {
    Value v{Kind::Boolean};
    v.boolean = b;
    return value(v);
  }
  bool number_integer(Json::number_integer_t n) {
    Value v{Kind::Negative};
    v.negative_value = n;
    return value(v);
  }
  bool number_unsigned(Json::number_unsigned_t n) {
    Value v{Kind::Unsigned};
    v.unsigned_value = n;
    return value(v);
  }
  bool number_float(Json::number_float_t x, const Json::string_t& written) {
    Value v{Kind::Fraction};
    v.number = x;
    v.fraction_text = written;
    return value(v);
  }
  bool string(Json::string_t& s) {
    Value v{Kind::String};
    v.text = &s;
    return value(v);
  }
  bool binary(Json::binary_t&) { return fail("binary data not read"); }
  bool start_object(std::size_t) { return value(Value{Kind::ObjectStart}); }
  bool start_array(std::size_t) { return value(Value{Kind::ArrayStart}); }

  bool key(Json::string_t& key) {
    failed_on_number_ = false;
    Frame& top = stack_.back();
    if (std::holds_alternative<SkipFrame>(top)) return true;
    auto& object = std::get<ObjectFrame>(top);
    Field f = std::visit([&](auto* record) { return field(*record, key); }, object.record);
    object.seen |= f.seen_bit;
    object.pending = f.target;
    return true;
  }

  bool end_object() {
    failed_on_number_ = false;
    Frame& top = stack_.back();
    if (auto* skip = std::get_if<SkipFrame>(&top)) return close_skipped(*skip);
    const auto& object = std::get<ObjectFrame>(top);
    const std::uint32_t seen = object.seen;
    const auto missing = std::visit(
        [&](auto* record) -> std::optional<std::string_view> {
          using R = std::remove_pointer_t<decltype(record)>;
          const auto names = required_fields<R>();
          for (std::size_t i = 0; i < names.size(); ++i) {
            if ((seen & (1u << i)) == 0) return names[i];
          }
          return std::nullopt;
        },
        object.record);
    if (missing) return fail(fmt::format("Key not found {}", *missing));
    stack_.pop_back();
    return true;
  }

  bool end_array() {
    failed_on_number_ = false;
    Frame& top = stack_.back();
    if (auto* skip = std::get_if<SkipFrame>(&top)) return close_skipped(*skip);
    const auto& array = std::get<ArrayFrame>(top);
    if (const auto* fixed = std::get_if<FixedSlot>(&array.element); fixed && array.count < fixed->size) {
      return unexpected("]", "floating point");
    }
    stack_.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string& last_read, const nlohmann::detail::exception& e) {
    // nlohmann's text starts "[json.exception.parse_error.101] parse error at line 1, column 5: "; the
    // position is ours to give, so only the description after it is kept.
    std::string_view what = e.what();
    const auto at = what.find(": ", what.find("parse error"));
    const std::string_view description = at == std::string_view::npos ? what : what.substr(at + 2);
    const auto m = misplaced_token(description);
    // The lexer has read one character past a number; past anything else it stands on the token's end.
    failed_on_number_ = m && m->found == "number literal";
    if (is_trailing(description)) return fail(std::string(kTrailing));
    // A misplaced token is a schema matter and gets the schema's reason; faults of the text keep nlohmann's.
    if (m) {
      // A full fixed array followed by a comma: the comma itself was the wrong token.
      if (m->context == "value" && fixed_array_full()) return unexpected(",", "]");
      if (auto found = spell_token(m->found, last_read)) {
        if (auto wanted = wanted_after(*m)) return unexpected(*found, *wanted);
      }
    }
    return fail(std::string(description));
  }

 private:
  bool fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  bool unexpected(std::string_view found, std::string_view expected) {
    return fail(fmt::format("Unexpected token {} expected {} ", found, expected));
  }
  bool unexpected(const Value& v, std::string_view expected) { return unexpected(spell(v), expected); }

  // The token nlohmann names, spelled as the reasons spell tokens; `last_read` holds the text of a string or a
  // number as written (quotes included).
  static std::optional<std::string> spell_token(std::string_view name, const std::string& last_read) {
    if (name == "string literal" || name == "number literal") return last_read;
    if (name == "true literal") return "true";
    if (name == "false literal") return "false";
    if (name == "null literal") return "null";
    if (name == "end of input") return "end of input";
    if (name.size() == 3 && name.front() == '\'' && name.back() == '\'') return std::string(name.substr(1, 1));
    return std::nullopt;
  }

  // What the reader wanted where nlohmann found the wrong token. Between members and elements either a comma
  // or the closing bracket would do; where a value belongs, the field being filled decides.
  std::optional<std::string_view> wanted_after(const Misplaced& m) const {
    if (m.context == "object separator") return ":";
    if (m.context == "object") return ", or }";
    if (m.context == "array") return ", or ]";
    if (m.context == "object key") return "string";
    if (m.context != "value") return std::nullopt;
    if (stack_.empty()) return expectation(DocumentOut{&document_});
    const Frame& top = stack_.back();
    if (const auto* object = std::get_if<ObjectFrame>(&top)) return expectation(object->pending);
    if (const auto* array = std::get_if<ArrayFrame>(&top)) return expectation(array->element);
    return expectation(SkipValue{});
  }

  bool fixed_array_full() const {
    if (stack_.empty()) return false;
    const auto* array = std::get_if<ArrayFrame>(&stack_.back());
    if (array == nullptr) return false;
    const auto* fixed = std::get_if<FixedSlot>(&array->element);
    return fixed != nullptr && array->count == fixed->size;
  }

  bool close_skipped(SkipFrame& skip) {
    if (--skip.depth == 0) stack_.pop_back();
    return true;
  }

  bool value(const Value& v) {
    failed_on_number_ = is_number(v);
    if (stack_.empty()) return take(DocumentOut{&document_}, v);
    Frame& top = stack_.back();
    if (auto* skip = std::get_if<SkipFrame>(&top)) {
      if (v.kind == Kind::ObjectStart || v.kind == Kind::ArrayStart) ++skip->depth;
      return true;
    }
    if (auto* object = std::get_if<ObjectFrame>(&top)) {
      const Target target = std::exchange(object->pending, SkipValue{});
      return std::visit([&](const auto& t) { return take(t, v); }, target);
    }
    const std::size_t frame = stack_.size() - 1;
    auto& array = std::get<ArrayFrame>(top);
    if (const auto* fixed = std::get_if<FixedSlot>(&array.element)) {
      if (array.count == fixed->size) return unexpected(v, "]");
      if (!is_number(v)) return unexpected(v, "floating point");
      fixed->out[array.count++] = narrow_float(v);
      return true;
    }
    const Target element = array.element;
    const bool ok = std::visit([&](const auto& t) { return take(t, v); }, element);
    // `take` may have pushed a frame and moved the stack.
    ++std::get<ArrayFrame>(stack_[frame]).count;
    return ok;
  }

  static float narrow_float(const Value& v) {
    // Every JSON number is read as a double and then narrowed; past the float range IEEE gives infinity.
    switch (v.kind) {
      case Kind::Unsigned: return static_cast<float>(static_cast<double>(v.unsigned_value));
      case Kind::Negative: return static_cast<float>(static_cast<double>(v.negative_value));
      case Kind::Fraction: return static_cast<float>(v.number);
      default: return 0.0f;
    }
  }

  template <class R>
  bool open_record(R* record) {
    stack_.emplace_back(ObjectFrame{.record = record});
    return true;
  }
  bool open_array(Target element) {
    stack_.emplace_back(ArrayFrame{.element = element});
    return true;
  }

  bool take(SkipValue, const Value& v) {
    if (v.kind == Kind::ObjectStart || v.kind == Kind::ArrayStart) stack_.emplace_back(SkipFrame{});
    return true;
  }
  bool take(IndexOut t, const Value& v) {
    if (v.kind != Kind::Unsigned) return unexpected(v, "unsigned integer");
    *t.out = v.unsigned_value;
    return true;
  }
  bool take(OptIndexOut t, const Value& v) {
    if (v.kind == Kind::Null) {
      t.out->reset();
      return true;
    }
    if (v.kind != Kind::Unsigned) return unexpected(v, "unsigned integer");
    *t.out = v.unsigned_value;
    return true;
  }
  bool take(U32Out t, const Value& v) {
    if (v.kind != Kind::Unsigned) return unexpected(v, "unsigned integer");
    if (v.unsigned_value > 0xFFFF'FFFFu) return fail(fmt::format("Value out of range {} ", v.unsigned_value));
    *t.out = static_cast<std::uint32_t>(v.unsigned_value);
    return true;
  }
  bool take(OptU32Out t, const Value& v) {
    if (v.kind == Kind::Null) {
      t.out->reset();
      return true;
    }
    std::uint32_t value = 0;
    if (!take(U32Out{&value}, v)) return false;
    *t.out = value;
    return true;
  }
  bool take(OptF32Out t, const Value& v) {
    if (v.kind == Kind::Null) {
      t.out->reset();
      return true;
    }
    if (!is_number(v)) return unexpected(v, "floating point");
    *t.out = narrow_float(v);
    return true;
  }
  bool take(BoolOut t, const Value& v) {
    if (v.kind != Kind::Boolean) return unexpected(v, "boolean");
    *t.out = v.boolean;
    return true;
  }
  bool take(TextOut t, const Value& v) {
    if (v.kind != Kind::String) return unexpected(v, "string");
    *t.out = std::move(*v.text);
    return true;
  }
  bool take(OptTextOut t, const Value& v) {
    if (v.kind == Kind::Null) {
      t.out->reset();
      return true;
    }
    if (v.kind != Kind::String) return unexpected(v, "string");
    *t.out = std::move(*v.text);
    return true;
  }
  template <std::size_t N>
  bool take(FixedOut<N> t, const Value& v) {
    if (v.kind == Kind::Null) {
      t.out->reset();
      return true;
    }
    if (v.kind != Kind::ArrayStart) return unexpected(v, "[");
    t.out->emplace();
    return open_array(FixedSlot{(*t.out)->data(), N});
  }
  bool take(FloatListOut t, const Value& v) {
    if (v.kind == Kind::Null) {
      t.out->reset();
      return true;
    }
    if (v.kind != Kind::ArrayStart) return unexpected(v, "[");
    t.out->emplace();
    return open_array(AppendFloat{&**t.out});
  }
  bool take(IndexListOut t, const Value& v) {
    if (v.kind != Kind::ArrayStart) return unexpected(v, "[");
    t.out->clear();
    return open_array(AppendIndex{t.out});
  }
  template <class R>
  bool take(ListOut<R> t, const Value& v) {
    if (v.kind != Kind::ArrayStart) return unexpected(v, "[");
    t.out->clear();
    return open_array(AppendRecord<R>{t.out});
  }
  template <class R>
  bool take(OptRecordOut<R> t, const Value& v) {
    if (v.kind == Kind::Null) {
      t.out->reset();
      return true;
    }
    if (v.kind != Kind::ObjectStart) return unexpected(v, "{");
    return open_record(&t.out->emplace());
  }
  bool take(AttributesOut t, const Value& v) {
    if (v.kind != Kind::ObjectStart) return unexpected(v, "{");
    t.out->clear();
    return open_record(t.out);
  }
  bool take(DocumentOut t, const Value& v) {
    if (v.kind != Kind::ObjectStart) return unexpected(v, "{");
    return open_record(t.out);
  }
  bool take(AppendIndex t, const Value& v) {
    if (v.kind != Kind::Unsigned) return unexpected(v, "unsigned integer");
    t.out->push_back(v.unsigned_value);
    return true;
  }
  bool take(AppendFloat t, const Value& v) {
    if (!is_number(v)) return unexpected(v, "floating point");
    t.out->push_back(narrow_float(v));
    return true;
  }
  bool take(FixedSlot, const Value&) { return true; }  // handled in `value`, which knows the count
  template <class R>
  bool take(AppendRecord<R> t, const Value& v) {
    if (v.kind != Kind::ObjectStart) return unexpected(v, "{");
    return open_record(&t.out->emplace_back());
  }

  Document& document_;
  std::vector<Frame> stack_;
  std::string reason_;
  bool failed_on_number_ = false;
};

// An iterator over the text that leaves, in a place the reader can see, how far the parser has read: the
// position of an error is worked out from it only when there is one.
class TrackedIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  TrackedIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  TrackedIterator& operator++() {
    *furthest_ = ++at_;
    return *this;
  }
  TrackedIterator operator++(int) {
    TrackedIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_;
  const char** furthest_;  // borrowed for the parse
};

// Line and column of the last character read before `end`, both from 1 (column 0 right after a line feed).
DocumentError at_position(std::string reason, std::string_view text, std::size_t end) {
  DocumentError error{.reason = std::move(reason)};
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++error.line;
      line_start = i + 1;
    }
  }
  error.column = end - line_start;
  return error;
}

}  // namespace

std::expected<Document, DocumentError> read_document(std::string_view text) {
  Document document;
  Builder builder(document);
  const char* furthest = text.data();
  const TrackedIterator first(text.data(), &furthest);
  const TrackedIterator last(text.data() + text.size(), &furthest);
  if (!nlohmann::json::sax_parse(first, last, &builder)) {
    auto end = static_cast<std::size_t>(furthest - text.data());
    // A number ends only at a character that is not part of it; that character is not where the reader
    // stood (a number that ends the text has no such character).
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    if (builder.failed_on_number() && end > 0 && !is_digit(text[end - 1])) --end;
    return std::unexpected(at_position(builder.reason(), text, end));
  }
  if (const auto tail = ov_base::json_unread_tail(text)) {
    const ov_base::TextPlace place = ov_base::text_place(text, *tail);
    return std::unexpected(
        DocumentError{.reason = std::string(kTrailing), .line = place.line, .column = place.column});
  }
  return document;
}

}  // namespace ov_assets::glb
