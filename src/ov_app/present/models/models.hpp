// This file defines `ModelRegistry`, the play world's one table of the models presenters have asked for, keyed
// by asset path ("baked/gear/arrow.glb"), and the operations every presenter uses on it:
//
//   request_model(registry, path)        one more user; a new path is read through the registry's reader
//   want_model(registry, name)           once per name: requested and kept for the run
//   release_named_ref(registry, path)    one user fewer; an entry left unused is stamped with the frame
//   model_part / model_variant           the slot and part index an instance of a loaded model shows
//   model_bounds                         a loaded model's variant count and a part's bounds
//
// An entry moves only forward: `Requested` (its file read asked for, then parsed) → `AwaitingTextures` →
// `Ready` → `Loaded` (uploaded at its slot); a read or parse error makes it `Failed`, for good. Use counting is
// independent of the load. The loaders that carry an entry forward (`loading.hpp`; `install_model`,
// `fail_model` and `mark_loaded` are the ways in of loaders without a parse), the chunk placements and their
// eviction of unused entries (`chunks.hpp`) and the chunk groups (`groups.hpp`) drive the same
// record.
//
// Main thread only. The registry's reader and texture lane are its own.
#pragma once

#include "ov_app/textures/texture_codec.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/job_lane.hpp"
#include "ov_platform/lane_attachment.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/cave_glow.hpp"
#include "ov_world/chunk_coord.hpp"
#include "ov_world/chunk_index.hpp"

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace ov_app::models {

inline constexpr std::string_view kLogTarget = "ov_app::models";

// One part's box in model space: min x, y, z, then max x, y, z.
struct PartBounds {
  float min_x = 0.0f;
  float min_y = 0.0f;
  float min_z = 0.0f;
  float max_x = 0.0f;
  float max_y = 0.0f;
  float max_z = 0.0f;
  friend bool operator==(const PartBounds&, const PartBounds&) = default;
};

// The load states of an entry, with the data each carries.
struct Requested {
  std::uint64_t ticket = 0;  // the reader's request number; also the state while the parse job runs
};
// One slot per image of the file: its decoded picture, or none (not decoded yet, or failed).
using TextureSlots = std::vector<std::optional<textures::TexturePicture>>;
struct AwaitingTextures {
  TextureSlots textures;
  std::vector<std::uint64_t> pending;               // image indices still to decode, sorted, distinct
  std::shared_ptr<ov_assets::model::Model> model;   // the parsed model (its images' bytes move out to jobs)
  std::uint64_t in_flight = 0;                      // this entry's texture jobs running
};
struct Ready {
  TextureSlots textures;
  std::shared_ptr<ov_assets::model::Model> model;  // null for entries installed without a parse
};
// Uploaded: the renderer holds the model at the entry's slot. A wanted entry keeps its parse and its decoded
// pictures (by image index, none for one not decoded), from which the frame sync builds the figure sheets of
// the presenters' models, textured as the model pass textures them.
struct Loaded {
  std::shared_ptr<const ov_assets::model::Model> model{};
  std::vector<std::optional<ov_render::PictureLevels>> pictures{};
};
struct Failed {};  // read, parse or install failed; final while the entry exists
using ModelLoad = std::variant<Requested, AwaitingTextures, Ready, Loaded, Failed>;

// Whether a load is `Ready` or `Loaded`: the model is in memory.
bool finished(const ModelLoad& load);
bool failed(const ModelLoad& load);

// One requested model.
struct ModelEntry {
  std::optional<std::uint64_t> released_at;  // `frame` when the use count last fell to 0; none while in use
  std::vector<std::string> part_names;       // in part order
  // One box per variant (its first part's, zero when it lists none), then one per part.
  std::vector<PartBounds> part_bounds;
  std::vector<std::string> joint_names;               // empty without a skeleton
  std::vector<std::array<float, 3>> joint_positions;  // each joint's bind position
  // Empty when the model has no wind weights, else one per variant: its trunk outline or null.
  std::vector<std::shared_ptr<const ov_assets::trunk::TrunkOutline>> trunks;
  std::uint64_t variant_count = 0;  // part indices below it name a variant, from it on a part
  ModelLoad load;
  std::uint32_t slot = 0;  // renderer model slot, fixed at creation, never reused
  std::uint32_t uses = 0;
  std::uint8_t kept = 0;    // set by `want_model`: never evicted
  std::uint8_t wanted = 0;  // set by `want_model`
};

// The models one chunk holds; the chunk placement code fills it.
struct ChunkModelUses {
  std::vector<std::string> paths;  // sorted, distinct
  std::uint32_t group_built = 0;   // 1 once the frame sync built the chunk's instance group
  std::uint32_t stamp = 0;         // kept for the frame sync
};

// An image decode in flight for an entry.
struct TextureRequest {
  std::string path;
  std::uint32_t slot = 0;
  std::uint64_t image = 0;
};

// Hashes a path text whatever form it comes in, so that a lookup by `std::string_view` builds no string.
struct PathHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};

