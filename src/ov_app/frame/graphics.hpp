// This file defines the graphics settings: the record `GraphicsSettings` of the game state, the file
// `graphics.txt` that keeps it (`graphics_text` writes the text, `read_graphics_text` reads it by the
// format's rules, `write_graphics` queues the write), the device-lost step-down that a start after a lost
// device applies, and `effective_framegen`, the frame generation mode the pacing counts with this frame.
//
// The file holds one setting a line, key, one space, value: `preset`, the fourteen float knobs, the three
// unsigned knobs, `shadowFar`, `viewRings`, then `detected`, `upscaler`, `framegen`, `dynamic`, `deviceLost`
// and `adapter`. Reading starts from the "high" defaults, skips what it does not understand and never fails.
#pragma once

#include "ov_app/files/blob.hpp"
#include "ov_app/frame/quality.hpp"
#include "ov_app/frame/quality_probe.hpp"
#include "ov_platform/storage/native.hpp"
#include "ov_render/face/post.hpp"
#include "ov_render/face/renderer.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app {

// The settings file's name in the user's storage folder.
inline constexpr std::string_view kGraphicsFile = "graphics.txt";

// One complete set of graphics settings: what the file holds.
struct GraphicsChoice {
  std::string adapter;  // the adapter the settings were made for; empty after an adapter reset
  quality::QualityKnobs knobs = quality::kHighKnobs;
  std::optional<ov_render::UpscalerKind> upscaler;  // absent until one is chosen
  bool device_lost = false;                         // the device was lost: the next start steps down
  std::optional<bool> dynamic;                      // dynamic resolution on or off; absent: not set
  quality::Preset preset = quality::Preset::High;
  std::optional<quality::Preset> detected;  // the probe's verdict: low .. ultra, never custom
  quality::Framegen framegen = quality::Framegen::Off;
  friend bool operator==(const GraphicsChoice&, const GraphicsChoice&) = default;
};

// What the renderer and the vendor add-ons can do and are doing, mirrored by the frame sync every frame for
// the settings screens and the HUD (`game/graphics_status.hpp`).
struct GraphicsStatus {
  std::array<bool, 4> upscalers{true, false, false, false};  // own, DLSS 4, DLSS 4.5, XeSS
  bool vendor_thread = false;
  bool runtime_missing = false;
  std::array<bool, 9> framegen{true, true, false, false, false, false, false, false, false};  // `quality::Framegen`
  bool framegen_runs = false;          // a state runs and its worker has presented 9 times
  std::optional<float> framegen_rate;  // real frames a second while it runs
  bool framegen_mismatch = false;      // the mode asked for is not the mode running
  // The frame-rate text's counts while a state runs: the worker's presents, the frames shown per real frame
  // (0 unknown) and the baseline the play flow moves on each time it writes the text.
  std::optional<std::uint64_t> presents;
  std::uint32_t shown_per_real = 0;
  std::optional<std::uint64_t> baseline;
  std::optional<std::string> latency_text;
  std::optional<std::string> dlss_reason, xess_reason, dlss_framegen_reason, upscaler_error;
  bool world_ready = false;
  std::string dynamic_text;  // "now at N %"
  std::optional<long> dynamic_percent;
  std::uint32_t dynamic_percent_scale = 0;  // the bits of the scale `dynamic_percent` was rounded from
};

// The graphics settings record of the game state.
struct GraphicsSettings {
  std::optional<ov_platform::storage::Storage> storage;  // none: the settings live in memory only
  std::vector<blob::WriteBlob> writes;                    // the writes of graphics.txt in flight, oldest first
  blob::PendingRead read{std::string(kGraphicsFile), std::nullopt};
  bool loaded = false;  // the read was taken (with a file or without)
  bool file_found = false;                  // the read found graphics.txt: `written` is its copy
  std::optional<std::string> adapter_seen;  // the adapter the last adapter check met
  std::optional<ov_render::DeviceType> adapter_kind;  // that adapter's device type; none until one was met

  GraphicsChoice current;
  GraphicsChoice written;        // `current` as it was last written
  bool write_requested = false;  // set by whoever changes `current`; `write_graphics` clears it

  std::optional<quality::GraphicsProbe> probe;  // present while a probe runs
  std::optional<float> refresh_hz;              // the display's refresh rate, when known
  bool probe_requested = false;
  bool probe_enabled = false;  // the request came from the settings screens (the user's)
  bool applied = false;        // the settings in force came from the file or from a probe
  std::optional<quality::ProbeFinished> probe_result;  // the last probe's verdict, for the settings screens
  // Whether the renderer can generate frames of its own now (a frame-generation worker can start); the
  // vendors' modes never can on this platform.
  bool framegen_possible = false;
  std::optional<std::string> device_lost_notice;
  GraphicsStatus status;
};

// The file's text for `choice`: 22 lines for the defaults, each ended by "\n".
std::string graphics_text(const GraphicsChoice& choice);

// Reads a file's text by the format's rules, with the knobs of a named preset taken from its column and all
// knobs clamped. The device-lost flag comes back as read; `step_down_after_loss` applies it.
GraphicsChoice read_graphics_text(std::string_view text);

// After a lost device: one preset lower (low stays low; custom keeps its knobs), frame generation off, the
// flag cleared. Gives the notice "The graphics driver stopped last time: {preset} now, frame generation off";
// nothing when the flag was clear.
std::optional<std::string> step_down_after_loss(GraphicsChoice& choice);

// When the write-request flag is set: clears it, queues the write of graphics.txt (pruning finished writes
// first) when there is a storage handle, and makes the last-written copy equal to the current settings.
void write_graphics(GraphicsSettings& settings);

// Takes the start-up read once it has answered: a text is read by the format's rules, a loss steps the
// preset down (with the notice and an immediate rewrite); no file or a failed read keeps the start values.
// True on the frame the read was taken.
bool read_graphics_file(GraphicsSettings& settings);

// The preset a machine starts from before any probe: low on a low-end machine or a CPU device (a software
// rasteriser), high on a discrete GPU, medium on any other device.
quality::Preset machine_preset(ov_render::DeviceType type, bool low_end);

// The name the settings and the probe know an adapter by: its own, or for an adapter that gives none (as a
// web GPU does) "the browser's " + "default", "power-saving" or "fast" by the preference it was asked for + " GPU".
// The view is `adapter`'s own name or a constant: taken each frame, it allocates nothing.
std::string_view adapter_name(const ov_render::AdapterInfo& adapter);

// The adapter check of a frame, once the file is loaded. When `adapter` is not the one met last it is
// remembered with its device type and, unless the settings in force hold a lost device: an adapter the file was not
// made for (or no file; a file naming no adapter is taken as made for any) resets the settings in force to the
// machine's preset and its defaults, not applied, and asks for a probe; the file's own adapter takes the file's
// settings back as applied and withdraws an automatic probe request (the player's stays). True when the settings in
// force changed.
bool check_adapter(GraphicsSettings& settings, std::string_view adapter, ov_render::DeviceType type, bool low_end);

}  // namespace ov_app

namespace ov_app::quality {

// The frame generation mode the pacing counts with this frame: off while probing, for a mode the renderer
// cannot generate now (every vendor mode here), and when off; the own 3x and 4x modes fall back by the
// display's refresh rate (4x from 228 Hz, 3x from 171 Hz, else 2x; 2x when the rate is unknown).
Framegen effective_framegen(const GraphicsSettings& settings);

}  // namespace ov_app::quality
