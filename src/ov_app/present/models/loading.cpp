/*
 * Moves registry entries through their load states in stages that run once per call. Read replies
 * become parse jobs, parse answers fill the entry and list its images, and image decodes fill
 * texture slots until the entry can be made ready. Jobs work on the bytes handed to them, while
 * the registry remembers each job's path and slot so that its answer can be matched later. The
 * `_with` functions hold the logic; the systems at the end supply the job pool, the texture mode
 * and the transcoder.
 */
#include "ov_app/present/models/loading.hpp"

#include "ov_app/present/models/chunks.hpp"
#include "ov_app/textures/transcode.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/chunk_loading.hpp"

#include <algorithm>

namespace ov_app::models {
namespace {

PartBounds bounds_of(const ov_assets::model::ModelMesh& mesh) {
  return {mesh.bounds_min[0], mesh.bounds_min[1], mesh.bounds_min[2],
          mesh.bounds_max[0], mesh.bounds_max[1], mesh.bounds_max[2]};
}

// The first mesh of a part list, when it names one.
const ov_assets::model::ModelMesh* first_mesh(const ov_assets::model::Model& model,
                                              const std::vector<std::uint64_t>& part) {
  // The empty test must come first, as `front()` needs an element. An index past the meshes also
  // counts as no mesh.
  return part.empty() || part.front() >= model.meshes.size() ? nullptr : &model.meshes[part.front()];
}

// Gives null both when the path is gone and when it is back under another slot. A job started for
// slot 0 finds nothing once the path has been requested again as slot 1.
ModelEntry* entry_with_slot(ModelRegistry& registry, const std::string& path, std::uint32_t slot) {
  const auto it = registry.entries.find(path);
  return it == registry.entries.end() || it->second.slot != slot ? nullptr : &it->second;
}

void start_on_pool(std::move_only_function<void()> job) { ov_platform::jobs::spawn(std::move(job)); }

}  // namespace

// The part lists hold the variants first and the named parts after them. With 4 lists and a
// variant count of 2, lists 0 and 1 are variants and lists 2 and 3 give names 0 and 1, whose boxes
// are at 2 and 3.
void install_parsed_model(ModelEntry& entry, std::string_view path, ParseAnswer answer) {
  if (!answer) {
    ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "model {}: {}", path, answer.error());
    entry.load = Failed{};
    return;
  }
  // Only a reference: the model stays inside `answer` until it is moved out near the end, so
  // everything read from it must be read before that.
  ov_assets::model::Model& model = answer->model;
  entry.part_names.clear();
  entry.part_bounds.clear();
  // The smaller of the two keeps the variant loops inside `parts` when the model states more
  // variants than it has lists.
  const std::uint64_t variants = std::min<std::uint64_t>(model.variant_count, model.parts.size());
  for (std::uint64_t p = variants; p < model.parts.size(); ++p) {
    const auto* mesh = first_mesh(model, model.parts[p]);
    // A part without a mesh still pushes an empty name, and below an empty box, so that names and
    // boxes keep the same numbering.
    entry.part_names.push_back(mesh != nullptr ? mesh->name : std::string());
  }
  for (std::uint64_t v = 0; v < variants; ++v) {
    const auto* mesh = first_mesh(model, model.parts[v]);
    entry.part_bounds.push_back(mesh != nullptr ? bounds_of(*mesh) : PartBounds{});
  }
  // Then one box per named part, so that part index `variant_count` + k finds the k-th named part's.
  for (std::uint64_t p = variants; p < model.parts.size(); ++p) {
    const auto* mesh = first_mesh(model, model.parts[p]);
    entry.part_bounds.push_back(mesh != nullptr ? bounds_of(*mesh) : PartBounds{});
  }
  entry.joint_names.clear();
  entry.joint_positions.clear();
  if (model.skin) {
    for (const auto& joint : model.skin->joints) entry.joint_names.push_back(joint.name);
    // Elements 12 to 14 of a column-major 4x4 matrix are its translation, here the joint's
    // position in the bind pose.
    for (const auto& matrix : model.bind_pose()) entry.joint_positions.push_back({matrix[12], matrix[13], matrix[14]});
  }
  entry.trunks = std::move(answer->trunks);
  entry.variant_count = variants;
  AwaitingTextures awaiting;
  for (const auto& material : model.materials) {
    for (const auto& image : {material.base_texture, material.normal_texture}) {
      // An image index past the end is left out here, so later code can index `images` with any
      // pending value.
      if (image && *image < model.images.size()) awaiting.pending.push_back(*image);
    }
  }
  std::sort(awaiting.pending.begin(), awaiting.pending.end());
  // `unique` drops only neighbouring repeats, hence the sort before it: 0, 1, 0, 1 becomes 0, 0,
  // 1, 1 and then 0, 1.
  awaiting.pending.erase(std::unique(awaiting.pending.begin(), awaiting.pending.end()), awaiting.pending.end());
  // One slot per image of the model, used or not, so that slots share the image's index. This has
  // to precede the move of the model.
  awaiting.textures.resize(model.images.size());
  awaiting.model = std::make_shared<ov_assets::model::Model>(std::move(model));
  entry.load = std::move(awaiting);
}

