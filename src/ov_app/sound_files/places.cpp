/*
 * Loads the two sound place files over several frames without blocking. The first frame outside
 * the menus sends both requests, later frames collect replies into the resource, and the frame
 * that finds both texts present parses them and sets `loaded`, after which the system returns at
 * once.
 */
#include "ov_app/sound_files/places.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"

#include <utility>

namespace ov_app::sound_places {
namespace {

void warn(std::string_view path, std::string_view reason, std::string_view hint) {
  ov_base::log(ov_base::LogLevel::Warn, kLogTarget,
               "{}: {}; no place sounds, no braziers' fire or crackle, no shore there ({})", path, reason, hint);
}

constexpr std::string_view kChunksHint = "the world export's sound places step writes it";
constexpr std::string_view kArenaHint = "the arena export's sound places step writes it";

// The text of a reply: its bytes as UTF-8, or the empty text after a warning.
std::string reply_text(ov_platform::assets::AssetReply& reply, std::string_view path, std::string_view hint) {
  // The empty text still counts as arrived, so a file that can't be read does not keep the world
  // from settling.
  if (!reply.result) {
    warn(path, ov_platform::assets::to_string(reply.result.error()), hint);
    return {};
  }
  return ov_base::from_utf8_lossy(std::span<const std::uint8_t>(*reply.result));
}

}  // namespace

void load_sound_places(ov_ecs::ResMut<SoundPlacesFiles> files_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                       ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  SoundPlacesFiles& files = *files_param;
  if (files.loaded) return;
  // Both numbers are set together, so this block is passed over once the requests are out. The
  // menus flag is therefore looked at only before asking.
  if (!files.chunks_request && !files.arena_request) {
    if (menus_only->value) return;
    if (!files.assets) {
      // A world without a data folder has neither file.
      warn(ov_world::sound_places::kChunksPath, "not found", kChunksHint);
      warn(ov_world::sound_places::kArenaPath, "not found", kArenaHint);
      files.loaded = true;
      return;
    }
    files.chunks_request = files.assets->request(ov_world::sound_places::kChunksPath);
    files.arena_request = files.assets->request(ov_world::sound_places::kArenaPath);
  }
  if (files.assets) {
    for (ov_platform::assets::AssetReply& reply : files.assets->collect()) {
      // The numbers are optionals because 0 is a real request number; an unset one equals no
      // reply.
      if (reply.number == files.chunks_request) {
        files.chunks_text = reply_text(reply, ov_world::sound_places::kChunksPath, kChunksHint);
      } else if (reply.number == files.arena_request) {
        files.arena_text = reply_text(reply, ov_world::sound_places::kArenaPath, kArenaHint);
      }
    }
  }
  // The replies may come in different frames, so the text that came first waits in the resource.
  if (!files.chunks_text || !files.arena_text) {
    pending->add_one();
    return;
  }
  std::string joined = std::move(*files.chunks_text);
  // Added even if the first text already ends with LF. Without it, an unfinished last line would
  // run on into the arena's first line and could turn into a valid record.
  joined.push_back('\n');
  joined.append(*files.arena_text);
  files.places = ov_world::sound_places::parse_sound_places(joined);
  files.chunks_text.reset();
  files.arena_text.reset();
  files.loaded = true;
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets assets) {
  SoundPlacesFiles files;
  files.assets = std::move(assets);
  world.insert_resource(std::move(files));
  schedule.add_systems(ov_ecs::system<load_sound_places>());
}

}  // namespace ov_app::sound_places
