// This file defines the water passes' side of the water's hand-over records (`hand_over.hpp`): the steps that
// put a presenter's record into the passes, which the renderer's prepare step runs (`face/water.hpp`)
// and a test can run on passes of its own. They go through the device and queue, so that no presenter does.
#pragma once

#include "ov_render/core/uploads.hpp"
#include "ov_render/face/water/hand_over.hpp"
#include "ov_render/passes/water/falls.hpp"
#include "ov_render/passes/water/pools.hpp"
#include "ov_render/passes/water/water_pass.hpp"

#include <cstdint>

namespace ov_render::water {

// The surfaces, the origin, the look and a new reflection map into the water pass: a surface the pass holds
// at the same version is only moved (a steady frame writes nothing else), one new or of another version set
// anew, every surface whose key the record lacks dropped. A reflection map of the wrong size keeps the map the
// pass holds.
WaterStatus take_water(WaterPass& pass, const Uploads& uploads, const WaterRecord& record);

// The falls' constants into their pending block, and the mesh when it was built anew.
void take_falls(falls::FallsPass& pass, const Uploads& uploads, const falls::FallsRecord& record);

// The boats' wave block into "water waves" when its bytes differ from the last written (`write_waves`); the
// pass holds it under `number` from then on, whether written or found there already. Whether it wrote.
bool take_waves(WaterPass& pass, const ov_gpu::Queue& queue, const WavesBlock& block, std::uint64_t number);
// The number of the hand-in whose block the pass holds, 0 while it holds none (`HandOver::waves_held`).
std::uint64_t waves_held(const WaterPass& pass);

}  // namespace ov_render::water

namespace ov_render::pools {

// Whether the pass draws at all: world passes built without their pools part draw none.
bool drawn(const PoolsPass& pass);
// The glow, and the records into the pass's buffer when gathered anew (it grows in powers of two).
void take_pools(PoolsPass& pass, const Uploads& uploads, const PoolsRecord& record);

}  // namespace ov_render::pools
