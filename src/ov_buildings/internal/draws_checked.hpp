// This file defines `read_draws_checked`, the second of `read_draws`' two passes on its own: every body read
// through the cursor that gives error texts. `read_draws` reads a body through a quick cursor first and
// through this one only when the quick one refuses; the tests compare the two passes on the same bytes.
#pragma once

#include "ov_buildings/draws.hpp"

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace ov_buildings::draws::internal {

// Reads like `read_draws`, through the checked cursor only.
std::expected<KitDraws, std::string> read_draws_checked(std::span<const std::uint8_t> bytes);

}  // namespace ov_buildings::draws::internal
