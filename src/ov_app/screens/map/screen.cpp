/*
 * Derives three answers from the map screen's state without changing it: the world square covered,
 * the view for the geometry helpers and the amount of work still awaited.
 */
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

std::uint64_t pending_work(const MapScreen& map) {
  if (!map.open) return 0;
  const fog::MapFog& fog = map.fog;
  // A fog without a grid asks for no picture, however its flag stands.
  const bool fog_busy = fog.job.has_value() || fog.picture.has_value() || (fog.dirty && fog.side != 0);
  // The fog adds at most 1, even with a job and a finished picture together: two requests, one
  // decode, one upload and a busy fog give 5.
  return std::uint64_t{map.tiles.requests.size()} + map.tiles.arrived.size() + map.tiles.uploads.size() +
         (fog_busy ? 1 : 0);
}

}  // namespace ov_app::ui::screens::map
