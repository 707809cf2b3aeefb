// This file defines how the play settings and the key map meet their files: `SettingsFiles` (the storage,
// the start-up reads of `settings.txt` and `keys.txt`, the writes in flight), the five live copies the camera
// and the voices read every frame (`LiveSettings`), the writer `write_settings` and the start-up step that
// takes the two reads (`take_settings_reads`).
//
// Neither file is written while either start-up read is still held, so a file is never replaced before it
// was read.
#pragma once

#include "ov_app/files/blob.hpp"
#include "ov_app/controls/input_map.hpp"
#include "ov_app/controls/settings.hpp"
#include "ov_platform/storage/native.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app {

struct GameState;

inline constexpr std::string_view kSettingsFile = "settings.txt";
inline constexpr std::string_view kKeysFile = "keys.txt";

// The settings files of the game state.
struct SettingsFiles {
  std::optional<ov_platform::storage::Storage> storage;  // none: settings and keys live in memory only
  std::vector<blob::WriteBlob> writes;                    // writes of either file in flight, oldest first
  blob::PendingRead settings{std::string(kSettingsFile), std::nullopt};
  blob::PendingRead keys{std::string(kKeysFile), std::nullopt};

  // True while either start-up read is still held; nothing is written meanwhile.
  bool reads_pending() const { return settings.blob.has_value() || keys.blob.has_value(); }
};

// The copies of five play settings that the camera and the voices read every frame. The camera changes two of
// them in play (`third_person`, `camera_distance`); each stored record refreshes all five.
struct LiveSettings {
  bool view_bob = true;
  double camera_shake = 1.0;
  bool knight_voices = true;
  bool third_person = false;
  double camera_distance = 3.0;  // metres
  friend bool operator==(const LiveSettings&, const LiveSettings&) = default;
};

// The live copies of a stored record.
LiveSettings live_settings(const play::settings::PlaySettings& settings);

// Queues the write of `name` with `text` (pruning finished writes first), unless there is no storage or a
// start-up read is still held; then the text is dropped. True when the write was queued.
bool queue_settings_write(SettingsFiles& files, std::string_view name, const std::string& text);

// Stores `settings` (clamped) as the game's record, refreshes the live copies and queues the write of
// `settings.txt`. Never fails towards the caller: a failed write is logged when the writes are next pruned.
void write_settings(GameState& game, const play::settings::PlaySettings& settings);

// Takes the start-up reads once they answered: `settings.txt` becomes the record in use (with the live copies),
// `keys.txt` the key map. A missing file or a failed read keeps what the game state holds. Called once a frame
// until both are taken; true on a frame that took one.
bool take_settings_reads(GameState& game);

}  // namespace ov_app
