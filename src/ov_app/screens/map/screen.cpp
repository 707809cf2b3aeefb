#include "ov_app/screens/map/screen.hpp"

namespace ov_app::ui::screens::map {

Extent world_extent(const MapScreen& map) {
  if (map.tiles.loaded) return {map.tiles.origin, map.tiles.size};
  if (map.realm) return {static_cast<double>(map.realm->origin), static_cast<double>(map.realm->chunks) * 64.0};
  return {-8192, 16384};
}

math::View view_of(const MapScreen& map) {
  return {.area_x = map.area_origin[0], .area_y = map.area_origin[1], .area_w = map.area_size[0],
          .area_h = map.area_size[1], .centre_x = map.centre[0], .centre_z = map.centre[1], .zoom = map.zoom};
}

}  // namespace ov_app::ui::screens::map