void collect_model_reads_with(ModelRegistry& registry, const JobStart& start) {
  if (registry.reader) {
    for (ov_platform::assets::AssetReply& reply : registry.reader->collect()) {
      const auto read = registry.pending_reads.find(reply.number);
      if (read == registry.pending_reads.end()) continue;
      // The path is moved out before the erase destroys the map node that holds it.
      const std::string path = std::move(read->second);
      registry.pending_reads.erase(read);
      const auto it = registry.entries.find(path);
      if (it == registry.entries.end()) continue;
      if (!reply.result) {
        install_parsed_model(it->second, path, std::unexpected(ov_platform::assets::to_string(reply.result.error())));
        continue;
      }
      // The file's bytes move into the job, and the parse function captures nothing, so it can run
      // on another thread without touching the registry.
      const std::uint64_t id = registry.parse_lane.spawn_on(
          start, std::move(*reply.result),
          [](const std::vector<std::uint8_t>& bytes) {
            return ParseAnswer(ov_assets::trunk::parse_model_file(bytes));
          });
      // The slot is taken now, when the parse starts, and is compared again when its answer comes
      // back.
      registry.parse_jobs[id] = ParseJob{path, it->second.slot};
    }
  }
  for (auto& [id, answer] : registry.parse_lane.collect({})) {
    const auto job = registry.parse_jobs.find(id);
    if (job == registry.parse_jobs.end()) continue;
    const ParseJob parse = std::move(job->second);
    registry.parse_jobs.erase(job);
    ModelEntry* entry = entry_with_slot(registry, parse.path, parse.slot);
    // Only an entry still in `Requested` takes a parse, so a second answer cannot overwrite a
    // model that is already further on.
    if (entry == nullptr || !std::holds_alternative<Requested>(entry->load)) continue;
    install_parsed_model(*entry, parse.path, std::move(answer));
  }
}

