/*
 * Collects four input files over as many runs as their reads take and turns them into one shared
 * region map. `load_cover_inputs` asks for them once, `take_answer` sorts each reply into its slot
 * of `CoverInputs`, and when all four slots are filled `build_region_map_data` joins them.
 * `loaded` is set once and ends the work, whether or not a map came out of it.
 */
#include "ov_app/present/ground/cover.hpp"

#include "ov_base/log.hpp"
#include "ov_base/utf8.hpp"
#include "ov_world/snow_line.hpp"

#include <string>
#include <utility>

namespace ov_app::cover {
namespace {

constexpr std::string_view kTarget = "ov_app::cover";

// `hint` follows `instead` without a separator, so a hint brings its own leading space.
void warn(std::string_view path, std::string_view reason, std::string_view instead, std::string_view hint) {
  ov_base::log(ov_base::LogLevel::Warn, kTarget, "{}: {}; {}{}", path, reason, instead, hint);
}

std::string text_of(const std::vector<std::uint8_t>& bytes) {
  return ov_base::from_utf8_lossy(std::span<const std::uint8_t>(bytes));
}

// Replies are matched by ticket, so they may arrive in any order. A failed read fills its slot as
// well, since the loader waits for all four; `tickets` must be set before the call.
void take_answer(CoverInputs& in, ov_platform::assets::AssetReply& reply) {
  const auto& tickets = *in.tickets;
  const std::string error = reply.result ? std::string{} : ov_platform::assets::to_string(reply.result.error());
  if (reply.number == tickets[0]) {
    // Starting from the read error lets a failed read and a failed parse share the warning below.
    std::expected<ov_world::regions::RegionMap, std::string> map = std::unexpected(error);
    if (reply.result) map = ov_world::regions::RegionMap::parse(text_of(*reply.result));
    if (!map) {
      warn(kInputPaths[0], map.error(), "ground classes are guessed", " (the world tool's regions step writes it)");
      // This fills the outer optional with an empty inner one: answered, but failed. Assigning
      // `std::nullopt` would clear the outer one, and the loader would go on waiting.
      in.regions.emplace(std::nullopt);
    } else {
      in.regions.emplace(std::move(*map));
    }
  } else if (reply.number == tickets[1]) {
    if (!reply.result) {
      warn(kInputPaths[1], error, "snow by the world's line", " (the world tool's far-data step writes it)");
      in.snow_line.emplace(std::nullopt);
    } else {
      in.snow_line.emplace(std::move(*reply.result));
    }
  } else if (reply.number == tickets[2]) {
    in.cave_glows = reply.result ? ov_world::regions::parse_cave_glows(text_of(*reply.result))
                                 : std::vector<ov_world::regions::CaveGlow>{};
  } else if (reply.number == tickets[3]) {
    std::expected<ov_world::wood_shade::WoodShade, std::string> shade = std::unexpected(error);
    if (reply.result) shade = ov_world::wood_shade::WoodShade::parse(*reply.result);
    if (!shade) {
      warn(kInputPaths[3], shade.error(), "the woods' shade guessed from their trees",
           " (the world tool's regions step writes it)");
      in.wood_shade.emplace(std::nullopt);
    } else {
      in.wood_shade.emplace(std::move(*shade));
    }
  }
}

}  // namespace

std::shared_ptr<const ov_platform::LaneAttachment> build_region_map_data(
    ov_world::regions::RegionMap map, std::vector<ov_world::regions::CaveGlow> glows,
    std::optional<ov_world::wood_shade::WoodShade> wood_shade, const std::vector<std::uint8_t>* snow_line) {
  // All changes to the map come before it is wrapped, because the attachment shares it as const.
  map.glows = std::move(glows);
  map.wood_shade = std::move(wood_shade);
  // Null means the read failed, which `take_answer` has already reported, so no second warning
  // follows here.
  if (snow_line != nullptr) {
    auto grid = ov_world::snow::read_snow_line_file(*snow_line);
    if (grid) {
      map.snow.set_grid(std::move(*grid));
    } else {
      warn(kInputPaths[1], grid.error(), "snow by the world's line", "");
    }
  }
  return ov_platform::LaneAttachment::make(std::make_shared<const ov_world::regions::RegionMap>(std::move(map)));
}

void load_cover_inputs(ov_ecs::ResMut<CoverInputs> inputs, ov_ecs::ResMut<ov_world::regions::RegionMapSet> set_param,
                       ov_ecs::Res<ov_world::MenusOnly> menus_only) {
  if (menus_only->value || set_param->loaded) return;
  CoverInputs& in = *inputs;
  ov_world::regions::RegionMapSet& set = *set_param;
  if (!in.reader) {
    // A world without a data folder has no files to wait for: loaded, without a map.
    set.loaded = true;
    return;
  }
  if (!in.tickets) {
    // The order must match `kInputPaths`, since `take_answer` tells the files apart by ticket
    // index.
    in.tickets = {in.reader->request(kInputPaths[0]), in.reader->request(kInputPaths[1]),
                  in.reader->request(kInputPaths[2]), in.reader->request(kInputPaths[3])};
  }
  for (ov_platform::assets::AssetReply& reply : in.reader->collect()) take_answer(in, reply);
  if (!(in.regions && in.snow_line && in.cave_glows && in.wood_shade)) return;
  // Set even without a map, so that systems waiting on it go on with no region data.
  set.loaded = true;
  if (*in.regions) {
    set.data = build_region_map_data(std::move(**in.regions), std::move(*in.cave_glows), std::move(*in.wood_shade),
                                     *in.snow_line ? &**in.snow_line : nullptr);
  }
  // The slots are emptied only after the join, which reads the snow line bytes through a pointer
  // into `in`.
  in.regions.reset();
  in.snow_line.reset();
  in.cave_glows.reset();
  in.wood_shade.reset();
}

void install(ov_ecs::World& world, ov_ecs::Schedule& schedule, ov_platform::assets::Assets reader) {
  CoverInputs inputs;
  inputs.reader = std::move(reader);
  world.insert_resource(std::move(inputs));
  world.init_resource<ov_world::regions::RegionMapSet>();
  schedule.add_systems(ov_ecs::system<load_cover_inputs>());
}

}  // namespace ov_app::cover
