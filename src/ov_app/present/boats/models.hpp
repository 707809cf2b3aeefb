// This file defines the loading of the three models the boats are drawn with, the rowboat hull, the oar and
// the plain man who stands in at the oars: `BoatModels`, the loader's state kept in the boats' resource, and
// `load_boat_models_with`, one run of the boats' loading system (boats.hpp). Each model moves through its
// slot once per game:
//
//   Requested (file read asked) → Decoding (model job on the pool) → Texturing (its images' jobs) → Ready
//   any read or decode error → Failed, for good ("{name}: {error}: no boats drawn")
//
// Decodes run in two decode boxes, one for model files and one for textures: a decode box is the landed
// `JobLane` without a name or codecs (its jobs never travel as bytes), with the same lock and the same
// budgeted poll: the main thread runs a waiting input first, and more only while the frame budget lasts.
// Results carry the job's key, so a late or unknown one is dropped. While a slot is neither Ready, Failed nor
// taken by the presenter, it counts in the world's loading counter.
//
// Main thread only; the jobs touch only the boxes' shared queues.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_app/textures/texture_codec.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_assets/model/model.hpp"
#include "ov_platform/assets.hpp"
#include "ov_platform/job_lane.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace ov_app::boats {

inline constexpr std::string_view kLogTarget = "ov_app::boats";

// A model decode's answer: the model, or the text of the error that stopped it.
using ModelAnswer = std::expected<ov_assets::model::Model, std::string>;
// A decode box: jobs on the job pool, results polled once a frame (`JobLane::collect`).
template <class Input, class Result>
using DecodeBox = ov_platform::JobLane<Input, Result>;
using ModelBox = DecodeBox<std::vector<std::uint8_t>, ModelAnswer>;
using TextureBox = DecodeBox<textures::TextureJob, textures::TextureReply>;

// The model job's body: `ov_assets::model::load_model` of the file's bytes.
ModelAnswer decode_model_bytes(const std::vector<std::uint8_t>& bytes);

// Hands a job to the threads that run it (the job pool in the game); a texture decode's body.
using JobStart = std::function<void(std::move_only_function<void()>)>;
using TextureBody = std::function<textures::TextureReply(const textures::TextureJob&)>;

// The states of a slot.
struct SlotRequested {
  std::uint64_t request = 0;  // the asset read's number
};
struct SlotDecoding {
  std::uint64_t job = 0;  // the model box's key
};
struct SlotTexturing {
  ov_assets::model::Model model;  // its images' bytes moved out to their jobs
  models::TextureSlots textures;  // one per image
  std::uint64_t pending = 0;
};
struct SlotReady {
  ov_assets::model::Model model;
  models::TextureSlots textures;
};
struct SlotFailed {};
struct SlotTaken {};  // uploaded by the presenter; the decoded data is gone
using BoatModelSlot = std::variant<SlotRequested, SlotDecoding, SlotTexturing, SlotReady, SlotFailed, SlotTaken>;

// The loader's state.
struct BoatModels {
  std::optional<ov_platform::assets::Assets> reader;  // none in tests that read no files
  // Empty until loading starts, then one per `ov_assets::boat_models::kBoatModels`.
  std::vector<BoatModelSlot> slots;
  ModelBox model_box{"", nullptr, nullptr};
  TextureBox texture_box{"", nullptr, nullptr};
  std::unordered_map<std::uint64_t, std::pair<std::size_t, std::size_t>> texture_jobs;  // key → slot, image
};

// One run: starts the three reads once (not in the menus, nor before a renderer has set the texture mode:
// 0 before any renderer, else its compression family + 1), collects reads, decoded models and textures,
// promotes finished slots and returns how many are still on their way (the loading counter's share).
std::uint32_t load_boat_models_with(BoatModels& models, bool menus_only, std::uint8_t texture_mode,
                                    const JobStart& start, const TextureBody& body);

// Whether a slot still holds the loading counter up.
bool loading(const BoatModelSlot& slot);

}  // namespace ov_app::boats
