#include "ov_app/testing/map_shot.hpp"

#include "ov_app/testing/map_pictures.hpp"
#include "ov_app/ui/screens/map/draw.hpp"
#include "ov_render/overlay/atlas.hpp"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::testing {

namespace {

namespace sm = ov_app::ui::screens::map;

constexpr std::uint32_t kFogSide = 64;  // 64 m cells over the 4096 m square

// Explored: the western half and a round clearing around the shrine.
std::vector<std::uint8_t> explored_cells() {
  std::vector<std::uint8_t> cells(std::size_t{kFogSide} * kFogSide, 0);
  for (std::uint32_t y = 0; y < kFogSide; ++y) {
    for (std::uint32_t x = 0; x < kFogSide; ++x) {
      const double dx = x - 44.0, dy = y - 40.0;
      cells[x + y * kFogSide] = (x < 34 || dx * dx + dy * dy < 30) ? 1 : 0;
    }
  }
  return cells;
}

std::vector<std::uint8_t> as_bits(const std::vector<std::uint8_t>& cells) {
  std::vector<std::uint8_t> bits((cells.size() + 7) / 8, 0);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (cells[k] != 0) bits[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
  }
  return bits;
}

}  // namespace

sm::MapScreen sample_map_screen(bool edge, std::uint32_t width, std::uint32_t height) {
  sm::MapScreen map;
  map.open = true;
  map.area_origin = {16, 16};
  map.area_size = {static_cast<float>(width) - 32, static_cast<float>(height) - 32};
  map.zoom = 0.2;
  map.centre = {2048, 2048};
  map.clock = 0.4f;
  map.realm = sm::MapRealm{0, 64};
  map.realm_name = "Sample Vale";

  const std::vector<sm::model::NamedPoint> waystones = {{1600, 1850, "Old Stone"}, {3000, 1200, "Greywater"}};
  const std::vector<sm::model::Site> sites = {
      {1500, 1700, "Ashford", "a market town on the ford", "town", 0},
      {1100, 2350, "Kingsbridge", "", "city", 0},
      {1600, 1850, "Old Stone", "", "waystone", 0},
      {3000, 1200, "Greywater", "", "waystone", 0},
      {2816, 2560, "Saint Aud", "", "shrine", 0},
      {900, 1200, "Wolf Den", "", "camp", 2},
      {3300, 2900, "Hollow Cave", "", "cave", 0},
      {3400, 1500, "Tall Rock", "", "landmark", 0},
      {700, 2800, "Millbrook", "", "village", 0},
  };
  map.places = sm::model::build_places(sites, waystones);

  map.fog.side = kFogSide;
  map.fog.cells = explored_cells();
  map.fog.shown = sm::fog::FogWindow{0, 0, kFogSide};
  const std::vector<std::uint8_t> bits = as_bits(map.fog.cells);
  const std::vector<sm::model::NamedPoint> locales = {{1300, 1950, "Brookside"}};
  const std::vector<sm::model::Area> areas = {{{{400, 400}, {1800, 400}, {1800, 1400}, {400, 1400}}, "The Low Wold"}};
  const std::vector<std::uint32_t> found = {0};
  const std::vector<std::uint32_t> rumoured = {7, 6};
  const MapPicturesSource source = sample_map_source();

  sm::model::MapWorld world;
  world.realm_name = map.realm_name;
  world.waystones = waystones;
  world.locales = locales;
  world.areas = areas;
  world.level_at = [](double x, double) { return static_cast<std::uint32_t>(1 + x / 200); };
  world.explored = {kFogSide, 64, 0, bits};
  world.found_waystones = found;
  world.rumoured_sites = rumoured;
  const std::array<double, 2> player = edge ? std::array<double, 2>{2300, 4000} : std::array<double, 2>{1640, 1880};
  world.player = player;
  sm::model::PostingView grain;
  grain.title = "Sacks of grain";
  grain.x = 2450;
  grain.z = 2150;
  grain.radius = 220;
  grain.id = 4101;
  grain.level = 3;
  grain.days_left = 2;
  sm::model::PostingView wolves;
  wolves.title = "Wolves";
  wolves.bounty = true;
  wolves.stage = sm::model::kDoneStage;
  wolves.paying_place = "Ashford";
  wolves.id = 77;
  world.postings = {grain, wolves};
  map.model = sm::model::build_model(map.places, world);
  map.player = sm::MapPlayer{player[0], player[1], 0.6};
  map.horse = std::array<double, 2>{1480, 1760};
  map.sacks = {{1750, 2150, false}};

  map.tiles.loaded = true;
  map.tiles.origin = source.origin;
  map.tiles.size = source.size;
  map.tiles.mpp = source.mpp;
  map.tiles.levels = source.levels;
  map.tiles.slots[0].key = sm::tiles::Key{source.levels - 1, 0, 0};
  sm::tiles::plan_tiles(map.tiles,
                        {.area_x = map.area_origin[0], .area_y = map.area_origin[1], .area_w = map.area_size[0],
                         .area_h = map.area_size[1], .centre_x = map.centre[0], .centre_z = map.centre[1],
                         .zoom = map.zoom, .device_scale = 1},
                        map.tile_draws);

  const float text_scale = map.text_scale;
  const std::uint8_t font = map.font;
  auto measure = [&](std::string_view text, float size) {
    return ov_render::overlay::text_width(font, size * text_scale, text).first;
  };
  sm::math::MarkInput in;
  in.places = &map.places;
  in.place_found = map.model.place_found;
  in.found = map.model.found;
  in.here_waystone = map.model.here_waystone;
  in.hovered_place = map.hovered_place;
  const sm::math::View view = sm::view_of(map);
  const sm::math::Point p = sm::math::screen_point(view, player[0], player[1]);
  in.player = p;
  in.spot_labels = &map.model.spot_labels;
  in.view = view;
  map.marks = sm::math::place_marks(in, measure);
  return map;
}

UiShot map_shot(bool edge, std::uint32_t width, std::uint32_t height) {
  UiShot shot;
  const sm::MapScreen map = sample_map_screen(edge, width, height);
  const MapPicturesSource source = sample_map_source();
  // The top tile of the pyramid in slot 0 (page 1, the cell at 256, 0), the icon sheet in cell 0.
  shot.layers.push_back({1, 256, 0, 256, 256, shade_ground(source, 256)});
  if (auto icons = map_icon_sheet(); icons) shot.layers.push_back({1, 0, 0, 256, 256, std::move(*icons)});
  shot.layers.push_back({3, 0, 0, sm::fog::kFogPixels, sm::fog::kFogPixels,
                         sm::fog::render_fog({map.fog.cells, map.fog.side, {0, 0, map.fog.side}})});
  sm::draw::draw_map(map, shot.quads, 1);

  // Outside the world: the bare parchment.
  shot.fills.push_back({"parchment", 40, height / 2, {214, 196, 152}});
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
  // Place names: cream glyphs over their line boxes (the map's small outlined type is beyond the word reader).
  for (const sm::math::MapMark& mark : map.marks) {
    if (mark.kind != sm::math::MapMark::Name) continue;
    const sm::math::MapPlace& place = map.places[mark.index];
    if (place.kind != "town" && place.kind != "village") continue;
    const float w = ov_render::overlay::text_width(map.font, 14 * map.text_scale, place.name).first;
    shot.texts.push_back({place.name, {mark.x, mark.y - 8.4f, w, 16.8f}, {244, 232, 200}});
  }
  return shot;
}

}  // namespace ov_app::testing
