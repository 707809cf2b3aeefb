// Any graphics.txt text reads without failing: the knobs come out inside the renderer's clamp, and the text
// written for what was read reads back to the same settings.
#include "ov_app/frame/graphics.hpp"
#include "ov_base/utf8.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = ov_base::from_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  ov_app::GraphicsChoice choice = ov_app::read_graphics_text(text);
  if (!(ov_render::clamp_quality(choice.knobs) == choice.knobs)) std::abort();
  if (choice.detected == ov_app::quality::Preset::Custom) std::abort();
  if (!(ov_app::read_graphics_text(ov_app::graphics_text(choice)) == choice)) std::abort();
  if (ov_app::step_down_after_loss(choice) && choice.device_lost) std::abort();
  return 0;
}
