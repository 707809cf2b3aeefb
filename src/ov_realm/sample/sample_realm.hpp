// This file defines ready-made realms for tests, fuzz seeds and benchmarks: a small one that uses every
// section and every optional field, a Waves arena's, and a large generated one of a chosen size.
#pragma once

#include "ov_realm/realm.hpp"

#include <cstdint>

namespace ov_realm::sample {

// A small realm that passes every check and fills every section, every optional group and every flag,
// with values on the file's grid (so it reads back unchanged).
Realm sample_realm();

// A Waves arena's realm: the ring of `radius` about `centre` (the header's centre point, its integer centre and
// its radius), four spawn points `spawn` out on the axes in the order +x, +z, −x, −z, and the frame's second
// point 10 m towards +z. Nothing else but the empty text.
Realm arena_realm(Point centre, double radius, double spawn);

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

}  // namespace ov_realm::sample
