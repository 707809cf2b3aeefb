// This file defines what the water's presenters are handed of the renderer, one small record per job, so that
// none of them sees the rest of the renderer:
//
//   water::HandOver  the world passes on and in the water: the surfaces and their look, the waterfalls, and
//                    the hull mask the boats draw ahead of the water (made once the world passes are in)
//   water::Intake    what the water sync and the falls hold of them: they fill plain records
//                    (`WaterRecord`, `falls::FallsRecord`) and hand them in; the intake uploads them into
//                    the passes, in the step and the order they are handed, and says what it kept
//   wakes::HandOver  what the water step writes every frame, world passes or not: the wake record, with
//                    whether the device draws in software
//   pools::HandOver  the light pools of the groves (made once the world passes are in): the pools step
//                    fills a `pools::PoolsRecord` and hands it in
//
// Each holds what it hands by reference: a hand-over lives for the one step it is made for, and the renderer
// outlives it. The renderer makes them (`frame/water_hand_over.hpp`). The records are made of the area's
// plain data (`fall_vertex.hpp`, `pool_instance.hpp`, `wake_state.hpp`, `water_look.hpp`, `water_mesh.hpp`);
// the world passes and the device and queue their uploads go through (`Uploads`) are only named here, so that
// this header brings in none of the GPU side: the presenters hold them without seeing into them.
#pragma once

#include "ov_render/core/frame_input.hpp"
#include "ov_render/passes/water/fall_vertex.hpp"
#include "ov_render/passes/water/pool_instance.hpp"
#include "ov_render/passes/water/wake_state.hpp"
#include "ov_render/passes/water/water_look.hpp"
#include "ov_render/passes/water/water_mesh.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_render {
struct Uploads;  // core/uploads.hpp
}  // namespace ov_render

namespace ov_render::falls {
struct FallsPass;  // falls.hpp
}  // namespace ov_render::falls

namespace ov_render::hull_mask {
struct HullMaskPass;  // hull_mask.hpp
}  // namespace ov_render::hull_mask

namespace ov_render::pools {
struct PoolsPass;  // pools.hpp
}  // namespace ov_render::pools

namespace ov_render::water {

struct WaterPass;  // water_pass.hpp

// The water step's world passes: the water sync, the falls and the boats' wave block are handed in through
// an `Intake` over it.
struct HandOver {
  const Uploads& uploads;  // the device and queue the intake writes through
  WaterPass& pass;
  falls::FallsPass& falls;
  hull_mask::HullMaskPass& hull_mask;
};

}  // namespace ov_render::water

namespace ov_render::falls {

// What the falls step hands in every frame of the world passes: the falls' wind and far constants, and the
// mesh of every fall when it was built anew.
struct FallsRecord {
  Vec4 wind{};  // the gusts' direction x, z, their steady strength, 0
  Vec4 far{};   // the far ribbons' constants
  bool mesh_built = false;  // the lists below replace the slot's (both empty empty it)
  std::span<const FallVertex> vertices{};        // the presenter's, alive through the step
  std::span<const std::uint32_t> indices{};
};

}  // namespace ov_render::falls

namespace ov_render::water {

// One water surface of the frame under its key: a chunk's or a far tile's mesh.
struct Surface {
  std::uint64_t key = 0;
  const WaterMesh* mesh = nullptr;  // the presenter's, alive through the step
  std::int32_t version = 0;         // a surface the pass holds at another version is set anew
  Vec3 place{};                     // the corner relative to the render origin
  float size = 64.0f;               // metres a side: 64 for a chunk, 1024 for a tile
  bool middle = false;              // a far tile's
};

// A reflection map: side × side texels from its world corner.
struct MapHand {
  std::uint32_t side = 0;
  double corner_x = 0.0, corner_z = 0.0;
  std::span<const Vec4> texels{};  // the presenter's, alive through the step
};

// What the water sync hands in every frame of the world passes. The presenter keeps one between frames, so
// that its list of surfaces is cleared rather than made anew.
struct WaterRecord {
  // Every surface of this frame, each key once; a surface the pass holds under no key here leaves it.
  std::vector<Surface> surfaces{};
  std::array<double, 3> origin{};  // the render origin, world metres
  WaterLook look{};                // the frame's look of the water
  // The reflection map, only when another came in since the last hand-in: the new one, or none when the
  // map left (the pass then draws without one).
  bool map_changed = false;
  std::optional<MapHand> map{};
};

// What the intake did with a `WaterRecord`, known when the hand-in returns: the surfaces the pass holds
// after it (a surface whose mesh has no indices is none) and how many it dropped for want of a key.
struct WaterStatus {
  std::size_t kept = 0;
  std::size_t dropped = 0;
};

// The water sync's and the falls step's side of the world passes, for one step: the passes stay the
// renderer's, the presenters only hand their records in.
class Intake {
 public:
  explicit Intake(const HandOver& passes) : passes_(passes) {}

  // The surfaces, the origin, the look and a new reflection map into the water pass: a surface the pass
  // holds at the same version is only moved (a steady frame writes nothing else), one new or of another
  // version set anew, every surface whose key the record lacks dropped. A reflection map of the wrong size
  // keeps the map the pass holds.
  WaterStatus hand_water(const WaterRecord& record) const;

  // The falls' constants into their pending block, and the mesh when it was built anew.
  void hand_falls(const falls::FallsRecord& record) const;

  // The boats' wave block into "water waves" when its bytes differ from the last written (`write_waves`);
  // gives, when it returns, the number of the write that put the pass's block there, which `holds_waves`
  // compares on a later frame.
  std::uint64_t hand_waves(const WavesBlock& block) const;
  // Whether the pass still holds the block of the write numbered `serial` (nothing written since).
  bool holds_waves(std::uint64_t serial) const;

 private:
  const HandOver& passes_;
};

}  // namespace ov_render::water

namespace ov_render::wakes {

// The wake record the wakes presenter fills each frame (its GPU side is the renderer's), and whether the
// adapter is a CPU: there the wakes run lean (and the renderer leaves out the mirror's second look from
// under the water).
struct HandOver {
  WakeState& wake;
  bool software = false;
};

}  // namespace ov_render::wakes

namespace ov_render::pools {

// What the pools step hands in: the glow strength every frame, and the pool records when they were gathered
// anew.
struct PoolsRecord {
  float glow = 0.0f;
  bool gathered = false;                 // `pools` replaces the pass's records
  std::span<const PoolInstance> pools{};   // the presenter's, alive through the step
};

// The pools step's side of the pools pass, for one step.
class HandOver {
 public:
  HandOver(const Uploads& uploads, PoolsPass& pass) : uploads_(uploads), pass_(pass) {}

  // Whether the pass draws at all: world passes built without their pools part draw none.
  bool drawn() const;
  // The glow, and the records into the pass's buffer when gathered anew (it grows in powers of two).
  void hand_pools(const PoolsRecord& record) const;

 private:
  const Uploads& uploads_;
  PoolsPass& pass_;
};

}  // namespace ov_render::pools