// Starts decodes first, then takes answers, then makes finished entries ready. Room freed by this
// call's answers is therefore used by the next call. Mode 0 skips only the first step, so a model
// with no images to decode becomes ready even then.
void load_model_textures_with(ModelRegistry& registry, std::uint8_t mode, const JobStart& start,
                              const TextureBody& body) {
  if (mode != 0) {
    std::vector<std::string_view> paths;
    for (const auto& [path, entry] : registry.entries) {
      const auto* awaiting = std::get_if<AwaitingTextures>(&entry.load);
      // The views point at the map's own keys, which stay valid because this function neither adds
      // nor removes entries.
      if (entry.uses > 0 && awaiting != nullptr && !awaiting->pending.empty()) paths.push_back(path);
    }
    std::sort(paths.begin(), paths.end());
    for (const std::string_view path : paths) {
      if (registry.textures_in_flight >= kMostTexturesInFlight) break;
      ModelEntry& entry = registry.entries.find(path)->second;
      auto& awaiting = std::get<AwaitingTextures>(entry.load);
      while (!awaiting.pending.empty() && registry.textures_in_flight < kMostTexturesInFlight) {
        const std::uint64_t image = awaiting.pending.back();
        awaiting.pending.pop_back();
        ++awaiting.in_flight;
        ov_assets::model::Model& model = *awaiting.model;
        bool normal = false;
        bool colour = false;
        for (const auto& material : model.materials) {
          // An unset texture never equals an index. All materials are checked, since one may use
          // the image as a normal map and another as a base colour; colour then wins.
          normal = normal || material.normal_texture == image;
          colour = colour || material.base_texture == image;
        }
        textures::TextureJob job;
        // The bytes move out while the registry alone holds the model, else they are copied.
        if (awaiting.model.use_count() == 1) {
          // `pending` was made distinct, so no later decode of this model needs the bytes moved
          // out here.
          job.data = std::move(model.images[image].bytes);
        } else {
          job.data = model.images[image].bytes;
        }
        job.target = normal && !colour ? kNormalMapKind : kColourKind;
        // Mode 3 gives option 2. The mode is not 0 in this branch, so the subtraction cannot wrap.
        job.option = static_cast<std::uint8_t>(mode - 1);
        const std::uint64_t ticket = registry.texture_lane.spawn_on(start, std::move(job), body);
        registry.next_texture_ticket = ticket + 1;
        ++registry.textures_in_flight;
        registry.texture_requests[ticket] = TextureRequest{std::string(path), entry.slot, image};
      }
    }
  }
  auto answers = registry.texture_lane.collect({});
  // Every answer frees its place, even one dropped below because its entry is gone; otherwise
  // evictions would use up the limit. The minimum keeps the unsigned count from wrapping below 0.
  registry.textures_in_flight -= std::min<std::uint64_t>(answers.size(), registry.textures_in_flight);
  for (auto& [ticket, answer] : answers) {
    const auto request = registry.texture_requests.find(ticket);
    if (request == registry.texture_requests.end()) continue;
    const TextureRequest asked = std::move(request->second);
    registry.texture_requests.erase(request);
    ModelEntry* entry = entry_with_slot(registry, asked.path, asked.slot);
    if (entry == nullptr) continue;
    auto* awaiting = std::get_if<AwaitingTextures>(&entry->load);
    // Dropped answers leave the loop before `in_flight` is lowered, so they cannot make a newer
    // entry look finished.
    if (awaiting == nullptr) continue;
    // A failed decode leaves its slot empty but still counts as finished, so one bad image does
    // not hold the model back.
    if (auto* error = std::get_if<std::string>(&answer)) {
      const auto& images = awaiting->model->images;
      ov_base::log(ov_base::LogLevel::Warn, kLogTarget, "model {}: texture {}: {}", asked.path,
                   asked.image < images.size() ? std::string_view(images[asked.image].name) : std::string_view(),
                   *error);
    } else if (asked.image < awaiting->textures.size()) {
      awaiting->textures[asked.image] = std::move(std::get<textures::TexturePicture>(answer));
    }
    if (awaiting->in_flight > 0) --awaiting->in_flight;
  }
  for (auto& [path, entry] : registry.entries) {
    auto* awaiting = std::get_if<AwaitingTextures>(&entry.load);
    if (awaiting == nullptr || !awaiting->pending.empty() || awaiting->in_flight != 0) continue;
    // The `Ready` value takes the textures and model out before `make_ready` runs, as `awaiting`
    // points into the very `load` that is to be replaced.
    make_ready(registry, entry, Ready{std::move(awaiting->textures), std::move(awaiting->model)});
  }
}

std::uint64_t pending_models(const ModelRegistry& registry, std::uint8_t mode) {
  std::uint64_t count = 0;
  for (const auto& [path, entry] : registry.entries) {
    if (entry.uses == 0) continue;
    // At mode 0 models waiting for textures are left out: their pending images cannot start
    // decoding, so counting them would keep the total from reaching 0.
    if (std::holds_alternative<Requested>(entry.load) ||
        (mode != 0 && std::holds_alternative<AwaitingTextures>(entry.load))) {
      ++count;
    }
  }
  return count;
}

void collect_model_reads(ov_ecs::ResMut<ModelRegistry> registry) {
  collect_model_reads_with(*registry, &start_on_pool);
}

void load_model_textures(ov_ecs::ResMut<ModelRegistry> registry) {
  // The mode is read on each run, so decoding begins with the first run that finds it set.
  load_model_textures_with(*registry, ov_render::texture_compression_byte(), &start_on_pool,
                           &textures::transcode_texture);
}

void count_pending_models(ov_ecs::Res<ModelRegistry> registry, ov_ecs::Res<ov_world::settle::Pending> pending) {
  pending->add(pending_models(*registry, ov_render::texture_compression_byte()));
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader) {
  // The systems below take the registry as a resource, so it is put into the world here.
  world.insert_resource(new_registry(std::move(reader)));
  // After the chunk loading, so that content decoded this frame is held in the same frame, and the count
  // last, so that it sees what this frame's requests and decodes left.
  schedule.add_systems(ov_ecs::chain(ov_ecs::system<place_chunk_models>(), ov_ecs::system<collect_model_reads>(),
                                     ov_ecs::system<load_model_textures>(), ov_ecs::system<count_pending_models>())
                           .after(&ov_world::chunk_file::load_chunk_files));
}

}  // namespace ov_app::models
