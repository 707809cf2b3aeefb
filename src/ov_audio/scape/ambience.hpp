// This file defines the ambience stages of the soundscape: the sustained beds (wind, leaves, a daytime bed,
// rain, a river, nine region beds), the night and day weights, five timed calls (night chirps, a night call,
// day birds, shore laps, river gurgles), rain drops, tree drips and thunder (`update_beds`, `update_calls`,
// `update_region_beds`, `update_weather`), and the 18 ambience layers of scattered single calls whose rates
// follow the ambience mix (`update_layers`), with `toward_water`, the bearing toward water nearby.
#pragma once

#include "ov_audio/mixer_client.hpp"
#include "ov_audio/scape/scene.hpp"
#include "ov_audio/scape/state.hpp"

namespace ov_audio::scape::ambience {

// The start, the catch-up, the night and day weights, the wind beds and the five calls with the river bed.
void update_beds(SoundscapeState& state, const ListenerRecord& l, const SceneRecord& scene,
                 mixer_client::MixerClient& client);
// Emitters 7 to 15: the region beds of the current mix (silent, without a preset, when the scene has none).
void update_region_beds(const SoundscapeState& state, const ListenerRecord& l, const SceneRecord& scene,
                        mixer_client::MixerClient& client);
// The rain bed, drops, drips and thunder.
void update_weather(SoundscapeState& state, const ListenerRecord& l, const SceneRecord& scene,
                    mixer_client::MixerClient& client);
// The 18 layers; called only while the scene carries a mix.
void update_layers(SoundscapeState& state, const ListenerRecord& l, const SceneRecord& scene,
                   mixer_client::MixerClient& client);

// A bearing in radians from (x, z) toward water found by `water` at 8, 16 or 28 m on one of twelve bearings,
// give or take 0.2 rad; a random bearing when none is found. Draws from `rng`.
double toward_water(double x, double z, const WaterTest& water, std::uint32_t& rng);

}  // namespace ov_audio::scape::ambience
