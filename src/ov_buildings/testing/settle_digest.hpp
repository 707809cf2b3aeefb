// This file defines how tests hash settling plans into an `ov_base::testing::Digest`: every field of every
// record and interval, one at a time, so that a change to any value of a plan changes the digest. The
// pinned chunk digest and the check that settling gives the same bits without fused multiply-add hash
// their plans through these same functions.
#pragma once

#include "ov_base/testing/digest.hpp"
#include "ov_buildings/settle.hpp"

#include <array>
#include <concepts>
#include <cstddef>

namespace ov_buildings::testing {

// Each number of the array, in order.
template <std::floating_point T, std::size_t N>
void add(ov_base::testing::Digest& d, const std::array<T, N>& numbers) {
  for (const T v : numbers) d.number(v);
}

// Every field of one settle record.
void add(ov_base::testing::Digest& d, const settle::BuildingSettle& r);

// A whole settling: the record count, each record after whether it is present, then the interval count
// and each interval.
void add(ov_base::testing::Digest& d, const settle::SettleSet& set);

}  // namespace ov_buildings::testing
