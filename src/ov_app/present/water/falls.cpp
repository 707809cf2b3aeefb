/*
 * Reads the waterfall file without blocking and publishes its falls for other code. install stores
 * the reader and adds load_falls, which asks for the file on its first active run, looks for the
 * answer on later ones and stops once `loaded` is set.
 */
#include "ov_app/present/water/falls.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/text_lines.hpp"

namespace ov_app::falls {

FallList parse_falls(std::string_view text) {
  FallList list;
  ov_world::TextLines lines(text);
  while (const std::optional<ov_world::Fall> fall = ov_world::next_fall(lines)) list.push_back(*fall);
  return list;
}

void load_falls(ov_ecs::ResMut<Falls> falls_param, ov_ecs::Res<ov_world::settle::Pending> pending,
                ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  if (menus_only->value || falls_param->loaded) return;
  Falls& falls = *falls_param;
  if (!falls.reader) {
    // A world without a data folder has no file to wait for.
    falls.loaded = true;
    return;
  }
  if (!falls.request) falls.request = falls.reader->request(kFallsPath);
  for (ov_platform::assets::AssetReply& reply : falls.reader->collect()) {
    // The reader can return replies to other requests; only the one with the stored number settles
    // the load.
    if (reply.number != *falls.request) continue;
    if (reply.result) {
      const std::string text = ov_base::from_utf8_lossy(std::span<const std::uint8_t>(*reply.result));
      // Replaces the shared pointer and leaves the old list unchanged for whoever still holds it.
      falls.list = ov_platform::LaneAttachment::make(std::make_shared<const FallList>(parse_falls(text)));
    } else {
      ov_base::log(ov_base::LogLevel::Warn, "ov_app::falls",
                   "{}: {}; no waterfalls (the world tool's falls step bakes this file)", kFallsPath,
                   ov_platform::assets::to_string(reply.result.error()));
    }
    falls.loaded = true;
  }
  // Tested after the replies, so the run that gets the answer no longer adds to the counter.
  if (!falls.loaded) pending->add_one();
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader) {
  Falls falls;
  falls.reader = std::move(reader);
  world.insert_resource(std::move(falls));
  schedule.add_systems(ov_ecs::system<load_falls>());
}

}  // namespace ov_app::falls
