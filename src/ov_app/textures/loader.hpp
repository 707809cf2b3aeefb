// This file defines the texture loader, the machinery that loads a fixed list of KTX2 files once: it reads
// them through its own asset reader, transcodes each on its own "texture" lane into the GPU format the
// renderer chose, and keeps the pictures in one slot per file. `poll_texture_set` is one step of that work;
// its owners call it once a frame: the ground textures' system `load_ground_textures` (`TextureSet`, below),
// the walls presenter for the building kit's layers and the cliffs presenter for theirs.
//
// A slot only moves forward: not requested → reading → read → transcoding → ready, with failed reachable from
// reading and transcoding; no slot is retried. A failure is one warning, "{path}: {reason}; drawn without it",
// and the texture is then absent. While the renderer has not chosen its format (the texture format byte 0),
// read files wait and do not count as loading.
#pragma once

#include "ov_app/textures/texture_codec.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/settle.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ov_app::textures {

inline constexpr std::string_view kTexturesLogTarget = "ov_app::textures";

// One file of a loader's list: its path below the data folder and the kind byte its transcoding job takes
// (0 a colour picture, 2 a normal map or relief).
struct TextureFile {
  std::string path;
  std::uint8_t kind = 0;
  friend bool operator==(const TextureFile&, const TextureFile&) = default;
};

// The states of a slot.
struct NotRequested {};
struct Reading {};
struct Read {
  std::vector<std::uint8_t> bytes;  // waiting for the renderer's texture format
};
struct Transcoding {};
struct Failed {};
struct Ready {
  TexturePicture picture;
};
using TextureSlot = std::variant<NotRequested, Reading, Read, Transcoding, Failed, Ready>;

// A decoded picture as the renderer takes it (its levels, size, sRGB flag and kind); none for a picture
// without levels or sizes, or of a format past the list.
std::optional<ov_render::PictureLevels> picture_levels(const TexturePicture& picture);

// Whether a slot still holds its set back: not requested, reading, transcoding, and read once the format is
// known. Ready and failed slots never wait.
bool slot_waiting(const TextureSlot& slot, bool format_known);

using TextureLane = ov_platform::JobLane<TextureJob, TextureReply>;
// Where a loader hands its jobs: the job pool, or a test's own runner.
using TextureJobStart = std::function<void(std::move_only_function<void()>)>;

// A list of texture files being loaded.
struct TextureLoader {
  std::optional<ov_platform::assets::Assets> reader;  // none for an empty loader
  std::vector<TextureFile> files;
  std::vector<TextureSlot> slots;  // one per file, in list order
  TextureLane lane{kTextureLane, &encode_texture_job, &decode_texture_reply};
  std::unordered_map<std::uint64_t, std::size_t> requests;  // read request number → slot
  std::unordered_map<std::uint64_t, std::size_t> jobs;      // job ticket → slot
  TextureJobStart start;                                    // the job pool unless a test says otherwise

  // Whether any slot still waits (`slot_waiting`).
  bool waiting(bool format_known) const;
  // Whether every slot is ready or failed.
  bool finished() const;
};

// The picture of slot `slot` when it is ready (`picture_levels`); none for any other slot or past the list.
std::optional<ov_render::PictureLevels> slot_picture(const TextureLoader& loader, std::size_t slot);

// A loader over the data folder `root` for `files`, every slot not requested; an empty `root` with no files
// is the empty loader, which opens no reader.
TextureLoader texture_loader(std::string_view root, std::span<const TextureFile> files);

// One step: request every unrequested file, take the finished reads, start a job for every read file when
// the format index is known, and take the finished jobs (running the lane's queued jobs within the budget).
void poll_texture_set(TextureLoader& loader, std::optional<std::uint8_t> format_index);

// The renderer's texture format byte as an index for `poll_texture_set`: none while it is 0.
std::optional<std::uint8_t> texture_format_index();

// The ground textures (`ov_world::ground_files::kGroundPaths`), in the order the frame sync addresses them.
std::span<const TextureFile> ground_texture_files();

// Resource of the play world: the ground textures' loader until the frame sync hands them over.
struct TextureSet {
  TextureLoader loader;
  bool handed_over = false;  // set by the frame sync; from then on the set is left alone
  bool synced = false;       // the frame sync's own flag
};

// The ground set's step over a given format byte (0 before any renderer, else its format plus one).
void load_ground_textures_with(TextureSet& set, const ov_world::settle::Pending& pending, bool menus_only,
                               std::uint8_t format_byte);

// The system: nothing behind the menus or once handed over; else one poll, and 1 added to the settle
// counter while a slot waits.
void load_ground_textures(ov_ecs::ResMut<TextureSet> set, ov_ecs::Res<ov_world::settle::Pending> pending,
                          ov_ecs::Res<ov_world::MenusOnly> menus_only);

// Puts `TextureSet` with a loader of the ground list over `root` into the world, and `load_ground_textures`
// into the schedule.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::string_view root);

}  // namespace ov_app::textures
