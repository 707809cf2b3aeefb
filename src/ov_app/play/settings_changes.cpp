/*
 * Carries changes made on the settings screens into the running game and gathers what the frame
 * has to pass on. `take_screen_changes` only queues them in the controls' pending set;
 * `apply_settings_changes` later empties that set, updates the game and marks what must be saved.
 * `fill_sound_view` goes the other way and copies the current sound levels into the view.
 */
#include "ov_app/play/settings_changes.hpp"

#include "ov_app/app.hpp"
#include "ov_app/play/sim_host.hpp"
#include "ov_app/sound_files/step.hpp"
#include "ov_app/ui/screens/settings/view.hpp"
#include "ov_sim/options.hpp"

#include <utility>

namespace ov_app::play::flow {

void apply_settings_changes(GameState& game, FrameOutcome& outcome) {
  controls::Controls& c = game.controls;
  // Takes the whole set and leaves an empty one, so each change is applied once.
  controls::PendingChanges changes = std::exchange(c.pending, {});
  const double now = game.play.play_clock;
  controls::SaveMarks& marks = c.marks;
  if (changes.settings) {
    game.settings = settings::clamp(*changes.settings);
    // Derived from the settings after clamping, so both copies agree on values that were out of
    // range.
    game.live_settings = live_settings(game.settings);
    marks.settings = true;
    marks.changed_at = now;
  }
  if (changes.key_map) {
    game.key_map = *changes.key_map;
    // Dropped while a start-up read is held: the file is not replaced before it was read.
    queue_settings_write(game.settings_files, kKeysFile, input_map::write_keys(game.key_map));
  }
  if (changes.audio) controls::set_audio(game, *changes.audio, now);
  // The audio devices and their watch come with the sound engine's output; the runtime download page has no
  // counterpart on this platform, so its request is dropped.
  if (changes.voice) {
    c.voice_level = changes.voice->first;
    c.voice_mode = changes.voice->second;
    marks.audio = true;
    marks.changed_at = now;
  }
  if (changes.settings_page) c.settings_page = *changes.settings_page;
  if (changes.health_regen) {
    auto& host = game.play_world.resource_mut<sim_host::SimHost>();
    // Changes the option inside the hosted simulation's own world; no save mark is set for it.
    host.sim.world.resource_mut<ov_sim::WorldOptions>().healthRegen = *changes.health_regen;
  }
  if (changes.graphics) {
    // Kind 4 sets no save mark, but its options, kind and bytes still reach the outcome below.
    if (changes.graphics->kind != 4) {
      marks.graphics = true;
      marks.changed_at = now;
    }
    outcome.graphics_options = changes.graphics->options;
    outcome.request = changes.graphics->kind;
    outcome.request_bytes = changes.graphics->bytes;
  }
  // An absent change leaves the outcome's field as it was and marks nothing.
  const auto graphics_field = [&](std::optional<std::uint8_t> change, std::uint8_t& field) {
    if (!change) return;
    field = *change;
    marks.graphics = true;
    marks.changed_at = now;
  };
  graphics_field(changes.upscaler, outcome.upscaler);
  graphics_field(changes.framegen, outcome.framegen);
  // Tests whether a change is present, not its value, so switching off is passed on as 0.
  if (changes.dynamic) graphics_field(static_cast<std::uint8_t>(*changes.dynamic ? 1 : 0), outcome.dynamic);
  // The save waits until changes have paused. `changed_at` is shared by the marks, so a voice
  // change at 10 followed by a graphics change at 11 is written no earlier than 11 plus the delay.
  if (marks.audio && now - marks.changed_at >= kAudioSaveDelay) {
    sound_files::write_settings(game.sound);
    marks.audio = false;
  }
}

// A later change of the same kind replaces one still waiting.
void take_screen_changes(GameState& game, const ui::screens::settings::SettingsChanges& changes) {
  controls::PendingChanges& pending = game.controls.pending;
  if (changes.keys) pending.key_map = *changes.keys;
  if (changes.levels) {
    const auto& v = changes.levels->volumes;
    // The volumes are taken by position, so their order must match the screen's. The switches are
    // copied from the current sound because the screen's levels don't carry them.
    pending.audio = controls::AudioChange{.levels = {.master = v[0], .effects = v[1], .ambience = v[2], .music = v[3],
                                                     .voice = v[4], .muted = changes.levels->muted},
                                          .switches = game.sound.switches};
  }
}

void fill_sound_view(const GameState& game, ui::screens::settings::SettingsView& view) {
  const auto& s = game.sound.settings;
  view.master = s.master;
  view.effects = s.effects;
  view.ambience = s.ambience;
  view.music = s.music;
  view.voice = s.voice;
  view.muted = s.muted;
}

}  // namespace ov_app::play::flow
