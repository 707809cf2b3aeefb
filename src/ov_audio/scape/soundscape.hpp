// This file defines `update_soundscape`, the soundscape's one frame: everything the player hears that no game
// event triggers directly. The sound presenter calls it on the game thread with a listener record and a scene
// record; it keeps the mixer's emitter slots current for the continuous sources and sends single sounds with
// absolute start times on the mixer's sample clock, so their timing does not depend on the frame rate.
//
// Emitter slots: 0 wind, 1 leaves, 2 day bed, 3 rain, 4 and 5 music pads, 6 river, 7 to 15 region beds,
// 16 to 19 sized sources, 20 to 23 point sources, 24 to 31 place channels.
#pragma once

#include "ov_audio/mixer_client.hpp"
#include "ov_audio/scape/scene.hpp"
#include "ov_audio/scape/state.hpp"

namespace ov_audio::scape {

// One frame, in order: the ambience mix, music, the beds and calls, the sized and point sources, the region
// beds and (with a mix) the ambience layers, the sound places, the weather, the creatures.
void update_soundscape(SoundscapeState& state, const ListenerRecord& listener, const SceneRecord& scene,
                       mixer_client::MixerClient& client);

}  // namespace ov_audio::scape
