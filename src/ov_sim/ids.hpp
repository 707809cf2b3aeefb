// This file defines `Ids`, the resource that hands out simulation ids and maps each live being's id to its
// entity. Systems that must visit beings in a fixed order (the position history, the nearby index) walk
// `map`, which visits the ids in ascending order.
#pragma once

#include "ov_ecs/ecs.hpp"

#include <cstdint>
#include <map>

namespace ov_sim::ids {

// The id counter and the map from simulation id to entity. Ids count up from 1 and are never reused within
// one world.
struct Ids {
  std::map<std::uint32_t, ov_ecs::Entity> map;  // every spawned being's id and entity, by id
  std::uint32_t next = 1;                       // the next id to hand out

  friend bool operator==(const Ids&, const Ids&) = default;
};

}  // namespace ov_sim::ids
