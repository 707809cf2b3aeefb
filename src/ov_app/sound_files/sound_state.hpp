// This file defines `SoundState`, the application's sound state in the game state: the audio mixer until
// the output thread takes it over, the game-side ends of the mixer's shared objects (command ring, shared
// record, bank table, voice-chat streams) and the loading of the sound banks. `start_sound` is the play
// world builder's set-up of the mixer and the sound banks.
#pragma once

#include "ov_app/sound_files/banks.hpp"
#include "ov_app/files/blob.hpp"
#include "ov_audio/mixer.hpp"
#include "ov_audio/mixer_client.hpp"
#include "ov_audio/scape/state.hpp"
#include "ov_audio/settings.hpp"
#include "ov_audio/voice_gate.hpp"
#include "ov_devices/audio.hpp"
#include "ov_devices/audio/devices.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_world/sky.hpp"
#include "ov_world/wind_gusts.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_app::sound_files {

// The rate the mixer is set up at; the output thread retunes it to the device's.
inline constexpr float kStartRate = 48000.0f;

// The creature draw state's start (any nonzero value).
inline constexpr std::uint32_t kCreatureDrawSeed = 0x2545F491u;

// One skeleton's wait for its next one-shot.
struct BeingTimer {
  std::uint32_t id = 0;
  double due = 0.0;
};

// A foe of the view snapshot as the sound presenter lists it.
struct SoundBeing {
  std::array<double, 3> position{};
  double value = 0.0;  // the view's state value
  std::uint32_t id = 0;
  std::uint8_t state = 0;
  std::uint8_t kind = 0;  // 2 skeleton, 5 wolf, 6 bear
};

// The sound presenter's caches and this frame's measurements.
struct PresenterState {
  bool tree_cell_valid = false;
  std::array<std::int64_t, 2> tree_cell{};
  float tree_density = 0.0f;
  std::optional<ov_world::wind::Gusts> gusts;
  ov_audio::scape::NearWater shore;
  ov_audio::scape::NearWater river;
  std::optional<double> thunder_clock;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> river_pairs;  // river, segment
  std::unordered_map<std::uint64_t, std::vector<std::pair<std::uint32_t, std::uint32_t>>> river_grid;  // by 256 m cell
  // The water presenter's `RiverList` the grid was built from, held only to tell a new list from it: the
  // sound presenter reads the rivers from its sources, and the water presenter lies above these files.
  std::shared_ptr<const void> river_source;
  std::vector<ov_audio::scape::SizedSource> falls;
  bool falls_loaded = false;
  std::vector<std::array<double, 3>> dwellings;
  bool dwellings_loaded = false;
  std::vector<std::array<double, 3>> braziers;
  std::vector<double> strikes;
  std::array<double, 4> wind{};  // sheltered level, sheltered gust, open level, open gust
  bool region_mix_present = false;
  ov_audio::distance::MixParams region_mix{};
  float daylight = 1.0f;
  ov_world::sky::Weather weather{};
  float snow_share = 0.0f;
  bool fun_mode = false;
  std::array<double, 3> player{};  // the player's position from the player's view
  float threat = 0.0f;             // as last handed to the soundscape
  double step = 0.0;               // the time step last handed to the soundscape
};

struct SoundState {
  std::unique_ptr<ov_audio::mixer::Mixer> mixer;  // none once the output thread has taken it
  ov_audio::mixer::MixerEnds ends;
  BankLoader banks;  // loading the 22 banks into `ends.banks`

  // The request ring's producer (the sound cues' `VoiceSender`); made with the mixer.
  std::optional<ov_audio::mixer_client::MixerClient> sender;
  ov_audio::scape::SoundscapeState scape = ov_audio::scape::SoundscapeState::make();

  // Sound cues and voice lines.
  ov_audio::voice_gate::VoiceGate gate;
  std::uint32_t creature_draw = kCreatureDrawSeed;
  double hurt_threshold = 0.0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> voice_overrides;  // speaker id, voice look
  double voice_clock = 0.0;
  bool voice_lines_on = true;
  bool mute_flag = false;        // the player is dead: no threat for the soundscape
  bool low_health_off = false;   // the low-health pulse stays silent
  std::vector<ov_audio::scape::SoundPlace> points;  // the presenter's sound places of the last frame
  PresenterState presenter;

  // Audio settings.
  ov_audio::settings::AudioSettings settings;
  std::array<std::uint8_t, 3> switches{};  // the settings screen's three further audio switches, kept for it
  blob::PendingRead settings_read;   // "audio.txt", issued at start-up
  blob::PendingRead migration_read;  // "audio.settings", issued by the migration
  std::optional<ov_platform::storage::Storage> migration_storage;  // taken by the one migration read
  std::optional<ov_platform::storage::Storage> settings_storage;   // the settings writes' handle
  std::vector<blob::WriteBlob> pending_writes;
  ov_platform::audio::AudioOut* output = nullptr;  // the output handle, owned by the shell, once started
  bool output_open = false;     // an output handle exists (set with `output`; tests set it alone)
  bool engine_handed = false;   // the mixer was handed to the output's start
  ov_platform::audio::devices::ListingSlot listing;
  ov_platform::audio::devices::DeviceLists device_lists;
  bool output_missing = false;

  // The sound files step.
  bool click_pending = false;
  double click_time = 0.0;
  double director_clock = 0.0;
  std::vector<BeingTimer> being_timers;
  std::vector<SoundBeing> beings;  // the presenter's foes of the last frame
  double pulse_next = 0.0;

  // The skeletons' footsteps: the start of the current half-second window on the sound clock
  // (`voice_clock`) and the steps counted in it.
  double skeleton_window = 0.0;
  std::uint32_t skeleton_steps = 0;
};

// A mixer at 48000 Hz building its voices with the game's cue synthesiser, and the 22 bank files asked of
// `assets` in bank order.
SoundState start_sound(ov_platform::assets::Assets assets);

}  // namespace ov_app::sound_files
