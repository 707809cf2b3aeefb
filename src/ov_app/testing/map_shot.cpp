#include "ov_app/testing/map_shot.hpp"

#include "ov_app/play/feed.hpp"
#include "ov_app/play/map_opening.hpp"
#include "ov_app/sample/map_pictures.hpp"
#include "ov_app/screens/map/draw.hpp"
#include "ov_app/screens/map/interaction.hpp"
#include "ov_app/sim_link/sim_host.hpp"
#include "ov_base/fatal.hpp"
#include "ov_devices/input.hpp"
#include "ov_render/face/overlay.hpp"
#include "ov_sim/world_data.hpp"
#include "ov_world/sample/sample_world.hpp"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

namespace {

namespace sm = ov_app::ui::screens::map;

}  // namespace

sm::MapScreen sample_map_screen(bool edge, std::uint32_t width, std::uint32_t height) {
  // The sample world's game: its realm with the block's places, the knight beside his horse at his start.
  auto realm = std::make_shared<const ov_realm::Realm>(ov_world::sample::sample_world_realm());
  ov_sim::WorldOptions options;
  options.horses = true;
  play::sim_host::SimHost host = play::feed::feed_local_game(realm, options);
  ov_ecs::World& sim = host.sim.world;
  // Explored: the sample block but for its north-east corner (the pictures' land, its town and village
  // found, the fog over the rest); the waystone found, the landmark far in the unexplored east heard of.
  auto& found = sim.resource_mut<ov_sim::world_data::Found>();
  const std::uint64_t side = found.side;
  for (std::uint64_t y = 0; y < side; ++y) {
    for (std::uint64_t x = 0; x < side; ++x) {
      const double wx = found.origin + (static_cast<double>(x) + 0.5) * found.cell;
      const double wz = found.origin + (static_cast<double>(y) + 0.5) * found.cell;
      const bool block = wx > -192 && wx < 256 && wz > -192 && wz < 256;
      if (!block || (wx > 180 && wz > 180)) continue;
      const std::uint64_t k = x + y * side;
      found.explored[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
    }
  }
  found.recent.assign(1, ov_sim::world_data::kRecentOverflow);
  found.found = {0};
  found.rumoured = {0};

  sm::MapScreen map;
  map.zoom = 1.2;
  play::map_opening::MapSource source;
  if (!play::map_opening::open_map(map, source, sim, host.player, 0.6, 0)) {
    ov_base::fatal("the sample world's map did not open");
  }
  if (!map.player || !map.horse) ov_base::fatal("the sample world's knight has no horse");
  // The party's work, as the board's postings would give it: a delivery under way and a bounty done.
  play::map_opening::RealmNames names;
  sm::model::MapWorld world = play::map_opening::map_world(map, sim, host.player, names);
  world.player = std::array<double, 2>{map.player->x, map.player->z};
  sm::model::PostingView grain;
  grain.title = "Sacks of grain";
  grain.x = 150;
  grain.z = -90;
  grain.radius = 40;
  grain.id = 4101;
  grain.level = 3;
  grain.days_left = 2;
  sm::model::PostingView wolves;
  wolves.title = "Wolves";
  wolves.bounty = true;
  wolves.stage = sm::model::kDoneStage;
  wolves.paying_place = "Konungsheim";
  wolves.id = 77;
  world.postings = {grain, wolves};
  map.model = sm::model::build_model(map.places, world);
  map.sacks = {{-100, -60, false}};

  // The sample world's pictures, the top tile in slot 0; the fog picture shown over the whole grid.
  const sample::MapPicturesSource pictures = sample::sample_map_source(ov_world::sample::sample_world_realm().header);
  map.tiles.loaded = true;
  map.tiles.origin = pictures.origin;
  map.tiles.size = pictures.size;
  map.tiles.mpp = pictures.mpp;
  map.tiles.levels = pictures.levels;
  map.tiles.slots[0].key = sm::tiles::Key{pictures.levels - 1, 0, 0};
  map.fog.shown = sm::fog::FogWindow{0, 0, static_cast<std::uint32_t>(map.fog.side)};

  // One frame lays the trees out, places the marks and plans the tiles. The whole small realm fits the view at
  // every zoom, so at the edge the knight and his horse stand far west of it, past the map's area, the arrow on
  // its left edge.
  const std::array<float, 2> screen = {static_cast<float>(width), static_cast<float>(height)};
  const ov_platform::input::InputFrame nothing;
  if (edge) {
    const double west = pictures.origin - 2 * pictures.size - map.player->x;
    map.player->x += west;
    (*map.horse)[0] += west;
  }
  sm::map_screen(map, {.input = &nothing, .screen_size = screen, .dt = 0.016f});
  map.clock = 0.4f;
  return map;
}

UiShot map_shot(bool edge, std::uint32_t width, std::uint32_t height) {
  UiShot shot;
  const sm::MapScreen map = sample_map_screen(edge, width, height);
  const sample::MapPicturesSource source = sample::sample_map_source(ov_world::sample::sample_world_realm().header);
  // The top tile of the pyramid in slot 0 (page 1, the cell at 256, 0), the icon sheet in cell 0.
  shot.layers.push_back({1, 256, 0, 256, 256, shade_ground(source, 256)});
  if (auto icons = sample::map_icon_sheet(); icons) shot.layers.push_back({1, 0, 0, 256, 256, std::move(*icons)});
  shot.layers.push_back({3, 0, 0, sm::fog::kFogPixels, sm::fog::kFogPixels,
                         sm::fog::render_fog({map.fog.cells, map.fog.side, {0, 0, map.fog.side}})});
  sm::draw::draw_map(map, shot.quads, 1);

  // Outside the world, left of it: the bare parchment.
  if (!edge) shot.fills.push_back({"parchment", 40, height / 2, {214, 196, 152}});
  // The player's dot, or the arrow's disc at the edge.
  const sm::math::Point p = sm::math::screen_point(sm::view_of(map), map.player->x, map.player->z);
  if (!edge) {
    shot.fills.push_back({"player", static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y), {255, 224, 112}});
  } else {
    const double cx = map.area_origin[0] + map.area_size[0] / 2.0, cy = map.area_origin[1] + map.area_size[1] / 2.0;
    const double dx = p.x - cx, dy = p.y - cy;
    const double f = std::min((map.area_size[0] / 2.0 - 16) / std::max(std::abs(dx), 1e-6),
                              (map.area_size[1] / 2.0 - 16) / std::max(std::abs(dy), 1e-6));
    shot.fills.push_back({"edge arrow", static_cast<std::uint32_t>(cx + dx * f), static_cast<std::uint32_t>(cy + dy * f),
                          {255, 224, 112}});
  }
  // Town names: cream glyphs over their line boxes (the map's small outlined type is beyond the word reader;
  // a village's name is smaller still than the town's 14 units).
  for (const sm::math::MapMark& mark : map.marks) {
    if (mark.kind != sm::math::MapMark::Name) continue;
    const sm::math::MapPlace& place = map.places[mark.index];
    if (place.kind != "town") continue;
    const float w = ov_render::overlay::text_width(map.font, 14 * map.text_scale, place.name).first;
    // The outlined name of lower-case letters ("Konungsheim") fills about 1.6 % of its box.
    shot.texts.push_back({place.name, {mark.x, mark.y - 8.4f, w, 16.8f}, {244, 232, 200}, 0.012});
  }
  // The realm's name and status in the header, and of the side lists what the word reader reads steadily over
  // the map: "Heard of" and its entry beside the bare parchment at the edge, the done bounty's line over the
  // explored band (the small gold "Work" title it misses on both).
  if (edge) {
    shot.words = {map.realm_name, "Heard of", "Tall Rock"};
  } else {
    shot.words = {map.realm_name, "places found", "Wolves"};
  }
  return shot;
}

}  // namespace ov_app::testing
