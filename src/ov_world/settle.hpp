// This file defines the settle counter, `Pending`: the pieces of world work still outstanding in this frame
// (chunk files being read, chunks being decoded, presenters' meshes being built). The game step resets it
// every frame, the world's systems and the presenters add what they still wait for, and the application's
// loading screen holds play back until a frame ends with 0. `count_pending` adds the streaming's share.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/streaming.hpp"

#include <atomic>
#include <cstdint>

namespace ov_world::settle {

// Resource: the count of outstanding world work this frame, 0 when settled. Adds saturate at 4294967295 and
// are atomic, so systems that add need only shared access and may run at the same time.
class Pending {
 public:
  static constexpr std::uint32_t kMost = 0xFFFF'FFFF;

  Pending() = default;
  // Resources must move; a move copies the count (the world is held exclusively when it moves).
  Pending(Pending&& other) noexcept : count_(other.get()) {}
  Pending& operator=(Pending&& other) noexcept {
    count_.store(other.get(), std::memory_order_relaxed);
    return *this;
  }

  // Adds `n` (taken as 4294967295 when larger), stopping at 4294967295.
  void add(std::uint64_t n) const;
  void add_one() const { add(1); }
  std::uint32_t get() const { return count_.load(std::memory_order_relaxed); }
  // The game step's reset at the start of a frame.
  void reset() { count_.store(0, std::memory_order_relaxed); }

 private:
  mutable std::atomic<std::uint32_t> count_{0};
};

using FocusPositions = ov_ecs::Query<const WorldPos&, ov_ecs::With<streaming::StreamFocus>>;

// The last system of the world's chain: adds 1 while the catalogue is not ready; else the reads in flight
// and, with exactly one focus, the chunks of the square around it that have no entity yet. Adds nothing
// while the play world only backs the menus.
void count_pending(ov_ecs::Res<streaming::StreamConfig> config, ov_ecs::Res<streaming::ChunkCatalog> catalog,
                   ov_ecs::Res<streaming::ChunkIndex> index, ov_ecs::Res<Pending> pending,
                   ov_ecs::Res<MenusOnly> menus_only, FocusPositions focus);

}  // namespace ov_world::settle
