/*
 * Turns the bytes of a glTF binary file into its chunks, and then accessors into lists of numbers.
 * `split_glb` works on the raw file; the accessor readers work on a `Glb`, the parsed document
 * paired with its BIN slice. Their common gate is `layout_of`, which resolves type, view, stride
 * and offset and bounds them, so the loops and copies behind it index without checks of their own.
 * `float_shape` and `integer_count` report a bad accessor as an error, while `copy_floats` and
 * `packed_values` stop the program, so one of the former has to run first.
 */
#include "ov_assets/glb/container.hpp"

#include "ov_assets/internal/byte_lists.hpp"
#include "ov_base/bytes.hpp"
#include "ov_base/fatal.hpp"
#include "ov_base/numeric.hpp"
#include "ov_base/try.hpp"

#include <fmt/format.h>

#include <bit>
#include <cstring>

namespace ov_assets::glb {

namespace {

// These are compared with words loaded little-endian, so the first character is the lowest byte:
// 'g' is 0x67, the last two digits here.
constexpr std::uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"
constexpr std::uint64_t kHeaderBytes = 12;
// A chunk head is two 32-bit words, the data length and then the type.
constexpr std::uint64_t kChunkHeadBytes = 8;

// The underlying type is fixed, so casting any number from the JSON to this enum is well defined.
// A `switch` over it may therefore meet a value without a name and must handle what comes after
// its cases.
enum class ComponentType : std::uint32_t {
  Byte = 5120,
  UnsignedByte = 5121,
  Short = 5122,
  UnsignedShort = 5123,
  UnsignedInt = 5125,
  Float = 5126,
};

// The bytes of the accessor's data: where element 0 starts, the distance between elements, and the layout
// of one element. `data` is empty for an accessor without a view, whose values are all zero.
struct Layout {
  std::span<const std::uint8_t> data;
  // Tells "no view, all zeros" from a view of no bytes: `data` is empty in both.
  bool has_view = false;
  std::uint64_t count = 0;
  std::uint32_t components = 0;
  std::uint32_t component_bytes = 0;
  // Can be 0 even with a view, when the view states a stride of 0; every element then reads the
  // same bytes.
  std::uint64_t stride = 0;
  // Counted from the start of `data`, not of the BIN chunk.
  std::uint64_t offset = 0;
};

// `index` must already be in range. The checks run in a fixed order (kind, component type, value
// limit, view, range), which decides the message an accessor with several faults gets.
std::expected<Layout, std::string> layout_of(const Glb& glb, Index index) {
  const Accessor& accessor = glb.document.accessors[index];
  Layout layout;
  OV_TRY(layout.components, component_count(accessor.kind));
  OV_TRY(layout.component_bytes, component_size(accessor.component_type));
  layout.count = accessor.count;
  std::uint64_t values = 0;
  // Without the overflow check, 2^62 elements of VEC4 would multiply to 0 and pass the limit. The
  // limit also holds for accessors without a view, whose size no stored bytes bound, and it keeps
  // later byte counts to at most 2^26 × 4.
  if (__builtin_mul_overflow(accessor.count, std::uint64_t{layout.components}, &values) ||
      values > kMaxAccessorValues) {
    return std::unexpected(fmt::format("accessor {} runs past its view", index));
  }
  if (!accessor.buffer_view) return layout;
  layout.has_view = true;
  OV_TRY(layout.data, view_bytes(glb, *accessor.buffer_view));
  const std::uint64_t element_bytes = std::uint64_t{layout.components} * layout.component_bytes;
  // A view without a stride is packed: a VEC3 of floats steps 3 × 4 = 12 bytes.
  layout.stride = glb.document.buffer_views[*accessor.buffer_view].byte_stride.value_or(element_bytes);
  layout.offset = accessor.byte_offset;
  // With a count of 0, `count - 1` below would wrap to 2^64 - 1. Leaving here means the offset
  // stays unchecked, so callers must not form a pointer from it.
  if (accessor.count == 0) return layout;
  // offset + (count - 1) × stride + element bytes, any step of which may overflow.
  std::uint64_t span = 0;
  std::uint64_t end = 0;
  // The last element needs only its own bytes, not a whole stride: 4 unsigned shorts at offset 2
  // with stride 8 end at 3 × 8 + 2 + 2 = 28.
  if (__builtin_mul_overflow(accessor.count - 1, layout.stride, &span) ||
      __builtin_add_overflow(span, layout.offset, &end) || __builtin_add_overflow(end, element_bytes, &end) ||
      end > layout.data.size()) {
    return std::unexpected(fmt::format("accessor {} runs past its view", index));
  }
  return layout;
}

// Calls `take(component bytes)` for every component of every element, element after element.
template <class Take>
void for_each_component(const Layout& layout, Take take) {
  for (std::uint64_t i = 0; i < layout.count; ++i) {
    // Cannot overflow, because `layout_of` has bounded the last element. A layout with elements
    // but no view must be handled before this loop, since its `data` is empty.
    const std::size_t element = static_cast<std::size_t>(layout.offset + i * layout.stride);
    for (std::uint32_t c = 0; c < layout.components; ++c) {
      take(layout.data.subspan(element + std::size_t{c} * layout.component_bytes, layout.component_bytes));
    }
  }
}

}  // namespace

std::expected<Chunks, std::string> split_glb(std::span<const std::uint8_t> bytes) {
  // The size is tested before each load, so short input is never read past its end. Four to seven
  // bytes with the right magic get as far as the version message.
  if (bytes.size() < 4 || ov_base::load_u32le(bytes.data()) != kMagic) {
    return std::unexpected(std::string("not a glTF binary"));
  }
  if (bytes.size() < 8 || ov_base::load_u32le(bytes.data() + 4) != 2) {
    return std::unexpected(std::string("not glTF 2"));
  }
  // 20 is the header plus one chunk head, the least that can hold a JSON chunk.
  if (bytes.size() < 20) return std::unexpected(std::string("no JSON chunk"));
  // Optional, so that a JSON chunk of length 0 still counts as present.
  std::optional<std::span<const std::uint8_t>> json;
  Chunks chunks;
  std::uint64_t at = kHeaderBytes;
  while (at + kChunkHeadBytes <= bytes.size()) {
    const std::uint64_t length = ov_base::load_u32le(bytes.data() + at);
    const std::uint32_t type = ov_base::load_u32le(bytes.data() + at + 4);
    const std::uint64_t start = at + kChunkHeadBytes;
    // Applies to skipped chunk types too. The 64-bit sum cannot wrap for a 32-bit length, and
    // padding is left out, so the last chunk may lack it.
    if (start + length > bytes.size()) return std::unexpected(std::string("chunk runs past the end"));
    const auto data = bytes.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    if (type == kJsonChunk) json = data;
    if (type == kBinChunk) chunks.bin = data;
    // Rounds the length up to a multiple of 4: 5 becomes 8, and 8 stays 8. This may step past the
    // end after an unpadded last chunk, which simply ends the loop.
    at = start + ((length + 3) & ~std::uint64_t{3});
  }
  if (!json) return std::unexpected(std::string("no JSON chunk"));
  chunks.json = *json;
  return chunks;
}

std::expected<std::span<const std::uint8_t>, std::string> view_bytes(const Glb& glb, Index view) {
  if (view >= glb.document.buffer_views.size()) return std::unexpected(fmt::format("no buffer view {}", view));
  const BufferView& v = glb.document.buffer_views[view];
  if (v.buffer != 0) return std::unexpected(std::string("only the BIN chunk's buffer is read"));
  std::uint64_t end = 0;
  // The sum can wrap: offset 2^64 - 1 with length 2 would give 1 and seem to fit.
  if (__builtin_add_overflow(v.byte_offset, v.byte_length, &end) || end > glb.bin.size()) {
    return std::unexpected(fmt::format("buffer view {} runs past the BIN chunk", view));
  }
  return glb.bin.subspan(static_cast<std::size_t>(v.byte_offset), static_cast<std::size_t>(v.byte_length));
}

std::expected<std::uint32_t, std::string> component_count(std::string_view kind) {
  if (kind == "SCALAR") return 1;
  if (kind == "VEC2") return 2;
  if (kind == "VEC3") return 3;
  if (kind == "VEC4") return 4;
  if (kind == "MAT4") return 16;
  return std::unexpected(fmt::format("accessor type {} not read", kind));
}

// The switch has no default, so an unlisted number leaves it and reaches the error at the end.
std::expected<std::uint32_t, std::string> component_size(std::uint32_t component_type) {
  switch (static_cast<ComponentType>(component_type)) {
    case ComponentType::Byte:
    case ComponentType::UnsignedByte: return 1;
    case ComponentType::Short:
    case ComponentType::UnsignedShort: return 2;
    case ComponentType::UnsignedInt:
    case ComponentType::Float: return 4;
  }
  return std::unexpected(fmt::format("component type {} not read", component_type));
}

// The length of `bytes` is not compared with the type; the caller must pass a slice of the size
// `component_size` gives.
void push_component(std::vector<float>& out, std::span<const std::uint8_t> bytes, std::uint32_t component_type,
                    bool normalized) {
  const std::uint8_t* at = bytes.data();
  switch (static_cast<ComponentType>(component_type)) {
    case ComponentType::Byte: {
      const float c = ov_base::load_le<std::int8_t>(at);
      // The signed range has one more value below zero than above: -128 / 127 is about -1.008, so
      // it is clamped and reads -1, just as -127 does.
      out.push_back(normalized ? ov_base::max_num(c / 127.0f, -1.0f) : c);
      return;
    }
    case ComponentType::UnsignedByte: {
      const float c = ov_base::load_le<std::uint8_t>(at);
      // Already within 0..1, so no clamp is needed: 51 / 255 gives 0.2.
      out.push_back(normalized ? c / 255.0f : c);
      return;
    }
    case ComponentType::Short: {
      const float c = ov_base::load_le<std::int16_t>(at);
      out.push_back(normalized ? ov_base::max_num(c / 32767.0f, -1.0f) : c);
      return;
    }
    case ComponentType::UnsignedShort: {
      const float c = ov_base::load_le<std::uint16_t>(at);
      out.push_back(normalized ? c / 65535.0f : c);
      return;
    }
    // A float has 24 significant bits, so larger integers may be rounded: 16777217 becomes
    // 16777216.
    case ComponentType::UnsignedInt:
      // Never normalised, whatever the flag says: glTF allows the flag only on 8- and 16-bit types.
      out.push_back(static_cast<float>(ov_base::load_le<std::uint32_t>(at)));
      return;
    case ComponentType::Float: out.push_back(ov_base::load_le<float>(at)); return;
  }
  ov_base::fatal("push_component: component type {} not read", component_type);
}

std::expected<FloatShape, std::string> float_shape(const Glb& glb, Index accessor) {
  if (accessor >= glb.document.accessors.size()) return std::unexpected(fmt::format("no accessor {}", accessor));
  OV_TRY(const Layout layout, layout_of(glb, accessor));
  return FloatShape{layout.count * layout.components, layout.components};
}

void copy_floats(const Glb& glb, Index accessor, std::span<std::uint8_t> out) {
  const auto checked = layout_of(glb, accessor);
  if (!checked) ov_base::fatal("copy_floats: accessor {} was not checked: {}", accessor, checked.error());
  const Layout& layout = *checked;
  const std::size_t total = static_cast<std::size_t>(layout.count * layout.components);
  // The size must match exactly, because the writes below are governed by the layout and never
  // look at `out.size()` again.
  if (out.size() != 4 * total) ov_base::fatal("copy_floats: {} bytes for {} values", out.size(), total);
  if (!layout.has_view) {
    std::memset(out.data(), 0, out.size());  // glTF's rule for accessors without data
    return;
  }
  // The offset of an empty accessor was not checked, so no pointer may be built from it.
  if (total == 0) return;
  const Accessor& a = glb.document.accessors[accessor];
  const std::size_t element_bytes = std::size_t{layout.components} * 4;
  // The file is little-endian, so raw copies are right only on a machine of the same order; others
  // go through `push_component`.
  if (a.component_type == static_cast<std::uint32_t>(ComponentType::Float) && std::endian::native == std::endian::little) {
    // Stored floats are the values: copy the whole run when elements are packed, else element by element.
    if (layout.stride == element_bytes) {
      std::memcpy(out.data(), layout.data.data() + layout.offset, total * 4);
    } else {
      // With 12-byte elements and stride 32 this reads at 0, 32, 64 past the offset and writes at
      // 0, 12, 24. A stride of 0 also comes here and repeats the first element.
      for (std::uint64_t i = 0; i < layout.count; ++i) {
        std::memcpy(out.data() + i * element_bytes, layout.data.data() + layout.offset + i * layout.stride,
                    element_bytes);
      }
    }
    return;
  }
  // `push_component` appends to a list, so one slot is cleared and reused to avoid an allocation
  // per value.
  std::vector<float> one;
  one.reserve(1);
  std::size_t at = 0;
  for_each_component(layout, [&](std::span<const std::uint8_t> component) {
    one.clear();
    push_component(one, component, a.component_type, a.normalized);
    std::memcpy(out.data() + at, one.data(), 4);
    at += 4;
  });
}

std::expected<Floats, std::string> read_floats(const Glb& glb, Index accessor) {
  // Has to come first: it returns a bad accessor as an error, where the two calls below would stop
  // the program.
  OV_TRY(const FloatShape shape, float_shape(glb, accessor));
  Floats floats;
  floats.components = shape.components;
  const auto packed = packed_values(glb, accessor);
  if (packed && packed->component_type == static_cast<std::uint32_t>(ComponentType::Float) &&
      std::endian::native == std::endian::little) {
    // Stored floats are the values: built from the bytes in one pass, never zeroed first.
    floats.values = internal::list_of_stored<float>(packed->bytes.data(), static_cast<std::size_t>(shape.values));
    return floats;
  }
  floats.values.resize(static_cast<std::size_t>(shape.values));
  copy_floats(glb, accessor, {reinterpret_cast<std::uint8_t*>(floats.values.data()), floats.values.size() * 4});
  return floats;
}

std::optional<PackedValues> packed_values(const Glb& glb, Index accessor) {
  const auto layout = layout_of(glb, accessor);
  if (!layout) ov_base::fatal("packed_values: accessor {} was not checked: {}", accessor, layout.error());
  // A stated stride equal to the element size counts as packed, the same as no stride at all.
  if (!layout->has_view || layout->stride != std::uint64_t{layout->components} * layout->component_bytes) {
    return std::nullopt;
  }
  const std::uint32_t type = glb.document.accessors[accessor].component_type;
  // Without elements the offset is never checked against the view: no bytes to point at.
  if (layout->count == 0) return PackedValues{{}, type, layout->component_bytes};
  // The layout check keeps offset + count × element bytes within the view.
  const std::size_t length = static_cast<std::size_t>(layout->count * layout->components * layout->component_bytes);
  return PackedValues{layout->data.subspan(static_cast<std::size_t>(layout->offset), length), type,
                      layout->component_bytes};
}

std::expected<std::uint64_t, std::string> integer_count(const Glb& glb, Index accessor) {
  if (accessor >= glb.document.accessors.size()) return std::unexpected(fmt::format("no accessor {}", accessor));
  const Accessor& a = glb.document.accessors[accessor];
  // Tested before the layout, so a normalised accessor with a broken view is reported as not plain
  // integers.
  if (a.normalized || a.component_type == static_cast<std::uint32_t>(ComponentType::Float)) {
    return std::unexpected(fmt::format("accessor {} is not plain integers", accessor));
  }
  OV_TRY(const Layout layout, layout_of(glb, accessor));
  return layout.count * layout.components;
}

std::expected<std::vector<std::uint32_t>, std::string> read_integers(const Glb& glb, Index accessor) {
  OV_TRY(const std::uint64_t count, integer_count(glb, accessor));
  // Dereferenced unchecked: `integer_count` has just succeeded with the same call on the same
  // document.
  const Layout layout = *layout_of(glb, accessor);
  const std::size_t total = static_cast<std::size_t>(count);
  if (!layout.has_view) return std::vector<std::uint32_t>(total, 0u);
  if (total == 0) return std::vector<std::uint32_t>{};
  if (layout.stride == std::uint64_t{layout.components} * layout.component_bytes) {
    // Packed components: built from the bytes in one pass, one plain loop per width.
    const std::uint8_t* at = layout.data.data() + layout.offset;
    // Chosen by width, not type, so signed and unsigned types share a loop and signed ones come
    // out zero-extended. FLOAT was refused earlier, which leaves only UNSIGNED_INT for the
    // default.
    switch (layout.component_bytes) {
      case 1:
        return internal::list_from_bytes<std::uint32_t, internal::LoadUnsigned<std::uint32_t, 1>>(at, total, 1);
      case 2:
        return internal::list_from_bytes<std::uint32_t, internal::LoadUnsigned<std::uint32_t, 2>>(at, total, 2);
      default:
        if constexpr (std::endian::native == std::endian::little) {
          return internal::list_of_stored<std::uint32_t>(at, total);
        } else {
          return internal::list_from_bytes<std::uint32_t, internal::LoadUnsigned<std::uint32_t, 4>>(at, total, 4);
        }
    }
  }
  std::vector<std::uint32_t> values;
  values.reserve(total);
  for_each_component(layout, [&](std::span<const std::uint8_t> component) {
    // Each slice is exactly one component long, so its size gives the width.
    switch (component.size()) {
      case 1: values.push_back(component[0]); break;
      case 2: values.push_back(ov_base::load_u16le(component.data())); break;
      default: values.push_back(ov_base::load_u32le(component.data())); break;
    }
  });
  return values;
}

}  // namespace ov_assets::glb
