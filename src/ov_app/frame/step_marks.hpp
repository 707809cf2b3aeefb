// This file defines `StepMarks`, what a frame-sync step keeps of the inputs of its last runs, so that on a
// frame whose inputs are all as they were it can leave what it handed over last in place instead of making it
// again:
//
//   struct RainKey { ... friend bool operator==(...) = default; };  // the values read that are no resource
//   using RainMarks = StepMarks<RainKey, Air, Weather, ...>;        // and the resources read
//
//   RainMarks& marks = world.init_resource<RainMarks>();
//   const RainKey key{...};
//   if (marks.unchanged(world, key)) return;  // last frame's output stands
//   ... the step's work ...
//   marks.ran(world, key);
//
// A resource's mark is its change ticks: every mutable access (`resource_mut`, `get_resource_mut`,
// `insert_resource`, `resource_scope`, a system's `ResMut`) stamps it with the world's change tick, and `ran`
// moves that tick on, so that a write made after a run never carries the tick the run saw. A resource taken
// away or put back changes its marks too. A write through a reference kept from `init_resource` or
// `bypass_change_detection` is not seen: list only resources whose writers go through the marking forms, and put
// what a step reads any other way (the clock's seconds, the focus, a component, the renderer's state it writes
// into) in its key.
//
// A step is left out only once it has run twice running with the same inputs, so that a step whose output also
// follows from what its last run left (the time since it, an age) has settled on the second of two equal frames.
// A step that eases towards its inputs over many frames does not settle so and must not be gated this way.
// Main-thread only, like the frame sync.
#pragma once

#include "ov_app/frame/neighbours.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_world/streaming.hpp"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace ov_app::step_marks {

// The change ticks of the resources Rs of one world; bit k of `present` is set when the world holds the k-th.
template <class... Rs>
struct ResourceTicks {
  static_assert(sizeof...(Rs) <= 32, "at most 32 resources a step");
  std::array<ov_ecs::ComponentTicks, sizeof...(Rs)> ticks{};
  std::uint32_t present = 0;

  static ResourceTicks of(ov_ecs::World& world) {
    ResourceTicks out;
    std::uint32_t k = 0;
    (read<Rs>(world, out, k++), ...);
    return out;
  }
  friend bool operator==(const ResourceTicks&, const ResourceTicks&) = default;

  // Whether `of(world)` would equal these, asked resource by resource where they lie: a steady frame's check
  // builds no record to compare.
  bool same_as(ov_ecs::World& world) const {
    std::uint32_t k = 0;
    return (stands<Rs>(world, k++) && ...);
  }

 private:
  template <class R>
  bool stands(ov_ecs::World& world, std::uint32_t k) const {
    const ov_ecs::World::ResourceEntry entry = world.resource_entry(ov_ecs::type_id<R>());
    const bool held = (present >> k & 1u) != 0;
    return entry.value == nullptr ? !held : held && ticks[k] == *entry.ticks;
  }

  // Read through the entry's pointers rather than `resource_ticks`: its optional was filled a byte at a time
  // and read back a word at a time, which stalled on every resource.
  template <class R>
  static void read(ov_ecs::World& world, ResourceTicks& out, std::uint32_t k) {
    const ov_ecs::World::ResourceEntry entry = world.resource_entry(ov_ecs::type_id<R>());
    if (entry.value == nullptr) return;
    out.ticks[k] = *entry.ticks;
    out.present |= std::uint32_t{1} << k;
  }
};

// A chunk neighbourhood as a step read it: the index's generation (every chunk put in or taken out) and each
// entry's content by address and attachment id (a content come, gone or replaced). Filled by `read` only: the
// plain constructor leaves the lists unset, so that a key holding one is not cleared a frame for nothing.
struct GroundMark {
  std::uint64_t index_generation = 0;
  std::array<const void*, 9> contents;
  std::array<std::uint32_t, 9> content_ids;

  // Filled in place: a copy of a fresh one stalled on reading back what was just stored.
  void read(const ov_world::streaming::ChunkIndex* index, const neighbours::ChunkNeighbours& around) {
    index_generation = index != nullptr ? index->generation : 0;
    for (std::size_t k = 0; k < around.contents.size(); ++k) contents[k] = around.contents[k];
    content_ids = around.content_ids;
  }
  // Word by word, without an early way out, so that it runs as vector compares: the arrays' own `==` called the
  // library's memcmp twice a compare.
  friend bool operator==(const GroundMark& a, const GroundMark& b) {
    std::uint64_t diff = a.index_generation ^ b.index_generation;
    for (std::size_t k = 0; k < 9; ++k) {
      diff |= std::bit_cast<std::uintptr_t>(a.contents[k]) ^ std::bit_cast<std::uintptr_t>(b.contents[k]);
      diff |= a.content_ids[k] ^ b.content_ids[k];
    }
    return diff == 0;
  }
};

// Resource of the play world: one step's marks. `Key` is a small record with `==`; `Rs` the resources read.
template <class Key, class... Rs>
class StepMarks {
 public:
  // True when the step ran at least twice running with these inputs, the last time on the last frame it ran,
  // and none of its resources changed since: what it handed over then still stands.
  bool unchanged(ov_ecs::World& world, const Key& key) const {
    return repeats_ >= 2 && key_ == key && ticks_.same_as(world);
  }

  // Records a run with `key`, after the step's work; then moves the world's change tick on.
  void ran(ov_ecs::World& world, const Key& key) {
    ResourceTicks<Rs...> now = ResourceTicks<Rs...>::of(world);
    repeats_ = key_ == key && now == ticks_ ? (repeats_ < 2 ? repeats_ + 1 : 2) : 1;
    key_ = key;
    ticks_ = now;
    static_cast<void>(world.increment_change_tick());
  }

  // Forgets the runs: the next frame runs the step (its output was changed behind its back).
  void forget() { repeats_ = 0; }

  // Runs in a row with the inputs of the last one (at most 2).
  std::uint32_t repeats() const { return repeats_; }

 private:
  std::optional<Key> key_;
  ResourceTicks<Rs...> ticks_{};
  std::uint32_t repeats_ = 0;
};

}  // namespace ov_app::step_marks
