// This file defines the data side of glTF 2.0 binary files: `split_glb` cuts a file into its JSON and BIN
// chunks, `view_bytes` cuts a buffer view out of the BIN chunk, and `read_floats` / `read_integers` read an
// accessor's elements into plain lists, converting component types as glTF defines them.
//
// Only embedded data is read: every buffer view must lie in the BIN chunk (buffer 0); external buffers, data
// URIs and sparse accessors are not. Every slice is checked against its view and every view against the BIN
// chunk before a byte is read, with sizes in checked 64-bit arithmetic: a small file may claim any count.
#pragma once

#include "ov_assets/glb/document.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_assets::glb {

// The most values (elements × components) one accessor may give. A few hundred bytes of JSON can claim
// 2^60 zeros without a view, or a stride of 0 over a one-element view; real models stay far below this.
inline constexpr std::uint64_t kMaxAccessorValues = std::uint64_t{1} << 26;

// The chunks of a glTF binary file, slices of its bytes. `bin` is empty when the file has no BIN chunk.
struct Chunks {
  std::span<const std::uint8_t> json;
  std::span<const std::uint8_t> bin;
};

// A read document with the BIN chunk it refers to (borrowed from the file's bytes, which outlive it).
struct Glb {
  Document document;
  std::span<const std::uint8_t> bin;
};

// An accessor read as floats: every component of every element, element after element.
struct Floats {
  std::vector<float> values;
  std::uint32_t components = 0;  // per element: 1, 2, 3, 4 or 16
};

// Splits a whole file into its JSON and BIN chunks; of repeated kinds the last counts, other chunk types
// are skipped, and trailing bytes too short for a chunk head are ignored. The header's total length is not
// read: the chunks are walked to the end of the bytes.
std::expected<Chunks, std::string> split_glb(std::span<const std::uint8_t> bytes);

// The bytes of buffer view `view`, a slice of the BIN chunk.
std::expected<std::span<const std::uint8_t>, std::string> view_bytes(const Glb& glb, Index view);

// How many values an accessor gives as floats, and in how many components per element; the accessor is
// checked as `read_floats` checks it (same messages).
struct FloatShape {
  std::uint64_t values = 0;
  std::uint32_t components = 0;
};
std::expected<FloatShape, std::string> float_shape(const Glb& glb, Index accessor);

// Writes the float values of an accessor whose `float_shape` succeeded into `out`, 4 × values bytes: the
// bytes of the caller's own storage (a list of points, say), so that nothing is copied twice. An unchecked
// accessor or a wrong size stops the program.
void copy_floats(const Glb& glb, Index accessor, std::span<std::uint8_t> out);

// How many values `read_integers` gives for an accessor, checked as `read_integers` checks it (same messages).
std::expected<std::uint64_t, std::string> integer_count(const Glb& glb, Index accessor);

// The stored components of an accessor that `float_shape` or `integer_count` accepted, when they lie in its
// view one element after another without gaps: `bytes` holds every component of every element, each
// `component_bytes` long, little-endian. None for an accessor without a view or with a wider stride, so that
// callers can read the common packed case in one pass and leave the rest to the general readers.
struct PackedValues {
  std::span<const std::uint8_t> bytes;
  std::uint32_t component_type = 0;
  std::uint32_t component_bytes = 0;
};
std::optional<PackedValues> packed_values(const Glb& glb, Index accessor);

// Accessor `accessor` as floats (normalised integers mapped to -1..1 or 0..1; UNSIGNED_INT never).
std::expected<Floats, std::string> read_floats(const Glb& glb, Index accessor);

// Accessor `accessor` as unsigned integers, each component zero-extended (a SHORT of -1 reads 65535);
// normalised and FLOAT accessors are refused. The caller knows how many make an element.
std::expected<std::vector<std::uint32_t>, std::string> read_integers(const Glb& glb, Index accessor);

// Components per element of an accessor type: "SCALAR" 1, "VEC2" 2, "VEC3" 3, "VEC4" 4, "MAT4" 16.
std::expected<std::uint32_t, std::string> component_count(std::string_view kind);

// The byte size of a component type (5120 to 5126, not 5124).
std::expected<std::uint32_t, std::string> component_size(std::uint32_t component_type);

// Converts one component (its little-endian bytes, as many as the type's size) and appends it to `out`.
// The type must be one `component_size` accepts.
void push_component(std::vector<float>& out, std::span<const std::uint8_t> bytes, std::uint32_t component_type,
                    bool normalized);

}  // namespace ov_assets::glb
