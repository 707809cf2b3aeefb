// This file defines the records the settings screen trades with its owner: what it is shown each frame
// (`SettingsView`, with the graphics state `GraphicsState` and the audio devices `AudioDevices` it holds) and
// what it hands back (`SettingsChanges`, only the differences from the view). The screen never changes a live
// setting: the owner applies the changes, saves the files and shows the new values in the next view.
//
// The graphics state and the audio devices are kept here as the screen reads them; the owners (the graphics
// settings with the renderer's report, and the audio devices) fill them each frame.
#pragma once

#include "ov_app/controls/input_map.hpp"
#include "ov_app/controls/settings.hpp"
#include "ov_app/frame/quality.hpp"
#include "ov_render/face/renderer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::ui::screens::settings {

// The devices the player can pick for voice and sound, kept current by the audio devices.
struct AudioDevices {
  std::vector<std::pair<std::string, std::string>> inputs;   // id, name
  std::vector<std::pair<std::string, std::string>> outputs;  // id, name
  bool mic_allowed = true;         // the microphone may be used, so devices can be named
  bool outputs_selectable = true;  // the platform lets the game choose its output
  std::uint8_t permission = 0;     // 2: the browser refused the microphone
  std::optional<std::string> input;   // the chosen microphone's id; none: the system default
  std::optional<std::string> output;  // the chosen output's id; none: the system default
  bool output_missing = false;        // the chosen output is not connected
};

// The last measuring of the presets on this machine.
struct MeasureResult {
  std::vector<std::pair<quality::Preset, double>> measured;  // preset, frame time in ms, in measuring order
  double refresh_hz = 60;
  double aim_ms = 16.7;
  double seconds = 0;      // how long the run took
  bool fixed_aim = false;  // the aim was a fixed one, not derived from the refresh rate
  quality::Preset chosen = quality::Preset::High;
};

// The graphics settings in force and the renderer's and vendor layer's report.
struct GraphicsState {
  quality::QualityKnobs knobs = quality::kHighKnobs;
  std::uint8_t preset = 2;  // 0 Low .. 3 Ultra, 4 Custom
  std::string adapter_name;
  std::optional<ov_render::DeviceType> adapter_kind;  // none until reported
  bool on_processor = false;
  std::optional<std::string> device_lost_notice;
  bool measuring = false;                       // a preset measuring run is under way
  std::optional<quality::Preset> measured;      // the preset the last run chose
  std::optional<MeasureResult> last_measuring;  // the last run's figures

  std::uint8_t upscaler = 0;  // 0 own, 1 DLSS 4, 2 DLSS 4.5, 3 XeSS
  std::array<bool, 4> upscaler_available{true, false, false, false};
  bool vendor_ready = false;
  std::optional<std::string> upscaler_warning;
  std::array<std::optional<std::string>, 2> vendor_notes;
  bool runtime_missing = false;
  std::uint8_t framegen = 0;  // 0 .. 8, `quality::Framegen`
  std::array<bool, 9> framegen_available{true, false, false, false, false, false, false, false, false};
  bool framegen_failed = false;
  std::optional<std::string> framegen_note;
  std::optional<std::string> latency_line;
  std::optional<float> real_fps;
  std::optional<float> refresh_hz;
  std::optional<bool> dynamic;  // unset until the player chooses
  std::string dynamic_status;
};

// What the screen is shown each frame.
struct SettingsView {
  float master = 0.8f, effects = 1.0f, ambience = 0.7f, music = 0.5f, voice = 1.0f;
  bool muted = false;
  float threshold = -42;       // dB, the open mic's speaking level
  std::uint8_t proximity = 0;  // 0 push to talk, 1 open mic, 2 off
  play::settings::PlaySettings play;
  std::optional<float> mic_level;  // dB, measured by the running test
  bool mic_testing = false;
  std::uint8_t mic_status = 0;  // 2 refused, 3 none could be opened, 4 the browser cannot do voice
  AudioDevices devices;
  play::input_map::KeyMap keys = play::input_map::default_key_map();
  std::uint8_t health_regen = 2;  // 0 off, 1 on, 2 no world open
  std::uint8_t pausing = 255;     // 0 anyone, 1 only the host, 2 no pauses; 255 not hosting
  bool native = true;             // false inside a web browser
  bool prefer_low = false;        // a Display reset asks for Low
  GraphicsState graphics;
};

// A graphics request of the screen.
struct GraphicsRequest {
  enum class Kind : std::uint8_t { Set, ChoosePreset, Detect };
  Kind kind = Kind::Set;
  quality::QualityKnobs knobs{};      // Set
  std::uint8_t level = 0;             // ChoosePreset: 0 Low .. 4 Custom
  friend bool operator==(const GraphicsRequest&, const GraphicsRequest&) = default;
};

struct Levels {
  std::array<float, 5> volumes{};  // master, effects, ambience, music, voice
  bool muted = false;
  friend bool operator==(const Levels&, const Levels&) = default;
};

struct ChosenDevices {
  std::optional<std::string> input, output;
  friend bool operator==(const ChosenDevices&, const ChosenDevices&) = default;
};

struct VoiceMode {
  float threshold = -42;
  std::uint8_t proximity = 0;
  friend bool operator==(const VoiceMode&, const VoiceMode&) = default;
};

// What the screen hands back; every field absent (or at its "unchanged" value) means no change.
struct SettingsChanges {
  std::optional<ChosenDevices> devices;
  std::optional<Levels> levels;
  std::optional<play::settings::PlaySettings> play;
  std::optional<play::input_map::KeyMap> keys;
  std::optional<VoiceMode> voice_mode;
  std::optional<GraphicsRequest> graphics;
  bool sound_tab_entered = false;
  bool allow_mic = false;
  bool install_runtime = false;
  bool mic_test = false;  // written every frame: the microphone test wanted
  std::uint8_t dynamic = 2;       // 0 off, 1 on, 2 unchanged
  std::uint8_t health_regen = 2;  // 0 off, 1 on, 2 unchanged
  std::uint8_t pausing = 255;     // 0, 1, 2; 255 unchanged
  std::uint8_t upscaler = 255;    // 255 unchanged
  std::uint8_t framegen = 255;    // 255 unchanged
};

}  // namespace ov_app::ui::screens::settings
