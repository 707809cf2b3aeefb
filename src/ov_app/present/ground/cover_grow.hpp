// This file defines the growth of the ground cover around the stream focus. `grow_cover` decides which
// chunks are grown, at which detail and in which order, hands each to the "cover-grow" lane's jobs (the
// world layers' `grow_chunk_cover`, never on the main thread) and puts each finished chunk on its entity as
// `CoverChunk`; `count_cover_pending` tells the settle counter what is still outstanding.
//
//   bands       within `inner_reach` (60 m × coverReach) a chunk is grown at near detail; out to
//               `outer_reach` (128 m × coverReach) at outer detail, and a near-grown chunk keeps its cover;
//               beyond, its cover is removed
//   jobs        nearest first, at most 2 × workers in flight; a newer job for a chunk supersedes the older,
//               whose late result is dropped
//   kinds       each run stamps the kinds every grown chunk uses; a kind unused for more than 600 runs is
//               released (`released`, for the frame sync) and its model let go unless another wanted kind
//               shares the path or the file is still being read; a kind a new result uses is wanted and its
//               model asked for once
#pragma once

#include "ov_app/frame/quality.hpp"
#include "ov_app/present/models/models.hpp"
#include "ov_app/textures/texture_codec.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/ground.hpp"
#include "ov_world/chunk_content.hpp"
#include "ov_world/cover/scatter.hpp"
#include "ov_world/play_state.hpp"
#include "ov_world/region_map_set.hpp"
#include "ov_world/settle.hpp"
#include "ov_world/streaming.hpp"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ov_app::cover {

using ov_world::cover::CoverPlant;

inline constexpr std::string_view kCoverGrowLane = "cover-grow";

// Runs after its last stamp a kind stays wanted.
inline constexpr std::uint64_t kKindKeepRuns = 600;

// Component: the grown cover of a chunk. Copies share both lists.
struct CoverChunk {
  std::shared_ptr<const std::vector<CoverPlant>> instances;  // in the grower's order
  std::shared_ptr<const std::vector<std::uint16_t>> kinds;   // each plant's draw kind, repeats in a row removed
  std::uint32_t serial = 0;  // `CoverState::serial` right after it was raised for this chunk
  std::uint8_t near = 0;     // 1: grown at near detail
};

// One grow job: the chunk's content, the region map (none when the regions file failed) and the detail.
struct CoverGrowJob {
  std::shared_ptr<const ov_platform::LaneAttachment> content;
  std::shared_ptr<const ov_platform::LaneAttachment> inputs;
  std::uint8_t near = 0;
};

// The request bytes (content id, inputs flag and id, near) with the two records as attachments.
ov_platform::LaneMessage encode_cover_grow_job(const CoverGrowJob& job);
// A job's plants from their bytes: a u64 count, then 47-byte records. Bytes after the last record are the
// error "{n} bytes left over"; a short read fails with the reader's error.
std::expected<std::vector<CoverPlant>, std::string> decode_cover_grow_result(std::span<const std::uint8_t> bytes);
// The bytes `decode_cover_grow_result` reads.
std::vector<std::uint8_t> encode_cover_grow_result(std::span<const CoverPlant> plants);

// Grows one job's chunk. Any thread.
std::vector<CoverPlant> run_cover_grow_job(const CoverGrowJob& job);

// Where a kind's model file stands.
enum class ModelLoad : std::uint8_t { Requested, Parsed, DecodingTexture, Ready, Failed };

// What a kind's model holds in memory: the model once parsed, its colour picture once `Ready` (none when it
// has none or its decode failed). Shared, read-only, with the frame sync.
struct KindModel {
  std::shared_ptr<const ov_assets::model::Model> model;
  std::shared_ptr<const textures::TexturePicture> picture;
};

// Resource: the cover presenter's growth and kind bookkeeping.
struct CoverState {
  std::uint64_t frame = 0;  // +1 each run with the inputs loaded
  // The newest grow job of each chunk still in flight: (ticket, near).
  std::unordered_map<ov_ecs::Entity, std::pair<std::uint64_t, std::uint8_t>> jobs;
  ov_platform::JobLane<CoverGrowJob, std::vector<CoverPlant>> lane{kCoverGrowLane, &encode_cover_grow_job,
                                                                   &decode_cover_grow_result};
  std::uint32_t serial = 0;  // +1 (wrapping) per `CoverChunk` built
  std::optional<ov_world::WorldPos> focus;
  double inner_reach = 0.0;
  double outer_reach = 0.0;
  // Per draw kind, sized to the kind table on first use.
  std::vector<std::uint8_t> wanted;
  std::vector<std::uint64_t> last_seen;
  std::vector<std::uint16_t> released;  // in release order, until the frame sync takes them
  std::unordered_map<std::string, ModelLoad> models;  // by model path
  std::uint8_t texture_mode = 0;  // 0 until a renderer exists, then its texture format + 1

