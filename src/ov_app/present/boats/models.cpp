/*
 * Carries each boat model from a file read through decoding and texture transcoding to a ready
 * slot, each call going as far as finished work allows. The passes follow the order of the slot
 * states, so what one pass lands the next can pick up in the same call. Answers find their slot by
 * request number, model job key or the texture_jobs map, and a slot's position is also its index
 * into kBoatModels.
 */
#include "ov_app/present/boats/models.hpp"

#include "ov_app/present/models/loading.hpp"
#include "ov_assets/boat_models.hpp"
#include "ov_assets/paths.hpp"
#include "ov_base/log.hpp"

#include <algorithm>
#include <limits>

namespace ov_app::boats {

using ov_assets::boat_models::BoatModel;
using ov_assets::boat_models::kBoatModels;

namespace {

// Failed matches none of the loader's passes, so the slot is not retried and its warning comes
// once.
void fail(BoatModelSlot& slot, std::size_t index, std::string_view error) {
  ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{}: {}: no boats drawn", kBoatModels[index].name, error);
  slot = SlotFailed{};
}

// Starts the transcodes of every image of a decoded model; the slot waits for them.
void start_textures(BoatModels& models, std::size_t index, ov_assets::model::Model model, std::uint8_t texture_mode,
                    const JobStart& start, const TextureBody& body) {
  SlotTexturing texturing;
  // One entry per image, even if its job fails later; a model without images leaves pending at 0
  // and is promoted in the same run.
  texturing.textures.resize(model.images.size());
  for (std::size_t i = 0; i < model.images.size(); ++i) {
    bool normal = false, colour = false;
    for (const ov_assets::model::ModelMaterial& material : model.materials) {
      normal = normal || material.normal_texture == i;
      colour = colour || material.base_texture == i;
    }
    textures::TextureJob job;
    job.data = std::move(model.images[i].bytes);
    // Only an image used solely as a normal map gets the normal map kind; one used as both, or by
    // no material, is treated as colour.
    job.target = normal && !colour ? models::kNormalMapKind : models::kColourKind;
    job.option = static_cast<std::uint8_t>(texture_mode - 1);
    const std::uint64_t key = models.texture_box.spawn_on(start, std::move(job), body);
    // Replies are looked up only in the later texture pass, so the entry is in place even when
    // start runs the job at once.
    models.texture_jobs[key] = {index, i};
    ++texturing.pending;
  }
  // Moved last, since the loop above still reads the model's images and materials.
  texturing.model = std::move(model);
  models.slots[index] = std::move(texturing);
}

}  // namespace

ModelAnswer decode_model_bytes(const std::vector<std::uint8_t>& bytes) { return ov_assets::model::load_model(bytes); }

bool loading(const BoatModelSlot& slot) {
  return std::holds_alternative<SlotRequested>(slot) || std::holds_alternative<SlotDecoding>(slot) ||
         std::holds_alternative<SlotTexturing>(slot);
}

std::uint32_t load_boat_models_with(BoatModels& models, bool menus_only, std::uint8_t texture_mode,
                                    const JobStart& start, const TextureBody& body) {
  // 1. Start, once: never in the menus, nor before a renderer says which textures it takes.
  if (models.slots.empty()) {
    // The slots stay empty, so a later call tries again.
    if (menus_only || texture_mode == 0) return 0;
    for (const BoatModel& model : kBoatModels) {
      const std::uint64_t request =
          models.reader ? models.reader->request(ov_assets::baked_model_path(model.name).path) : 0;
      models.slots.emplace_back(SlotRequested{request});
    }
  }
  // 2. Reads.
  if (models.reader) {
    for (ov_platform::assets::AssetReply& reply : models.reader->collect()) {
      const auto slot = std::find_if(models.slots.begin(), models.slots.end(), [&](const BoatModelSlot& s) {
        const auto* requested = std::get_if<SlotRequested>(&s);
        return requested != nullptr && requested->request == reply.number;
      });
      if (slot == models.slots.end()) continue;
      const auto index = static_cast<std::size_t>(slot - models.slots.begin());
      if (!reply.result) {
        fail(*slot, index, ov_platform::assets::to_string(reply.result.error()));
        continue;
      }
      *slot = SlotDecoding{models.model_box.spawn_on(start, std::move(*reply.result), &decode_model_bytes)};
    }
  }
  // 3. Decoded models.
  for (auto& [key, answer] : models.model_box.collect(&decode_model_bytes)) {
    const auto slot = std::find_if(models.slots.begin(), models.slots.end(), [&](const BoatModelSlot& s) {
      const auto* decoding = std::get_if<SlotDecoding>(&s);
      return decoding != nullptr && decoding->job == key;
    });
    if (slot == models.slots.end()) continue;
    const auto index = static_cast<std::size_t>(slot - models.slots.begin());
    if (!answer) {
      fail(*slot, index, answer.error());
      continue;
    }
    start_textures(models, index, std::move(*answer), texture_mode, start, body);
  }
  // 4. Transcoded textures: a failed one leaves its entry empty, and the model is drawn without it.
  for (auto& [key, reply] : models.texture_box.collect(body)) {
    const auto job = models.texture_jobs.find(key);
    if (job == models.texture_jobs.end()) continue;
    // Copied out of the map entry, because the erase below destroys it.
    const auto [index, image] = job->second;
    models.texture_jobs.erase(job);
    auto* texturing = std::get_if<SlotTexturing>(&models.slots[index]);
    if (texturing == nullptr) continue;
    if (const auto* error = std::get_if<std::string>(&reply)) {
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "{} texture {}: {}", kBoatModels[index].name, image, *error);
    } else if (image < texturing->textures.size()) {
      texturing->textures[image] = std::move(std::get<textures::TexturePicture>(reply));
    }
    // Failures count down too: with two images and one broken, pending still goes 2, 1, 0 and the
    // model is promoted.
    if (texturing->pending > 0) --texturing->pending;
  }
  // 5. Promotion; 6. the loading counter's share.
  std::uint32_t count = 0;
  for (BoatModelSlot& slot : models.slots) {
    if (auto* texturing = std::get_if<SlotTexturing>(&slot); texturing != nullptr && texturing->pending == 0) {
      // The SlotReady is built from the old state before the assignment destroys that state, so
      // texturing is valid for both moves but not afterwards.
      slot = SlotReady{std::move(texturing->model), std::move(texturing->textures)};
    }
    if (loading(slot)) ++count;
  }
  return count;
}

}  // namespace ov_app::boats
