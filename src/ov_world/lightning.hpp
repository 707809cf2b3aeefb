// This file defines lightning: `strike_in_slot`, whether and where a strike falls in a 10-second slot of the
// world clock, and `bolt_path`, the jagged, branching path of one bolt as line segments. Both are pure
// functions of their arguments, so the flash in the sky and the thunder in the sound agree without any of it
// being stored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ov_world::sky {

// One lightning strike, placed relative to the observer.
struct Strike {
  double time = 0;      // world clock, seconds
  double dx = 0;        // offset from the observer, metres
  double dz = 0;
  double distance = 0;  // metres
  friend bool operator==(const Strike&, const Strike&) = default;
};

// The strike of slot `slot` (clock times 10 slot to 10 slot + 10) for world `seed` at storminess `storm`:
// none below storm 0.5, and then one with a chance from 9 % at 0.5 to 54 % at 1.
std::optional<Strike> strike_in_slot(std::uint32_t seed, float storm, std::int32_t slot);

// One straight piece of a bolt, from its upper end to its lower end.
struct BoltSegment {
  std::array<double, 3> from{};
  std::array<double, 3> to{};
  friend bool operator==(const BoltSegment&, const BoltSegment&) = default;
};

// The most segments a bolt records; a longer walk goes on without recording.
inline constexpr std::size_t kMaxBoltSegments = 64;

// Walks `steps` steps of about `length` metres down from `point`, jittered along `side`, appending each
// step to `segments` while it holds fewer than 64, and branching now and then into a shorter walk that draws
// from the same generator state `rng` and fills the same list. `point` ends at the bolt's lower end.
void bolt_path(std::array<double, 3>& point, std::uint32_t steps, double length, const std::array<double, 3>& side,
               std::uint32_t& rng, std::vector<BoltSegment>& segments);

}  // namespace ov_world::sky
