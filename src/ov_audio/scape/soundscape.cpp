/*
 * Runs one soundscape frame: it settles the ambience mix first, then calls the music, ambience and
 * place stages in a fixed order on one shared state.
 */
#include "ov_audio/scape/soundscape.hpp"

#include "ov_audio/places.hpp"
#include "ov_audio/scape/ambience.hpp"
#include "ov_audio/scape/music.hpp"
#include "ov_audio/scape/places.hpp"

#include <algorithm>

namespace ov_audio::scape {

// Reserves room up front so that ordinary frames need not allocate; larger scenes still work, as
// the vectors grow.
SoundscapeState SoundscapeState::make() {
  SoundscapeState s;
  s.mix = ov_audio::places::default_mix();
  PlacesState& p = s.places;
  p.visited.reserve(64);
  p.sounding.reserve(8);
  p.alerted.reserve(64);
  p.calls.reserve(64);
  p.candidates.reserve(512);
  p.taken.reserve(512);
  p.scores.reserve(512);
  p.held_positions.reserve(4);
  p.seen_ids.reserve(256);
  return s;
}

void update_soundscape(SoundscapeState& s, const ListenerRecord& l, const SceneRecord& scene,
                       mixer_client::MixerClient& client) {
  if (scene.has_mix) {
    if (!s.mix_started) {
      // The first mix is taken whole, with no blend from the default.
      s.mix = scene.mix;
    } else {
      // A step of 0.05 s closes 6 % of the remaining difference.
      const auto x = static_cast<float>(std::min(1.2 * l.dt, 1.0));
      if (x > 0.0f) {
        for (std::size_t c = 0; c < s.mix.size(); ++c) s.mix[c] += (scene.mix[c] - s.mix[c]) * x;
      }
    }
    s.mix_started = true;
  } else {
    // `mix_started` stays set, so a returning mix blends in from the default.
    s.mix = ov_audio::places::default_mix();
  }
  music::update_music(s.music, l.now, l.dt, l.daylight, scene.threat, client);
  ambience::update_beds(s, l, scene, client);
  places::update_sources(s, l, scene, client);
  ambience::update_region_beds(s, l, scene, client);
  if (scene.has_mix) ambience::update_layers(s, l, scene, client);
  places::update_places(s, l, scene, client);
  ambience::update_weather(s, l, scene, client);
  places::update_creatures(s, l, scene, client);
}

}  // namespace ov_audio::scape
