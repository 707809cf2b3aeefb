/*
 * Carries each file of a list through one variant slot, from request to ready picture.
 * poll_texture_set asks for files, takes finished reads, starts transcoding and takes finished
 * jobs, in that order, so a slot can pass several states in one call. Two maps, keyed by request
 * number and job ticket, lead an answer back to its slot, and files and slots share their indices.
 * The ground textures are one such loader, held in TextureSet: install puts it into the world, and
 * load_ground_textures polls it and reports to the settle counter while it waits.
 */
#include "ov_app/textures/loader.hpp"

#include "ov_app/textures/transcode.hpp"
#include "ov_base/log.hpp"
#include "ov_platform/jobs.hpp"
#include "ov_render/face/renderer.hpp"
#include "ov_world/ground_files.hpp"

#include <utility>

namespace ov_app::textures {
namespace {

void start_on_pool(std::move_only_function<void()> job) { ov_platform::jobs::spawn(std::move(job)); }

void warn(std::string_view path, std::string_view reason) {
  ov_base::log(ov_base::LogLevel::Warn, kTexturesLogTarget, "{}: {}; drawn without it", path, reason);
}

}  // namespace

bool slot_waiting(const TextureSlot& slot, bool format_known) {
  // Read is the one state whose answer depends on the format: without a format these bytes cannot
  // move on, so they hold nothing back.
  if (std::holds_alternative<Read>(slot)) return format_known;
  return !std::holds_alternative<Ready>(slot) && !std::holds_alternative<Failed>(slot);
}

bool TextureLoader::waiting(bool format_known) const {
  for (const TextureSlot& slot : slots) {
    if (slot_waiting(slot, format_known)) return true;
  }
  return false;
}

// Asks as if the format were known, so files that are read but not transcoded keep the loader
// unfinished even where waiting(false) already returns false.
bool TextureLoader::finished() const { return !waiting(true); }

TextureLoader texture_loader(std::string_view root, std::span<const TextureFile> files) {
  TextureLoader loader;
  if (!root.empty() || !files.empty()) loader.reader = ov_platform::assets::Assets::start(std::string(root));
  loader.files.assign(files.begin(), files.end());
  loader.slots.assign(files.size(), NotRequested{});
  loader.start = &start_on_pool;
  return loader;
}

void poll_texture_set(TextureLoader& loader, std::optional<std::uint8_t> format_index) {
  // 1. Every file is asked for in the first step.
  for (std::size_t i = 0; i < loader.slots.size(); ++i) {
    if (!std::holds_alternative<NotRequested>(loader.slots[i])) continue;
    // texture_loader opens a reader whenever it is given files, so this branch serves a loader
    // that was put together in another way.
    if (!loader.reader) {
      warn(loader.files[i].path, "no data folder");
      loader.slots[i] = Failed{};
      continue;
    }
    loader.requests[loader.reader->request(loader.files[i].path)] = i;
    loader.slots[i] = Reading{};
  }
  // 2. Finished reads.
  if (loader.reader) {
    for (ov_platform::assets::AssetReply& reply : loader.reader->collect()) {
      const auto found = loader.requests.find(reply.number);
      // Only numbers recorded in step 1 lead to a slot, and the entry is erased once used, so a
      // reply can change its slot only once.
      if (found == loader.requests.end()) continue;
      const std::size_t slot = found->second;
      loader.requests.erase(found);
      if (!reply.result) {
        warn(loader.files[slot].path, ov_platform::assets::to_string(reply.result.error()));
        loader.slots[slot] = Failed{};
      } else {
        loader.slots[slot] = Read{std::move(*reply.result)};
      }
    }
  }
  // 3. Read files start transcoding once the format is known; the bytes move into the job.
  if (format_index) {
    for (std::size_t i = 0; i < loader.slots.size(); ++i) {
      auto* read = std::get_if<Read>(&loader.slots[i]);
      if (read == nullptr) continue;
      // The file's kind becomes the job's target and the format index its option. The moved-from
      // Read stays in the slot until the assignment to Transcoding below, which also ends the life
      // of what read points to.
      TextureJob job{std::move(read->bytes), loader.files[i].kind, *format_index};
      // A loader whose start was left empty falls back to the job pool.
      const TextureJobStart& start = loader.start ? loader.start : TextureJobStart(&start_on_pool);
      loader.jobs[loader.lane.spawn_on(start, std::move(job), &transcode_texture)] = i;
      loader.slots[i] = Transcoding{};
    }
  }
  // 4 and 5. Finished jobs, in the order they finished.
  for (auto& [ticket, answer] : loader.lane.collect(&transcode_texture)) {
    // Jobs may finish in another order than they started, so the ticket, not the position in the
    // answer list, finds the slot.
    const auto found = loader.jobs.find(ticket);
    if (found == loader.jobs.end()) continue;
    const std::size_t slot = found->second;
    loader.jobs.erase(found);
    if (auto* error = std::get_if<std::string>(&answer)) {
      warn(loader.files[slot].path, *error);
      loader.slots[slot] = Failed{};
    } else {
      loader.slots[slot] = Ready{std::move(std::get<TexturePicture>(answer))};
    }
  }
}

std::optional<std::uint8_t> texture_format_index() {
  const std::uint8_t byte = ov_render::texture_compression_byte();
  if (byte == 0) return std::nullopt;
  return static_cast<std::uint8_t>(byte - 1);
}

std::span<const TextureFile> ground_texture_files() {
  // Never destroyed: a job or a late caller may still read it while the program ends.
  static const auto& files = *new std::vector<TextureFile>([] {
    std::vector<TextureFile> list;
    for (std::size_t i = 0; i < ov_world::ground_files::kGroundPaths.size(); ++i) {
      // The kind hangs on position alone: entry 0 is the colour picture and the rest get 2, so
      // reordering kGroundPaths changes which file is treated as colour.
      list.push_back({std::string(ov_world::ground_files::kGroundPaths[i]), static_cast<std::uint8_t>(i == 0 ? 0 : 2)});
    }
    return list;
  }());
  return files;
}

void load_ground_textures_with(TextureSet& set, const ov_world::settle::Pending& pending, bool menus_only,
                               std::uint8_t format_byte) {
  if (menus_only || set.handed_over) return;
  // Shifts the byte down by one, as texture_format_index does: 0 gives none, 1 gives index 0, 3
  // gives index 2.
  const std::optional<std::uint8_t> index =
      format_byte == 0 ? std::nullopt : std::optional<std::uint8_t>(static_cast<std::uint8_t>(format_byte - 1));
  poll_texture_set(set.loader, index);
  // Adds one for the whole set, however many slots still wait.
  if (set.loader.waiting(index.has_value())) pending.add_one();
}

void load_ground_textures(ov_ecs::ResMut<TextureSet> set, ov_ecs::Res<ov_world::settle::Pending> pending,
                          ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  load_ground_textures_with(*set, *pending, menus_only->value, ov_render::texture_compression_byte());
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, std::string_view root) {
  world.insert_resource(TextureSet{texture_loader(root, ground_texture_files()), false, false});
  schedule.add_systems(ov_ecs::system<load_ground_textures>());
}

std::optional<ov_render::PictureLevels> slot_picture(const TextureLoader& loader, std::size_t slot) {
  if (slot >= loader.slots.size()) return std::nullopt;
  const auto* ready = std::get_if<Ready>(&loader.slots[slot]);
  if (ready == nullptr) return std::nullopt;
  return picture_levels(ready->picture);
}

std::optional<ov_render::PictureLevels> picture_levels(const TexturePicture& picture) {
  if (picture.levels.empty() || picture.width == 0 || picture.height == 0 || picture.format > kLastTextureFormat) {
    return std::nullopt;
  }
  ov_render::PictureLevels levels;
  levels.levels = picture.levels;
  levels.width = picture.width;
  levels.height = picture.height;
  levels.srgb = picture.flag ? 1 : 0;
  // The format number is cast unchanged, so PictureKind has to use the same numbering; the check
  // above lets 0 to 8 through.
  levels.kind = static_cast<ov_render::PictureKind>(picture.format);
  return levels;
}

}  // namespace ov_app::textures
