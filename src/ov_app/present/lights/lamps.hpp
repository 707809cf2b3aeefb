// This file defines the lamp selection, `select_lamps`: once a frame it works out how dark (`night`) and how
// gloomy (`gloom`) it is, the hour on the window schedules' scale, how lit lamps are (`lamp_level`), and which
// eight lamps within 55 m of the stream focus burn with what colour, and writes it all into the light set's
// `LightBlock` (light_set.hpp). Flames burn at every hour and rank as nearer (their key is 0.7 of their distance);
// other lamps burn only while `lamp_level` is above 0.
//
// The block is rebuilt from scratch every frame; only `candidates` keeps its storage.
#pragma once

#include "ov_app/frame/time.hpp"
#include "ov_app/sound_files/places.hpp"
#include "ov_app/present/lights/light_set.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_world/origin.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/streaming.hpp"

#include <array>

namespace ov_app::lights {

// The farthest a lamp may be from the focus to burn, metres (horizontal distance).
inline constexpr double kLampRange = 55.0;

// smoothstep of `a` clamped to [0, 1]: a² (3 − 2a).
double smooth01(double a);
// The day factor of a time of day already wrapped into [0, 1): 1 by day, 0 by night, smooth between.
double daylight(double t);
// The gloom of the weather: rain, storm, heavy cloud and fog, clamped to [0, 1].
double gloom_of(const ov_world::sky::Weather& weather);
// The hour of a wrapped time of day on the schedules' scale [4, 28); t = 0.73 is midnight, 24.
double hour_of(double t);

// What one frame's selection reads.
struct LampInputs {
  double time_of_day = 0.3;  // as stored: taken modulo 1 here
  ov_world::sky::Weather weather;
  std::array<double, 3> focus{};   // the stream focus, world metres
  std::array<double, 3> origin{};  // the render origin
  double clock = 0.0;              // game seconds
};

// One frame's selection into `set.block`.
void select_lamps_at(LightSet& set, const LampInputs& in);

// The fire places (braziers) of the sound places become flame lamps once: while `fire_lamps` is unset and the
// sound places have read their files. Returns whether it set them.
bool take_fire_places(LightSet& set, const sound_places::SoundPlacesFiles* sounds);

// The system: the fire places (`take_fire_places`), then one frame's selection. Until the sound places are
// read (or in a world without them) only the file's lamps burn.
void select_lamps(ov_ecs::ResMut<LightSet> set, ov_ecs::Res<ov_world::sky::TimeOfDay> time,
                  ov_ecs::Res<ov_world::sky::Weather> weather, ov_ecs::Res<ov_world::origin::RenderOrigin> origin,
                  ov_ecs::Res<game::Clock> clock,
                  ov_ecs::Query<const ov_world::WorldPos&, ov_ecs::With<ov_world::streaming::StreamFocus>> focus,
                  ov_ecs::Option<ov_ecs::Res<sound_places::SoundPlacesFiles>> sounds);

}  // namespace ov_app::lights
