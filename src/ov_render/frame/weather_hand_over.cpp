/*
 * Lends a presenter a few readings from the installed weather passes, then copies the records it
 * hands in over those passes' own state. What the prepare steps look at is cleared from the
 * hand-over, so preparing the same one twice writes the passes only once.
 */
#include "ov_render/face/weather.hpp"

#include "ov_render/frame/details/renderer.hpp"
#include "ov_render/passes/weather/cave_haze.hpp"
#include "ov_render/passes/weather/rain_passes.hpp"

namespace ov_render {

std::optional<weather::HandOver> weather_hand_over(Renderer& renderer) {
  if (!renderer.world.ready()) return std::nullopt;
  const weather::WeatherPasses& passes = renderer.world.passes().weather;
  return weather::HandOver{.made = passes.made, .rain_density = passes.rain_state.density};
}

// Reaches for the passes without asking whether they are in, so call it only with a hand-over that
// `weather_hand_over` has given.
void prepare_weather(Renderer& renderer, weather::HandOver& handed) {
  world::WorldPasses& passes = renderer.world.passes();
  if (handed.mist != nullptr) {
    passes.weather.mist_state = *handed.mist;
    handed.mist = nullptr;
  }
  // Rain and shafts are taken only as a pair: one handed alone is dropped, as both pointers are
  // cleared below either way.
  if (handed.rain != nullptr && handed.shafts != nullptr) {
    passes.weather.rain_state = *handed.rain;
    passes.weather.shafts_state = *handed.shafts;
  }
  handed.rain = nullptr;
  handed.shafts = nullptr;
  if (handed.cave_haze) {
    const cave_haze::HazeRecord& haze = *handed.cave_haze;
    cave_haze::CaveHazePass& pass = passes.cave_haze;
    pass.corner = haze.corner;
    pass.active = haze.active;
    if (haze.write_light) static_cast<void>(cave_haze::upload_light(pass, renderer.queue, haze.light));
    handed.cave_haze.reset();
  }
}

void prepare_trails(Renderer& renderer, TrailWindow& handed) {
  // A clear the frame has not drawn yet (the picture's first, or one asked by a step whose frame was not
  // drawn) stands.
  const bool waiting = renderer.trail_window.reset;
  // The copy overwrites the renderer's own flag, so that flag has to be read before this line.
  renderer.trail_window = handed;
  renderer.trail_window.reset = waiting || handed.reset;
  handed.reset = false;
}

}  // namespace ov_render
