// This file defines the opening of the world map over the running simulation, `open_map`: it reads the
// player and his own horse, the realm's sites, waystones and named spots, the explored cells and the
// waystones found, the party's postings and the player's sacks, builds the map's model from them, brings the
// fog copy up to date and opens the screen centred on the player. The places are rebuilt only when the realm
// changes; the zoom is kept from the last opening.
#pragma once

#include "ov_app/screens/map/screen.hpp"
#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace ov_app::play::map_opening {

// The realm the map's places were built from.
struct MapSource {
  std::shared_ptr<const ov_realm::Realm> realm;
};

// The realm's named spots and named areas as the map's model reads them. The realm keeps no list of named
// regions; its named waters (lakes and ponds, each an outline with a name) are the areas the map labels.
struct RealmNames {
  std::vector<ui::screens::map::model::NamedPoint> locales;
  std::vector<ui::screens::map::model::Area> areas;
};

// What the map's model reads of the simulation for player `player` beside the places `map` holds: the realm's
// name, waystones, named spots and named areas (written into `names`, which must outlive the answer), its
// level query, the explored cells, the waystones found and the sites heard of, the player's position and the
// party's taken postings. The answer points into `map`, `names` and the simulation. A simulation without a
// realm stops the program.
ui::screens::map::model::MapWorld map_world(const ui::screens::map::MapScreen& map, const ov_ecs::World& sim,
                                            std::uint32_t player, RealmNames& names);

// Opens the map for simulation player `player` looking along `yaw` (radians) on input device `device`
// (0 keyboard and mouse, 1 pad, 2 touch). False, with nothing changed but the player and horse marks, when
// the simulation holds no realm.
bool open_map(ui::screens::map::MapScreen& map, MapSource& source, const ov_ecs::World& sim, std::uint32_t player,
              double yaw, std::uint8_t device);

}  // namespace ov_app::play::map_opening
