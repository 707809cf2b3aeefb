#include "ov_app/game/flow/settings_changes.hpp"

#include "ov_app/game/game_state.hpp"
#include "ov_app/game/graphics_status.hpp"
#include "ov_app/game/flow/menu.hpp"
#include "ov_app/game/online_frame.hpp"
#include "ov_app/sim_link/party.hpp"
#include "ov_devices/audio.hpp"
#include "ov_net/codec/messages.hpp"
#include "ov_app/game/settings_files.hpp"
#include "ov_app/game/voice_frame.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_app/sound_files/step.hpp"
#include "ov_app/screens/settings/view.hpp"
#include "ov_sim/options.hpp"

#include <algorithm>
#include <utility>

namespace ov_app::play::flow {

namespace {

// The pause rule in force when the local player hosts an online game; 255 otherwise.
std::uint8_t pause_rule_of_host(const GameState& game) {
  if (!game.online.state || game.play.mode != AppMode::Play) return 255;
  const auto* party = game.play_world.get_resource<party::Party>();
  if (party == nullptr) return 255;
  const std::uint32_t player = game.play_world.resource<sim_host::SimHost>().player;
  const bool hosting = std::ranges::any_of(party->members, [&](const party::PartyMember& m) {
    return m.sim_id == player && m.is_host != 0;
  });
  if (!hosting) return 255;
  return party->pause ? party->pause->rule : party::kAnyonePauses;
}

}  // namespace

void apply_settings_changes(GameState& game, FrameOutcome& outcome) {
  controls::Controls& c = game.controls;
  controls::PendingChanges changes = std::exchange(c.pending, {});
  const double now = game.play.play_clock;
  controls::SaveMarks& marks = c.marks;
  if (changes.settings) {
    game.settings = settings::clamp(*changes.settings);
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
  if (changes.devices) {
    ov_audio::settings::AudioSettings& audio = game.sound.settings;
    audio.input = changes.devices->first;
    audio.output = changes.devices->second;
    if (game.sound.output != nullptr) game.sound.output->set_device(audio.output);
    sound_files::write_settings(game.sound);
  }
  if (changes.watch_audio_devices) ov_platform::audio::devices::watch(game.sound.listing);
  // The audio devices and their watch come with the sound engine's output; the runtime download page has no
  // counterpart on this platform, so its request is dropped.
  if (changes.voice) {
    c.voice_level = changes.voice->first;
    c.voice_mode = changes.voice->second;
    game.sound.settings.threshold = changes.voice->first;
    game.sound.settings.proximity = static_cast<ov_audio::settings::ProximityMode>(std::min<std::uint8_t>(changes.voice->second, 2));
    marks.audio = true;
    marks.changed_at = now;
  }
  // The host's pause rule for the world (who may pause it) goes to the game host, and is kept in the game's
  // options as the Welcome gave them: the party's pause state reads the rule from there each frame, so the
  // settings page and the pause key keep to the new rule before the host's options come back. A rule the host
  // would refuse is not kept.
  if (changes.online_setting) {
    send_online(game, ov_net::codec::client::PauseRule{*changes.online_setting});
    online::game::OnlineState* online = game.online.state.get();
    if (online != nullptr && online->welcome && *changes.online_setting <= party::kNoPauses) {
      online->welcome->options.pausing = static_cast<ov_net::codec::Pausing>(*changes.online_setting);
    }
  }
  if (changes.health_regen) {
    auto& host = game.play_world.resource_mut<sim_host::SimHost>();
    host.sim.world.resource_mut<ov_sim::WorldOptions>().healthRegen = *changes.health_regen;
  }
  if (changes.graphics) {
    if (changes.graphics->kind != 4) {
      marks.graphics = true;
      marks.changed_at = now;
    }
    outcome.request = changes.graphics->kind;
    outcome.knobs = changes.graphics->knobs;
    outcome.level = changes.graphics->level;
  }
  const auto graphics_field = [&](std::optional<std::uint8_t> change, std::uint8_t& field) {
    if (!change) return;
    field = *change;
    marks.graphics = true;
    marks.changed_at = now;
  };
  graphics_field(changes.upscaler, outcome.upscaler);
  graphics_field(changes.framegen, outcome.framegen);
  if (changes.dynamic) graphics_field(static_cast<std::uint8_t>(*changes.dynamic ? 1 : 0), outcome.dynamic);
}

void take_screen_changes(GameState& game, const ui::screens::settings::SettingsChanges& changes) {
  namespace screen = ui::screens::settings;
  controls::PendingChanges& pending = game.controls.pending;
  if (changes.play) pending.settings = *changes.play;
  if (changes.keys) pending.key_map = *changes.keys;
  if (changes.devices) pending.devices = std::pair{changes.devices->input, changes.devices->output};
  if (changes.sound_tab_entered) pending.watch_audio_devices = true;
  if (changes.voice_mode) pending.voice = std::pair{changes.voice_mode->threshold, changes.voice_mode->proximity};
  if (changes.graphics) {
    controls::GraphicsRequest request;
    switch (changes.graphics->kind) {
      case screen::GraphicsRequest::Kind::Set:
        request.kind = controls::kCustomRequest;
        request.knobs = changes.graphics->knobs;
        break;
      case screen::GraphicsRequest::Kind::ChoosePreset:
        request.kind = controls::kPresetRequest;
        request.level = changes.graphics->level;
        break;
      case screen::GraphicsRequest::Kind::Detect: request.kind = controls::kRedetectRequest; break;
    }
    pending.graphics = request;
  }
  if (changes.upscaler != 255) pending.upscaler = changes.upscaler;
  if (changes.framegen != 255) pending.framegen = changes.framegen;
  if (changes.dynamic != 2) pending.dynamic = changes.dynamic == 1;
  if (changes.health_regen != 2) pending.health_regen = changes.health_regen == 1;
  if (changes.pausing != 255) pending.online_setting = changes.pausing;
  game.online.voice.mic_test = changes.mic_test;
  if (changes.levels) {
    const auto& v = changes.levels->volumes;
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

void fill_settings_view(const GameState& game, ui::screens::settings::SettingsView& view) {
  view.play = game.settings;
  view.keys = game.key_map;
  view.graphics = game::graphics_view(game.graphics);
  fill_sound_view(game, view);
  const ov_audio::settings::AudioSettings& audio = game.sound.settings;
  view.threshold = audio.threshold;
  view.proximity = static_cast<std::uint8_t>(audio.proximity);
  const voice::VoiceState& voice = game.online.voice;
  view.mic_testing = voice.mic_test && voice.chat.capture.has_value();
  if (view.mic_testing) view.mic_level = voice.chat.capture->shared_control()->level_db.load();
  view.mic_status = voice.status == voice::kNoReport ? 0 : voice.status;
  ui::screens::settings::AudioDevices& devices = view.devices;
  for (const auto& d : game.sound.device_lists.inputs) devices.inputs.emplace_back(d.id, d.name);
  for (const auto& d : game.sound.device_lists.outputs) devices.outputs.emplace_back(d.id, d.name);
  devices.input = audio.input;
  devices.output = audio.output;
  // What the output thread found at its last open, not the lists: before the first listing the lists are
  // empty, and a device listed again is only playing once the thread has reopened it.
  devices.output_missing = game.sound.output_missing;
  // The world's health rule while a world is played; the pause rule for the host of an online game.
  view.health_regen = 2;
  if (game.play.mode == AppMode::Play) {
    const auto& host = game.play_world.resource<sim_host::SimHost>();
    if (const auto* options = host.sim.world.get_resource<ov_sim::WorldOptions>()) {
      view.health_regen = options->healthRegen ? 1 : 0;
    }
  }
  view.pausing = pause_rule_of_host(game);
}

void settings_files(GameState& game, FrameOutcome& outcome, bool on_settings, bool pressed, bool released) {
  controls::SaveMarks& marks = game.controls.marks;
  if (!marks.settings && !marks.audio && !marks.graphics) return;
  if (on_settings && (pressed || (!released && game.play.play_clock - marks.changed_at < kAudioSaveDelay))) return;
  if (marks.settings) write_settings(game, game.settings);
  if (marks.audio) sound_files::write_settings(game.sound);
  if (marks.graphics) outcome.graphics_changed = 1;
  marks = controls::SaveMarks{};
}

}  // namespace ov_app::play::flow
