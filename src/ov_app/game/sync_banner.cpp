/*
 * Three checks decide whether quads are appended: the shown test, a target with an area, and the
 * choice of the memo. The banner is laid out in units, not pixels, so the target is divided by the
 * scale first.
 */
#include "ov_app/game/sync_banner.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/sync_knobs.hpp"
#include "ov_app/ui/draw_banner.hpp"

#include <optional>
#include <string_view>

namespace ov_app::game {

bool loading_banner_shown(const GameState& game) {
  return !game.staged && game.play.mode == play::AppMode::Loading && game.loading.flags.loading_shown;
}

bool draw_loading_banner(const GameState& game, std::pair<std::uint32_t, std::uint32_t> target,
                         ov_render::overlay::QuadList& list, ui::draw::BannerMemo* memo) {
  if (!loading_banner_shown(game)) return false;
  const auto width = static_cast<float>(target.first), height = static_cast<float>(target.second);
  // A zero width or height ends here with false, before the width reaches the scale and the
  // divisions below.
  if (!(width > 0.0f) || !(height > 0.0f)) return false;
  const float scale = transition_scale(game.logical_size[0], game.logical_size[1], width,
                                       static_cast<float>(game.settings.hud_scale), false);
  ui::draw::BannerFrame frame;
  // A target 2560 pixels wide at scale 2 gives a layout 1280 units wide.
  frame.scale = scale;
  frame.width = width / scale;
  frame.height = height / scale;
  // The stage's text, else the caption a new game was started with ("Loading…").
  const game::loading::Loading& loading = game.loading;
  // The view borrows the text held by `game` and is used only within this call.
  const std::string_view text = !loading.text.empty() ? std::string_view(loading.text)
                                                      : std::string_view(game.play.hud.caption.text);
  // No value means no tracked stages, which differs from a progress of 0.
  const std::optional<float> progress =
      loading.hud_loading != 0 ? std::optional<float>(loading.hud_progress) : std::nullopt;
  if (memo != nullptr) {
    ui::draw::draw_title_banner(list, frame, text, progress, *memo);
  } else {
    ui::draw::draw_title_banner(list, frame, text, progress);
  }
  return true;
}

}  // namespace ov_app::game
