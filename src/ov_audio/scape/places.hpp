// This file defines the place stage of the soundscape: the sized sources (waterfalls, emitters 16 to 19)
// and point sources (braziers, emitters 20 to 23) nearest or loudest around the listener, each held in a
// slot set that never reuses a freed slot within 1 s so its bed can fade; the sound places of the world's
// sound file ranked into eight channels (emitters 24 to 31 and their timed events); the calls and growls of
// alerted creatures; and far howls from the dwellings at night.
#pragma once

#include "ov_audio/mixer_client.hpp"
#include "ov_audio/scape/scene.hpp"
#include "ov_audio/scape/state.hpp"

#include <span>

namespace ov_audio::scape::places {

// Frees every held slot whose position is not among `positions` (exactly), then gives each position not
// yet held the first slot freed more than 1 s before `now`. At most four positions.
void hold_slots(SlotSet& slots, std::span<const Position> positions, double now);

// The sized and point sources with their emitters and the point sources' crackle.
void update_sources(SoundscapeState& state, const ListenerRecord& l, const SceneRecord& scene,
                    mixer_client::MixerClient& client);
// The sound places and their channels.
void update_places(SoundscapeState& state, const ListenerRecord& l, const SceneRecord& scene,
                   mixer_client::MixerClient& client);
// Creature calls, the growl and far howls.
void update_creatures(SoundscapeState& state, const ListenerRecord& l, const SceneRecord& scene,
                      mixer_client::MixerClient& client);

}  // namespace ov_audio::scape::places