// A parse job in flight: the entry that asked.
struct ParseJob {
  std::string path;
  std::uint32_t slot = 0;
};

// What a parse job answers: the model with its trunks, or the loader's error text.
using ParseAnswer = std::expected<ov_assets::trunk::ParsedModel, std::string>;
// The parse lane's jobs take the file's bytes; they run only on the job pool, never as bytes on a wire.
using ParseLane = ov_platform::JobLane<std::vector<std::uint8_t>, ParseAnswer>;

// The region map's cave glows filed by chunk, for placing glowcaps; rebuilt when the map's shared record
// is another one.
struct GlowSpotCache {
  std::shared_ptr<const ov_platform::LaneAttachment> source;  // the region map it was built from, or none
  std::unordered_map<ov_world::ChunkCoord, std::vector<ov_world::regions::CaveGlow>,
                     ov_world::streaming::ChunkCoordHash>
      cells;
  bool built = false;
};

// The registry's entries by asset path. The part lookups take the map alone, so that it can be read while
// other fields of the registry change (the upload walks the entries while it frees and counts).
using ModelEntries = std::unordered_map<std::string, ModelEntry, PathHash, std::equal_to<>>;

// Resource of the play world, inserted by the build and never replaced.
struct ModelRegistry {
  explicit ModelRegistry(std::optional<ov_platform::assets::Assets> reader_) : reader(std::move(reader_)) {}

  std::optional<ov_platform::assets::Assets> reader;  // every model file is read through it
  std::vector<std::uint64_t> groups_to_remove;        // chunk groups the frame sync removes from the renderer
  std::vector<std::uint32_t> slots_to_free;           // slots of evicted entries
  ModelEntries entries;
  std::unordered_map<std::uint64_t, std::string> pending_reads;  // read ticket → path
  std::unordered_map<std::uint64_t, ChunkModelUses> chunk_uses;  // chunk key → its models
  std::unordered_map<std::uint64_t, ParseJob> parse_jobs;  // parse job id → the entry that asked
  ParseLane parse_lane{"model-parse", nullptr, nullptr};
  std::unordered_map<std::uint64_t, TextureRequest> texture_requests;
  ov_platform::JobLane<textures::TextureJob, textures::TextureReply> texture_lane{
      textures::kTextureLane, &textures::encode_texture_job, &textures::decode_texture_reply};
  std::uint64_t next_texture_ticket = 0;
  std::uint64_t textures_in_flight = 0;  // at most 8
  GlowSpotCache glow_spot_cache;
  std::uint64_t frame = 0;               // runs of the chunk placement system; the clock of `released_at`
  // Entries made `Ready` (`make_ready`), ever, and that count when the frame sync's upload last went over the
  // entries: while the two are equal no entry is `Ready` (the upload makes each one it finds `Loaded`).
  std::uint64_t readied = 0;
  std::uint64_t readied_at_upload = 0;
  std::uint32_t next_slot = 0;
  std::uint8_t glowcaps_requested = 0;
};

// The registry's value at the start, over its own reader (none in tests that read no files).
ModelRegistry new_registry(std::optional<ov_platform::assets::Assets> reader);

// One more user of `path`. A known path loses its unused stamp; a new one gets the next slot, its file is
// asked of the reader (when there is one) and its entry starts `Requested` with one use. Never fails.
void request_model(ModelRegistry& registry, std::string_view path);

// Asks for the model named `name` (path by `ov_assets::baked_model_path`) once: unless its entry is wanted
// already, it is requested and marked kept and wanted, so it counts one use however often it is wanted.
void want_model(ModelRegistry& registry, std::string_view name);

// A renderer model slot for a model that a presenter loads and uploads itself (the boats' hull and oar): the
// next slot, like an entry's never reused, so no entry ever shares it.
std::uint32_t reserve_slot(ModelRegistry& registry);

