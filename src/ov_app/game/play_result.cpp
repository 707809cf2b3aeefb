/*
 * Turns one frame's outcome into edits of the graphics settings: first the single preset, custom
 * or redetect request, then the independent upscaler, frame generation and dynamic choices.
 * Applied choices share one flag, which clears the device-lost mark and requests a write. The
 * write itself runs last, so it takes in this frame's edits.
 */
#include "ov_app/game/play_result.hpp"

#include "ov_app/game/flow/controls.hpp"
#include "ov_render/face/renderer.hpp"

#include <array>

namespace ov_app::game {
namespace {

using quality::Preset;

// The preset whose column the knobs equal in every field, else custom.
Preset classify(const quality::QualityKnobs& knobs) {
  for (const Preset p : std::array{Preset::Low, Preset::Medium, Preset::High, Preset::Ultra}) {
    if (quality::same_knobs(knobs, quality::preset_knobs(p))) return p;
  }
  return Preset::Custom;
}

}  // namespace

void apply_play_result(GraphicsSettings& graphics, const play::flow::FrameOutcome& outcome) {
  GraphicsChoice& current = graphics.current;
  bool changed = false;
  switch (outcome.request) {
    case play::controls::kPresetRequest: {
      // Levels up to 4 are cast as they are; a larger one, say 7, becomes 2.
      const auto level = static_cast<Preset>(outcome.level <= 4 ? outcome.level : 2);
      const GraphicsChoice chosen = quality::preset_knobs(level, current.knobs, current.adapter);
      current.knobs = chosen.knobs;
      current.preset = chosen.preset;
      changed = true;
      break;
    }
    case play::controls::kCustomRequest: {
      // Clamped before it is classified, so the preset describes the knobs really kept.
      current.knobs = ov_render::clamp_quality(outcome.knobs);
      current.preset = classify(current.knobs);
      changed = true;
      break;
    }
    case play::controls::kRedetectRequest:
      // `changed` stays false here, so measuring alone neither clears the device-lost mark nor
      // requests a write.
      if (!graphics.probe && !graphics.probe_requested) {
        graphics.probe_requested = true;
        graphics.probe_enabled = true;
      }
      break;
    default: break;
  }
  // 0xff means no choice; a value past the last enumerator is ignored too, so the cast stays in
  // range.
  if (outcome.upscaler != 0xff && outcome.upscaler <= static_cast<std::uint8_t>(ov_render::UpscalerKind::Xess)) {
    current.upscaler = static_cast<ov_render::UpscalerKind>(outcome.upscaler);
    changed = true;
  }
  if (outcome.framegen != 0xff && outcome.framegen <= static_cast<std::uint8_t>(quality::Framegen::DlssDynamic)) {
    current.framegen = static_cast<quality::Framegen>(outcome.framegen);
    changed = true;
  }
  // 2 means no choice, 1 on, and other values off.
  if (outcome.dynamic != 2) {
    current.dynamic = outcome.dynamic == 1;
    changed = true;
  }
  if (changed) {
    current.device_lost = false;
    graphics.write_requested = true;
  }
  if (outcome.graphics_changed != 0) write_graphics(graphics);
}

}  // namespace ov_app::game
