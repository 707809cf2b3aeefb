/*
 * Checks how pending_work adds up the picture lists and the fog, and that a closed map counts
 * nothing. Each case starts from the same busy map, whose lists alone give 4, so the expected
 * numbers differ just by the open flag and the fog.
 */
#include "ov_app/screens/map/screen.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

namespace ov_app::ui::screens::map {
namespace {

// A map with two files asked for (the index and the icons), one tile being decoded and one decoded tile
// waiting for the frame sync.
MapScreen busy_map() {
  MapScreen map;
  // The numbers 0, 1 and 7 play no part in the result, since pending_work takes just the sizes of
  // the lists.
  map.tiles.requests = {{0, tiles::Index{}}, {1, tiles::Icons{}}};
  map.tiles.arrived = {{7, tiles::Tile{{0, 0, 0}}}};
  map.tiles.uploads.emplace_back();
  return map;
}

TEST(MapScreen, TheOpenMapCountsItsPicturesAndABusyFogAsPendingWork) {
  struct Case {
    const char* name;
    bool open;
    std::function<void(MapScreen&)> fog;
    std::uint64_t pending;
  };
  const Case cases[] = {
      {"closed, whatever it waits for", false, [](MapScreen& m) { m.fog.dirty = true, m.fog.side = 4; }, 0},
      {"open, the fog idle", true, [](MapScreen&) {}, 4},
      {"open, a fog picture being made", true, [](MapScreen& m) { m.fog.job = fog::MapFog::Job{3, {0, 0, 4}}; }, 5},
      {"open, a fog picture to write", true,
       [](MapScreen& m) { m.fog.picture = fog::MapFog::Finished{fog::FogPicture(16), {0, 0, 4}}; }, 5},
      {"open, a new fog picture due", true, [](MapScreen& m) { m.fog.dirty = true, m.fog.side = 4; }, 5},
      {"open, a fog without a grid", true, [](MapScreen& m) { m.fog.dirty = true; }, 4},
  };
  for (const Case& c : cases) {
    // A fresh map for each case keeps one case's fog from leaking into the next.
    MapScreen map = busy_map();
    map.open = c.open;
    c.fog(map);
    EXPECT_EQ(pending_work(map), c.pending) << c.name;
  }
  MapScreen idle;
  idle.open = true;
  EXPECT_EQ(pending_work(idle), 0u) << "an open map with nothing on its way";
}

}  // namespace
}  // namespace ov_app::ui::screens::map