// One user fewer of `path`, not below 0; when the count is 0 afterwards the entry is stamped with the current
// frame. An unknown path is ignored.
void release_named_ref(ModelRegistry& registry, std::string_view path);

// The entry of `path`, or null.
const ModelEntry* find_entry(const ModelRegistry& registry, std::string_view path);

// The renderer's rule for the part an instance shows (`ov_render::models::pick_variant`), with an empty name
// for none. None when nothing is chosen or the index does not fit in 16 bits.
std::optional<std::uint16_t> pick_variant(std::uint64_t count, const std::vector<std::string>& names,
                                          std::string_view name, std::uint32_t seed);

// A part of a loaded model: its renderer slot and part index.
struct PartRef {
  std::uint32_t slot = 0;
  std::uint16_t part = 0;
  friend bool operator==(const PartRef&, const PartRef&) = default;
};

// The part of `path` that `name` (empty: chosen by `seed`) selects, while the model is `Loaded`.
std::optional<PartRef> model_part(const ModelEntries& entries, std::string_view path, std::string_view name,
                                  std::uint32_t seed);

// Variant `index` of a loaded model: the variant itself below the variant count (none above 65535), else the
// part named "v" + index, where a model carries further variants.
std::optional<PartRef> model_variant(const ModelEntries& entries, std::string_view path, std::uint64_t index);

// A loaded model's variant count and the bounds of part `index` (variants first, then the named parts): asked
// with 0, whether the model is loaded and how many variants it has.
struct ModelBounds {
  std::uint64_t variant_count = 0;
  PartBounds bounds;
};
std::optional<ModelBounds> model_bounds(const ModelRegistry& registry, std::string_view path, std::uint64_t index);

// The trunk outline of the variant a model shows: `name` as `want_model` takes it, its "#" text (none
// without one) and `seed` picking the part as for a placement. Answers once the parse is installed, whatever
// the load state after it; none for a part without trunk.
std::shared_ptr<const ov_assets::trunk::TrunkOutline> model_trunk(const ModelRegistry& registry, std::string_view name,
                                                                  std::uint32_t seed);

// A wanted, loaded model's parse, by name as `want_model` takes it; none before it is loaded.
std::shared_ptr<const ov_assets::model::Model> loaded_model(const ModelRegistry& registry, std::string_view name);
// Its decoded pictures by image index, for its figure sheet's texture; empty before it is loaded. Valid while the
// entry is unchanged.
std::span<const std::optional<ov_render::PictureLevels>> loaded_pictures(const ModelRegistry& registry,
                                                                          std::string_view name);

// A wanted, loaded model's slot and joint names, by name as `want_model` takes it.
struct SlotJoints {
  std::uint32_t slot = 0;
  const std::vector<std::string>* joint_names = nullptr;  // the entry's, valid while it is unchanged
};
std::optional<SlotJoints> model_slot_of(const ModelRegistry& registry, std::string_view name);

// A model's skin joint names and bind positions, by name as `want_model` takes it, once its parse is in
// memory (`Ready` or `Loaded`); none before, for a failed model and for an unknown name. Valid while the entry
// is unchanged.
const std::vector<std::string>* model_joint_names(const ModelRegistry& registry, std::string_view name);
const std::vector<std::array<float, 3>>* model_joint_points(const ModelRegistry& registry, std::string_view name);

// What a parse gives the registry of one model.
struct ModelContents {
  std::vector<std::string> part_names;
  std::vector<PartBounds> part_bounds;
  std::vector<std::string> joint_names;
  std::vector<std::array<float, 3>> joint_positions;
  std::uint64_t variant_count = 0;
};

// The loaders' way in. Each acts only on an entry of `path` that still has `slot` (an entry evicted and asked
// for again has a new one, so a late result is dropped) and returns whether it did.
// A parsed model without images to decode: its facts stored, `Ready`.
bool install_model(ModelRegistry& registry, std::string_view path, std::uint32_t slot, ModelContents contents);
// A read or parse error: the warning "model {path}: {error}" and `Failed`.
bool fail_model(ModelRegistry& registry, std::string_view path, std::uint32_t slot, std::string_view error);
// The frame sync's upload of a `Ready` model: `Loaded`.
bool mark_loaded(ModelRegistry& registry, std::string_view path, std::uint32_t slot);

// The one way an entry becomes `Ready`: counted in `readied`, so that the upload sees it.
void make_ready(ModelRegistry& registry, ModelEntry& entry, Ready ready);

}  // namespace ov_app::models
