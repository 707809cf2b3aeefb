// This file defines ready-made realms for tests, fuzz seeds and benchmarks: a small one that uses every
// section and every optional field, and a large generated one of a chosen size.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>

namespace ov_realm::testing {

// A small realm that passes every check and fills every section, every optional group and every flag,
// with values on the file's grid (so it reads back unchanged).
Realm sample_realm();

// The size of a generated realm.
struct LargeRealmSize {
  std::uint32_t places = 3000;
  std::uint32_t buildings_per_place = 2;
  std::uint32_t persons = 20000;
  std::uint32_t detail = 13;  // scales each place's walk record, spots, lanes and interiors
  std::uint32_t seed = 1;
};

// A generated realm of about the given size that passes every check: places with lanes, areas and walk
// records, buildings, interiors with rooms and spots, households and persons, spots, trade and herds.
Realm large_realm(const LargeRealmSize& size);

}  // namespace ov_realm::testing
