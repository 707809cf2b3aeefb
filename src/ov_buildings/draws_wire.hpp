// This file defines the fixed-width wire form of kit draw lists (see draws.hpp for the types), in which a
// chunk's decoded content crosses the chunk-decode job lane. It belongs to the draws module, hence its
// namespace. Unlike the compact chunk coding it keeps every value at full width: factors, levels and the
// template pair are plain f32, optional fields carry a presence byte, counts are u64, and nothing is range
// tested on reading (the lists come from `read_draws`, which has tested their indices).
//
// Two orders differ from the compact coding: the common draw fields come before the kind byte, and a
// `Template` carries its box before its pair.
#pragma once

#include "ov_buildings/draws.hpp"
#include "ov_platform/wire/reader.hpp"
#include "ov_platform/wire/writer.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace ov_buildings::draws {

// Appends the wire form of a whole list. Cannot fail.
void write_kit_draws(const KitDraws& list, ov_platform::wire::Writer& out);

// Reads a whole list back; the error is the first failing primitive read's text.
std::expected<KitDraws, std::string> read_kit_draws(ov_platform::wire::Reader& in);

// The pieces of the wire form, each returning its value or the first error text.
std::expected<std::vector<Matrix>, std::string> read_matrices(ov_platform::wire::Reader& in);
std::expected<std::vector<Point>, std::string> read_points(ov_platform::wire::Reader& in);
std::expected<Point, std::string> read_point(ov_platform::wire::Reader& in);
std::expected<std::array<Point, 4>, std::string> read_corners(ov_platform::wire::Reader& in);
std::expected<std::vector<Cut>, std::string> read_cut_list(ov_platform::wire::Reader& in);
std::expected<KitVertex, std::string> read_kit_vertex(ov_platform::wire::Reader& in);
// The kind byte and the kind's fields; a kind above 5 fails with "shape {}?".
std::expected<KitShape, std::string> read_kit_shape(ov_platform::wire::Reader& in);

}  // namespace ov_buildings::draws
