/*
 * Start-up reads replace the record in memory, while later changes go from memory to a queued
 * write, and both paths rebuild the live copies from the whole record. The reads must be taken
 * first: until then a change holds in memory but is not written.
 */
#include "ov_app/game/settings_files.hpp"

#include "ov_app/game/game_state.hpp"

namespace ov_app {

LiveSettings live_settings(const play::settings::PlaySettings& s) {
  return {s.view_bob, s.camera_shake, s.knight_voices, s.third_person, s.camera_distance};
}

bool queue_settings_write(SettingsFiles& files, std::string_view name, const std::string& text) {
  if (!files.storage || files.reads_pending()) return false;
  blob::retain_pending_blobs(files.writes);
  files.writes.push_back(files.storage->write(name, std::vector<std::uint8_t>(text.begin(), text.end())));
  return true;
}

void write_settings(GameState& game, const play::settings::PlaySettings& settings) {
  // The live copies and the file text both come from the clamped record, not from the argument, so
  // all three agree.
  game.settings = play::settings::clamp(settings);
  game.live_settings = live_settings(game.settings);
  if (!game.settings_files.storage) return;
  queue_settings_write(game.settings_files, kSettingsFile, play::settings::settings_text(game.settings));
}

bool take_settings_reads(GameState& game) {
  bool took = false;
  const blob::Taken settings = blob::blob_take(game.settings_files.settings);
  if (settings.kind != blob::Taken::Kind::NotReady) {
    took = true;
    if (settings.kind == blob::Taken::Kind::Text) {
      game.settings = play::settings::read_settings(settings.text);
      game.live_settings = live_settings(game.settings);
    }
  }
  // Taken independently of the settings, so the two answers may come in different frames and in
  // either order.
  const blob::Taken keys = blob::blob_take(game.settings_files.keys);
  if (keys.kind != blob::Taken::Kind::NotReady) {
    took = true;
    if (keys.kind == blob::Taken::Kind::Text) game.key_map = play::input_map::read_keys(keys.text);
  }
  return took;
}

}  // namespace ov_app
