// This file defines the sound cues of the play view: `play_cues`, which once a frame turns the events of the
// frame's ticks into one-shot sound requests on the mixer's ring, in event order, and speaks the beings'
// voice lines (gated by the voice gate, one take at a time without repeats, the voice derived from the
// speaker's id). Nothing here waits for the audio thread: a full ring drops the request and counts it; a
// disabled sender (no output) makes every push a no-op while every draw and state update still happens.
//
// The cue table works on `CueEvent`, the fields of one event the cues read (kind, subject, second id,
// position, value, code, flag, count, item, ids); `cue_event` reads them out of a simulation event record.
#pragma once

#include "ov_app/present/water/water.hpp"
#include "ov_app/sound_files/sound_state.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/events.hpp"
#include "ov_sim/records/entity_view.hpp"
#include "ov_sim/view/people_views.hpp"
#include "ov_world/chunk_data.hpp"
#include "ov_world/falls.hpp"
#include "ov_world/regions.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/sound_places.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ov_app::sound {

// The fields of one event, as the cues read them.
struct CueEvent {
  std::uint8_t kind = 0;
  std::uint32_t subject = 0;
  std::uint32_t second = 0;
  std::array<double, 3> position{};
  double value = 0.0;
  std::uint8_t code = 0;
  std::uint8_t type = 0;  // kind 15's type code
  bool flag = false;
  std::uint32_t count = 0;
  std::uint8_t item = 0;
  std::span<const std::uint32_t> ids;  // kind 104
};

// The cue fields of an event record; none for a kind that sounds no cue or whose record is not known here.
std::optional<CueEvent> cue_event(const ov_sim::events::Event& event);

// The voice look of a speaker without an override: four xorshift steps from the murmur finaliser of
// id ^ 0x9E3769BC (1 when that is 0).
std::uint32_t voice_look_of(std::uint32_t speaker);

// One being's cue: at the listener (gain 1) for the player, else at its view raised 1.2 m (gain 0.6);
// nothing without a view.
void push_subject_cue(std::uint8_t sound, std::uint32_t subject, std::uint32_t player,
                      std::span<const ov_sim::view::EntityView> views, ov_audio::mixer_client::MixerClient& sender);

// The frame's cues and voice lines for `events` (in order); `views` sorted by id.
void play_cues(sound_files::SoundState& state, std::uint32_t player, std::span<const CueEvent> events,
               std::span<const ov_sim::view::EntityView> views);
// The same over simulation event records.
void play_cues(sound_files::SoundState& state, std::uint32_t player, std::span<const ov_sim::events::Event> events,
               std::span<const ov_sim::view::EntityView> views);

// What the sound presenter reads of the play world, each part absent when the world has none (yet): the
// play world fills it once a frame. An absent part falls back as the presenter's rules say (time of day
// 0.3, no weather, no snow, clock 0, no region mix, no places, no rivers, falls asked for again next frame,
// chunks counted as unloaded, no beings or owls, the dwellings asked for again next frame, outdoors).
struct SoundSources {
  std::optional<float> time_of_day;
  std::optional<ov_world::sky::Weather> weather;
  std::optional<float> snow_share;  // the air's snow band at the view, 0 to 1
  std::optional<double> clock;      // game seconds
  const ov_world::regions::RegionMap* regions = nullptr;
  const ov_world::sound_places::SoundPlaces* places = nullptr;
  // The water presenter's `RiverList` (x, z and half width per point), compared by identity.
  std::shared_ptr<const std::vector<water::River>> rivers;
  const std::vector<ov_world::Fall>* falls = nullptr;    // the loaded waterfall list
  std::function<const ov_world::chunk_data::ChunkData*(ov_world::ChunkCoord)> chunk;  // loaded contents
  bool has_host = false;  // the simulation host: views, player and wildlife below
  std::span<const ov_sim::view::EntityView> views;
  std::uint32_t player = 0;
  std::span<const ov_sim::view::WildView> wildlife;
  std::optional<bool> fun_mode;            // the world option "funMode"
  const ov_realm::Realm* realm = nullptr;  // the installed realm: its camp sites give the dwellings
  // The listener stands inside a room of one of the interiors near it (the interiors' inside flag, found at
  // the stream focus, which is the camera the listener stands at): the soundscape then keeps the rain bed
  // silent and plays the rain as drips on the roof.
  bool indoors = false;
};

// The sound presenter: measures the surroundings of the listener into the presenter's state and hands
// them to the soundscape. `dt` in seconds.
void present(sound_files::SoundState& state, const SoundSources& sources, std::array<double, 3> listener, double dt);

// The presets the presenter lays over the region mix (entry k sets mix channel (k + 12) mod 26).
ov_audio::distance::MixOverrides high_ground_preset();
ov_audio::distance::MixOverrides snow_line_preset();
ov_audio::distance::MixOverrides area_preset(std::string_view name);  // all absent for unknown names

// The daylight factor of a time of day (read modulo 1).
float daylight_of(float time_of_day);

}  // namespace ov_app::sound
