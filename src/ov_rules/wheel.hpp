// This file defines the sector of the eight-sector selection wheel that a stick or pointer offset picks.
#pragma once

#include <cstdint>
#include <optional>

namespace ov_rules::wheel {

// The sector (0 straight up, then clockwise: 1 up-right, 2 right, ..., 6 left, 7 up-left) that an offset
// (x right, y down) of a wheel of radius r points at; nothing when the offset is shorter than 0.3·r.
// A gamepad passes the stick with r = 1, a mouse the pointer's offset from the centre with r = 90.
// An offset that gives no angle (NaN) picks sector 0.
std::optional<std::uint8_t> wheel_sector(double x, double y, double r);

}  // namespace ov_rules::wheel
