#include "ov_app/game/flow/settings_changes.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/screens/settings/view.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace ov_app::play::flow {
namespace {

// The "output chosen isn't connected" help follows what the output thread found at its last open; the device
// lists only say what can be chosen.
TEST(SettingsView, OutputMissingIsWhatTheLastOpenFoundNotTheLists) {
  struct Case {
    const char* name;
    bool listed;          // the chosen output is among the listed outputs
    bool output_missing;  // the output handle's last open did not find it
    bool shown;
  };
  const Case cases[] = {
      {"found at the open, before any listing", false, false, false},
      {"found at the open and listed", true, false, false},
      {"missing at the open, listed again (reopen under way)", true, true, true},
      {"missing at the open and not listed", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto game = std::make_unique<GameState>();
    game->sound.settings.output = std::string("sdl:Speakers");
    if (c.listed) game->sound.device_lists.outputs.push_back({"sdl:Speakers", "Speakers"});
    game->sound.output_missing = c.output_missing;
    ui::screens::settings::SettingsView view;
    fill_settings_view(*game, view);
    EXPECT_EQ(view.devices.output_missing, c.shown);
    EXPECT_EQ(view.devices.output, std::optional<std::string>("sdl:Speakers"));
  }
}

}  // namespace
}  // namespace ov_app::play::flow
