/*
 * Builds the view world and sets the game up first, then overwrites the window, input, loading and
 * mode fields, so that set-up cannot replace the values a test starts from.
 */
#include "ov_app/testing/in_play.hpp"

#include "ov_app/game/step.hpp"
#include "ov_app/play/state.hpp"
#include "ov_app/game/play_world.hpp"

namespace ov_app::testing {

void enter_play(GameState& game, const std::filesystem::path& data) {
  build_play_world(game, data.string());
  game::set_up_game(game);
  game.logical_size = {1280.0f, 720.0f};
  game.input_gathered = true;
  game.loading.flags.loading_shown = false;
  game.play.mode = play::AppMode::Play;
  game.play.pages.clear();
  game.input.grabbed = true;
}

}  // namespace ov_app::testing
