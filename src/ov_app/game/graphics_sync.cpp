#include "ov_app/game/graphics_sync.hpp"

#include "ov_app/frame/knobs.hpp"

namespace ov_app::game {

void sync_graphics(GameState& game) {
  GraphicsSettings& graphics = game.graphics;
  // A step-down's notice stays in the settings for the interface to show.
  read_graphics_file(graphics);
  // While a probe runs the knobs of the preset it tries stay in the play world.
  if (!graphics.loaded || graphics.probe || !game.play_world.contains_resource<quality::QualityKnobs>()) return;
  const quality::QualityKnobs knobs = ov_render::clamp_quality(graphics.current.knobs);
  if (quality::same_knobs(knobs, quality_knobs(game.play_world))) return;
  apply_quality(game.play_world, knobs);
}

bool choose_upscaler(GraphicsSettings& graphics, const VendorUpscalers& offered) {
  if (graphics.current.upscaler || !graphics.loaded || !graphics.adapter_seen || graphics.probe_requested ||
      graphics.probe || offered.thread_started) {
    return false;
  }
  if (!offered.dlss4 && !offered.dlss4_5 && !offered.xess) return false;
  graphics.current.upscaler = automatic_upscaler(*graphics.adapter_seen, offered);
  graphics.write_requested = true;
  write_graphics(graphics);
  return true;
}

void note_device_lost(GraphicsSettings& settings) {
  settings.current.device_lost = true;
  settings.write_requested = true;
  write_graphics(settings);
}

}  // namespace ov_app::game
