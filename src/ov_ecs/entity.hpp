// This file defines `Entity`, the generational 64-bit id of an entity, and the change ticks that record when a
// component or resource was added and last changed. Both are plain values, cheap to copy and compare.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>

namespace ov_ecs {

// An entity of a world: a slot index plus the generation of that slot. Despawning an entity bumps its slot's
// generation, so an old id never names the entity that later reuses the slot. `to_bits` packs both into one u64
// (generation in the high half) for maps and sets keyed by entity.
class Entity {
 public:
  // An id that names no entity; useful as the value of a field not yet set.
  static constexpr Entity placeholder() {
    return Entity(std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint32_t>::max());
  }

  constexpr Entity() = default;
  constexpr Entity(std::uint32_t index, std::uint32_t generation) : index_(index), generation_(generation) {}

  constexpr std::uint32_t index() const { return index_; }
  constexpr std::uint32_t generation() const { return generation_; }
  constexpr std::uint64_t to_bits() const { return (std::uint64_t{generation_} << 32) | index_; }
  static constexpr Entity from_bits(std::uint64_t bits) {
    return Entity(static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32));
  }

  friend constexpr bool operator==(Entity, Entity) = default;
  // Orders by index first, then generation: the order of slots, stable for sorted containers.
  friend constexpr std::strong_ordering operator<=>(Entity a, Entity b) {
    if (auto c = a.index_ <=> b.index_; c != 0) return c;
    return a.generation_ <=> b.generation_;
  }

 private:
  std::uint32_t index_ = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t generation_ = std::numeric_limits<std::uint32_t>::max();
};

// A world's change counter. It moves on by one for every system run; a value compares with another only
// relative to the tick of "now", so the counter may wrap around.
using Tick = std::uint32_t;

// Ticks are checked for age once the world's counter has moved this far since the last check.
inline constexpr Tick kCheckTickThreshold = 518'400'000;
// The largest age a tick may have; older ticks are clamped to this age so that wrap-around never makes an old
// change look new.
inline constexpr Tick kMaxChangeAge = std::numeric_limits<Tick>::max() - (2 * kCheckTickThreshold - 1);

// True when `tick` is newer than `last_run`, both seen from `this_run` (wrap-safe).
constexpr bool is_newer_than(Tick tick, Tick last_run, Tick this_run) {
  const Tick since_insert = std::min<Tick>(this_run - tick, kMaxChangeAge);
  const Tick since_system = std::min<Tick>(this_run - last_run, kMaxChangeAge);
  return since_system > since_insert;
}

// Clamps `tick` so that it is never older than kMaxChangeAge seen from `now`.
constexpr void clamp_tick(Tick& tick, Tick now) {
  if (now - tick > kMaxChangeAge) tick = now - kMaxChangeAge;
}

// A tick as a table keeps it, one per row of a column: reads as a Tick and is assigned one. A type of its own
// rather than a plain u32 so that the compiler knows that marking a row changed writes no entity entry, table
// index or other u32 of the world: `get_mut` followed by `get` of the same entity then reads the entity's entry
// and table once, not twice. Only the framework's storage and queries name it.
class StoredTick {
 public:
  StoredTick() = default;
  constexpr StoredTick(Tick tick) : tick_(tick) {}  // NOLINT(google-explicit-constructor): stands for a Tick
  constexpr StoredTick& operator=(Tick tick) {
    tick_ = tick;
    return *this;
  }
  constexpr operator Tick() const { return tick_; }  // NOLINT(google-explicit-constructor): reads as a Tick
  // The tick itself, for handles (`Mut`, `Ref`) that reach ticks through plain pointers.
  constexpr Tick* get() { return &tick_; }
  constexpr const Tick* get() const { return &tick_; }

 private:
  Tick tick_;
};
static_assert(sizeof(StoredTick) == sizeof(Tick));

// Clamps the stored `tick` as `clamp_tick` does.
constexpr void clamp_tick(StoredTick& tick, Tick now) { clamp_tick(*tick.get(), now); }

// When a component or resource was added and when it was last changed.
struct ComponentTicks {
  Tick added = 0;
  Tick changed = 0;

  bool is_added(Tick last_run, Tick this_run) const { return is_newer_than(added, last_run, this_run); }
  bool is_changed(Tick last_run, Tick this_run) const { return is_newer_than(changed, last_run, this_run); }
  friend constexpr bool operator==(const ComponentTicks&, const ComponentTicks&) = default;
};

}  // namespace ov_ecs

template <>
struct std::hash<ov_ecs::Entity> {
  std::size_t operator()(ov_ecs::Entity e) const noexcept { return std::hash<std::uint64_t>{}(e.to_bits()); }
};

// Entities print as "<index>v<generation>", for example "12v3".
template <>
struct fmt::formatter<ov_ecs::Entity> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(ov_ecs::Entity e, Ctx& ctx) const {
    return fmt::format_to(ctx.out(), "{}v{}", e.index(), e.generation());
  }
};
