// This file defines the quality knobs' publishing: `apply_quality` puts a knob set into the play world (the
// `QualityKnobs` resource, the far scenery's range and the streaming rings), `quality_knobs` reads it back.
// `init_frame_and_quality` is the play world build's step that gives the three resources their start, the
// frame's time (time.hpp) among them. A presenter that reads only the frame's time includes time.hpp.
#pragma once

#include "ov_app/frame/quality.hpp"
#include "ov_app/frame/time.hpp"
#include "ov_ecs/world.hpp"

namespace ov_app::game {

// The far scenery's fine tiles are read out to farReach × this many metres...
inline constexpr double kFarLoadMetresPerReach = 1800.0;
// ...and dropped this much farther out, so a tile at the edge is not read and dropped in turn.
inline constexpr double kFarDropMargin = 800.0;

// The build's step: `FrameTime` (0), `QualityKnobs` (the "high" column) and `Clock` (0), each only when the
// world holds none yet.
void init_frame_and_quality(ov_ecs::World& play_world);

// Publishes `knobs` (already clamped by the caller): the `QualityKnobs` resource, the far scenery's load and
// drop distances, and the streaming rings (changed, and so marked changed, only when they differ).
void apply_quality(ov_ecs::World& play_world, const quality::QualityKnobs& knobs);

// A copy of the published knobs.
quality::QualityKnobs quality_knobs(const ov_ecs::World& play_world);

// Copies the published `viewRings` into the streaming's ring count when it differs.
void set_view_rings(ov_ecs::World& play_world);

}  // namespace ov_app::game
