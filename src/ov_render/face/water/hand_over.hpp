// This file defines what the water's presenters hand the renderer, one small record per job, each filled by
// the presenter and read by the renderer's prepare step right after it (`face/water.hpp`), so that
// none of them sees into the renderer:
//
//   water::HandOver  the world passes on and in the water: the water sync's surfaces and look
//                    (`WaterRecord`), the falls' record (`falls::FallsRecord`) and the boats' wave block, with
//                    the numbers the boats key their block on (made once the world passes are in)
//   wakes::HandOver  what the water step writes every frame, world passes or not: the wake record, with
//                    whether the device draws in software
//   pools::HandOver  the light pools of the groves (made once the world passes are in): whether the pass draws,
//                    and the pools step's `pools::PoolsRecord`
//
// A record holds what it hands (or, for the lists a presenter keeps between frames, points at them through
// the step); the prepare step uploads it into the passes in the order it was handed, then empties it. The
// records are made of the area's plain data (`fall_vertex.hpp`, `pool_instance.hpp`, `wake_state.hpp`,
// `water_look.hpp`, `water_mesh.hpp`), so that this header brings in none of the GPU side.
#pragma once

#include "ov_render/face/renderer/frame_input.hpp"
#include "ov_render/face/water/fall_vertex.hpp"
#include "ov_render/face/water/pool_instance.hpp"
#include "ov_render/face/water/wake_state.hpp"
#include "ov_render/face/water/water_look.hpp"
#include "ov_render/face/water/water_mesh.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ov_render::falls {

// What the falls step hands in every frame of the world passes: the falls' wind and far constants, and the
// mesh of every fall when it was built anew, held by the record until the prepare step.
struct FallsRecord {
  Vec4 wind{};  // the gusts' direction x, z, their steady strength, 0
  Vec4 far{};   // the far ribbons' constants
  bool mesh_built = false;  // the lists below replace the slot's (both empty empty it)
  std::vector<FallVertex> vertices{};
  std::vector<std::uint32_t> indices{};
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

// What the prepare step did with a `WaterRecord`: the surfaces the pass holds after it (a surface whose mesh has no
// indices is none) and how many it dropped for want of a key.
struct WaterStatus {
  std::size_t kept = 0;
  std::size_t dropped = 0;
};

// The water step's hand-over, made once the world passes are in: the numbers the boats key their wave block on,
// given when it is made, and what the water sync, the falls and the boats hand in, each until the prepare step
// (`prepare_water`) takes it. That step puts the surfaces, the origin, the look and a new reflection map into
// the water pass (a surface the pass holds at the same version is only moved, one new or of another version set
// anew, every surface whose key the record lacks dropped; a reflection map of the wrong size keeps the map the
// pass holds), the falls' constants into their pending block with the mesh when built anew, and the wave
// block into "water waves" when its bytes differ from the last written.
struct HandOver {
  // The number of the hand-in whose wave block the pass holds (nothing written since), 0 while it holds none.
  std::uint64_t waves_held = 0;
  // The number a wave block handed in this step is held under from the prepare step on: no other hand-over in
  // the process gives it, so a boats presenter that keeps it knows on a later frame whether the pass (or a
  // pass made again) still holds its block.
  std::uint64_t waves_number = 0;
  const WaterRecord* water = nullptr;  // the water sync's record, which it keeps between frames, alive through the step
  std::optional<falls::FallsRecord> falls{};
  std::optional<WavesBlock> waves{};
};

// The boats' wave block handed in; the number the pass holds it under once the prepare step ran.
inline std::uint64_t hand_waves(HandOver& handed, const WavesBlock& block) {
  handed.waves = block;
  return handed.waves_number;
}
// Whether the pass still holds the block handed under `number` (a number of 0 is none's).
inline bool holds_waves(const HandOver& handed, std::uint64_t number) {
  return number != 0 && handed.waves_held == number;
}

}  // namespace ov_render::water

namespace ov_render::wakes {

// The wake record the wakes presenter fills each frame (its GPU side is the renderer's), and whether the
// adapter is a CPU: there the wakes run lean (and the renderer leaves out the mirror's second look from
// under the water). The record is the renderer's, moved into the hand-over when it is made and back by the
// prepare step (`prepare_wakes`) right after the step: the presenter holds it, with its window, its ground
// and its splats' storage, for the step alone, and no frame allocates for it.
struct HandOver {
  WakeState wake{};
  bool software = false;
};

}  // namespace ov_render::wakes

namespace ov_render::pools {

// What the pools step hands in: the glow strength every frame, and the pool records when they were gathered
// anew, held by the record until the prepare step.
struct PoolsRecord {
  float glow = 0.0f;
  bool gathered = false;                 // `pools` replaces the pass's records
  std::vector<PoolInstance> pools{};
};

// The pools step's hand-over, made once the world passes are in: whether the pass draws at all (world passes
// built without their pools part draw none), given when it is made, and the step's record, which the prepare
// step (`prepare_pools`) puts into the pass (the glow; the records into its buffer when gathered anew, which
// grows in powers of two).
struct HandOver {
  bool drawn = false;
  std::optional<PoolsRecord> record{};
};

}  // namespace ov_render::pools
