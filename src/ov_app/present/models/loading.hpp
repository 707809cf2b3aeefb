// This file defines the model loading systems, which carry each entry of the `ModelRegistry` from
// `Requested` to `Ready` (the frame sync's "sync models" uploads it from there):
//
//   collect_model_reads    the reader's answers: file bytes go to a parse job on the job pool, errors fail
//                          the entry; finished parses are installed with `install_parsed_model`
//   load_model_textures    image decodes of parsed models (8 in flight at most, models in path order, each
//                          model's images from the highest index down); entries with nothing left to decode
//                          become `Ready`
//   count_pending_models   the models still loading, added to the world's settle count
//
// Results come back tagged with the job's id and the entry's slot: a result whose entry was evicted (and
// perhaps asked for again under a new slot) is dropped. Each system's core takes the job starter and the
// texture mode as arguments, so tests run the jobs where they like.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_world/settle.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

namespace ov_app::models {

// The most image decodes in flight across all models.
inline constexpr std::uint64_t kMostTexturesInFlight = 8;

// Hands a job to the threads that run it (the job pool in the game).
using JobStart = std::function<void(std::move_only_function<void()>)>;
// Decodes one image for the renderer: the texture loader's transcoder in the game.
using TextureBody = std::function<textures::TextureReply(const textures::TextureJob&)>;

// The texture job's kind byte for a normal map and for any other picture.
inline constexpr std::uint8_t kNormalMapKind = 1;
inline constexpr std::uint8_t kColourKind = 0;

// Fills `entry` from a parse answer: an error text is the warning "model {path}: {error}" and `Failed`; a
// model gives the names, boxes, joints, trunks and variant count, and `AwaitingTextures` with the images
// its materials use (sorted, distinct) still to decode.
void install_parsed_model(ModelEntry& entry, std::string_view path, ParseAnswer answer);

// `collect_model_reads` over `start`.
void collect_model_reads_with(ModelRegistry& registry, const JobStart& start);
// `load_model_textures` with the renderer's texture mode byte (0 before any renderer, else its compression
// family + 1), over `start`, decoding with `body`.
void load_model_textures_with(ModelRegistry& registry, std::uint8_t mode, const JobStart& start,
                              const TextureBody& body);
// The entries in use that are still loading: `Requested`, or `AwaitingTextures` once the mode is set.
std::uint64_t pending_models(const ModelRegistry& registry, std::uint8_t mode);

// The systems, in this order in the schedule after `place_chunk_models`.
void collect_model_reads(ov_ecs::ResMut<ModelRegistry> registry);
void load_model_textures(ov_ecs::ResMut<ModelRegistry> registry);
void count_pending_models(ov_ecs::Res<ModelRegistry> registry, ov_ecs::Res<ov_world::settle::Pending> pending);

// Puts the registry over `reader` into the world and the four model systems, chained, into the schedule
// after the chunk loading.
void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader);

}  // namespace ov_app::models
