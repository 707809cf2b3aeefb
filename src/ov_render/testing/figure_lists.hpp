// This file defines the figure frame tests' shared pieces: a sheet of one part with its levels, and the check
// that two frames hold the same palette rows and instance records bit for bit.
#pragma once

#include "ov_render/face/figures/figures_frame.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_render::testing {

// A sheet of one part of `bones` joints (all at the origin), `levels` levels of 6 indices each, switched at
// `distances`, of radius 1.
figures::SheetShape one_part_sheet(std::uint32_t bones, std::vector<float> distances, std::size_t levels);

// Whether two frames hold the same palette rows and instance fields, bit for bit.
bool same_lists(const figures::FigureFrame& a, const figures::FigureFrame& b);

}  // namespace ov_render::testing
