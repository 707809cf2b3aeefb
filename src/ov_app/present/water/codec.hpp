// This file defines the byte forms of the "water" lane: a chunk water job (`encode_water_job`: nine chunk
// slots, each 0 or 1 and the content's attachment id, then the river list's id), the job's result
// (`encode_water_mesh` / `decode_water_mesh`: a presence byte, then the mesh's vertices, indices, lowest and
// highest height, block centres, block size and spray points, each list a u64 count and its records), and
// the river list's attachment form (`write_river_list`). All numbers little-endian.
//
// The jobs themselves run in the process without these forms; they are the lane's contract wherever a job
// or its answer travels as bytes.
#pragma once

#include "ov_app/present/water/water.hpp"
#include "ov_platform/lane_attachment.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::water {

inline constexpr std::string_view kWaterLane = "water";

// The job's bytes (13 to 49) and its attachments, each content once; a job without its own chunk or its
// river list stops the program.
ov_platform::LaneMessage encode_water_job(const WaterJob& job);

// The result's bytes: 0 for no mesh, else 1 and the mesh.
std::vector<std::uint8_t> encode_water_mesh(const std::optional<ov_render::water::WaterMesh>& mesh);

// A result from its bytes, or "{n} bytes past the end at {p}", "too long" or "{n} bytes left over".
std::expected<std::optional<ov_render::water::WaterMesh>, std::string> decode_water_mesh(
    std::span<const std::uint8_t> bytes);

// The river list's attachment form: a u64 river count, then per river its four lists, each a u64 count
// and its f64 values.
std::vector<std::uint8_t> write_river_list(const RiverList& rivers);

}  // namespace ov_app::water
