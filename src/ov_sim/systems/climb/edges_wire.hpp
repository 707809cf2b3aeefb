// This file defines the byte forms of the climb-edges lane's messages, for when a job is carried as bytes
// rather than as records in memory: `encode_climb_request` (the request: the chunk's attachment id and the
// step) and `encode_edge_grid` / `decode_edge_grid` (the answer: the grid's origin, size and cell bytes). The
// lane (edges.hpp) names the request's encoder and the answer's decoder, so they are declared there.
// The coding is the fixed-width wire coding of `ov_platform::wire`, little-endian:
//
//   request:  u32 chunk attachment id | f64 step                                      (12 bytes)
//   answer:   i32 x0 | i32 z0 | u32 width | u32 height | u64 n | n cell bytes         (24 + n bytes)
//
// The answer carries the marks only: a grid decoded from bytes has no ladders, which the far side takes
// from the chunk content it was sent.
#pragma once

#include "ov_sim/systems/climb/edges.hpp"

#include <cstdint>
#include <vector>

namespace ov_sim::systems::climb::edges {

// The grid's bytes as `decode_edge_grid` reads them; its ladders are left out. A grid of a negative size is
// written as 0 by 0.
std::vector<std::uint8_t> encode_edge_grid(const EdgeGrid& grid);

// `decode_edge_grid` (declared with the lane in edges.hpp) gives a grid from its bytes, or the first error's
// text: the reader's "{} bytes past the end at {}", "length {} past the end" for a cell count past the bytes,
// "{} cells for a {} by {} grid" when the count is not width × height (the marks are read by cell index, so a
// short list would be read past its end), "grid of {} by {} past the cell range" for a side above 2^31 − 1,
// and "{} bytes left over" when bytes follow the cells. `encode_climb_request` gives the request's 12 bytes
// with the chunk as the message's one attachment.

}  // namespace ov_sim::systems::climb::edges
