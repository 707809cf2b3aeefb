// This file defines `room_realm`, a realm whose buildings stand around one small room, for tests that put a
// viewer or a listener inside a building or just outside it.
#pragma once

#include "ov_realm/realm.hpp"

#include <array>
#include <span>

namespace ov_app::testing {

// A realm of one place whose buildings, one at each of `origins` (x, z), share one interior: a 4 × 4 m plan
// with one room from height 0 to 3.
ov_realm::Realm room_realm(std::span<const std::array<double, 2>> origins);

}  // namespace ov_app::testing