  // Where jobs run (tests hold them), how many processors the machine has (asked each time) and how a
  // model file is asked for (none: no reader, the model fails at once).
  std::function<void(std::move_only_function<void()>)> start_job = ov_platform::jobs::spawn;
  std::function<unsigned()> processors;
  std::function<std::optional<std::uint64_t>(std::string_view path)> read_model;
  std::unordered_map<std::uint64_t, std::string> pending_reads;

  // The kind models: read through `reader` (when `read_model` is not set), parsed and their colour pictures
  // decoded on the job threads, each job's path by its ticket.
  std::optional<ov_platform::assets::Assets> reader;
  std::unordered_map<std::string, KindModel> model_data;
  models::ParseLane parse_lane{"cover-model-parse", nullptr, nullptr};
  std::unordered_map<std::uint64_t, std::string> parse_jobs;
  ov_platform::JobLane<textures::TextureJob, textures::TextureReply> texture_lane{
      textures::kTextureLane, &textures::encode_texture_job, &textures::decode_texture_reply};
  std::unordered_map<std::uint64_t, std::string> texture_jobs;
  // How a colour picture is decoded (the texture loader's transcoder in the game).
  std::function<textures::TextureReply(const textures::TextureJob&)> decode_picture;

  // The frame sync's share: each kind's upload state (0 none, 2 uploaded, 3 failed), and what each chunk's
  // drawn cover was built from (the chunk's serial, the origin's move count, the chunk's clearing version).
  std::vector<std::uint8_t> kind_states;
  struct Mark {
    std::uint32_t serial = 0;
    std::uint32_t moves = 0;
    std::int32_t clears = 0;
  };
  std::unordered_map<ov_ecs::Entity, Mark> chunk_marks;
  std::optional<ov_render::cover::Wind> last_wind;  // the wind block last written
};

// One run of the kind models' loading with the renderer's texture mode byte: file answers to parse jobs,
// parses in, finished decodes in, and (with a mode) a decode started for every parsed model's colour
// picture; a model without one is `Ready` at once. A failed read or parse is `Failed` with the warning
// "cover model {path}: {error}"; a failed decode is `Ready` without a picture, with the same warning.
void advance_cover_models_with(CoverState& state, std::uint8_t texture_mode);
// The system: `advance_cover_models_with` with the process's texture mode.
void advance_cover_models(ov_ecs::ResMut<CoverState> state);

// Whether kind k's model is still awaited: wanted, and its path without entry, being read, decoding its
// texture, or parsed while a renderer will want its texture.
bool cover_kind_model(const CoverState& state, std::uint16_t kind);

// The model path of a draw kind.
std::string cover_kind_path(std::uint16_t kind);

// The distance from (fx, fz) to chunk (i, j)'s square; 0 inside.
double chunk_distance(double fx, double fz, ov_world::ChunkCoord c);

// The kinds of a plant list in order, repeats in a row removed.
std::vector<std::uint16_t> run_kinds(std::span<const CoverPlant> plants);

using CoverFocus = ov_ecs::Query<const ov_world::WorldPos&, ov_ecs::With<ov_world::streaming::StreamFocus>>;
using CoverChunks = ov_ecs::Query<ov_ecs::Entity, const ov_world::streaming::Chunk&,
                                  const ov_world::chunk_data::ChunkContent&, ov_ecs::Option<const CoverChunk&>>;
using ChangedCover = ov_ecs::Query<ov_ecs::Entity, ov_ecs::Changed<ov_world::chunk_data::ChunkContent>,
                                   ov_ecs::With<ov_world::streaming::Chunk>>;

// One growth run: kind stamps and releases, results, pruning, selection and spawning.
void grow_cover(ov_ecs::ResMut<CoverState> state, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                CoverFocus focus, CoverChunks chunks, ChangedCover changed, ov_ecs::Res<quality::QualityKnobs> knobs,
                ov_ecs::Commands commands);

// Adds the chunks still to grow around the focus and the kind models still awaited (1 before the inputs
// are loaded) to the settle counter.
void count_cover_pending(ov_ecs::Res<CoverState> state, ov_ecs::Res<ov_world::regions::RegionMapSet> regions,
                         CoverFocus focus, CoverChunks chunks, ov_ecs::Res<ov_world::settle::Pending> pending,
                         ov_ecs::Res<quality::QualityKnobs> knobs);

// Puts `CoverState` over `reader` (kind models read through it) into the world, and the growth systems
// after the streaming's count and the cover inputs: `advance_cover_models` and `grow_cover` in either
// order, then `count_cover_pending`.
void install_growth(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader);

}  // namespace ov_app::cover
