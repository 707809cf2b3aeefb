/*
 * Gathers what the world map shows from the simulation and opens the map screen on it. `open_map`
 * sets the player and horse marks, rebuilds the stored places when the realm object has changed,
 * and then has the model built from those places and the answer of `map_world`. The sacks and the
 * fog follow, and the screen is reset last. `map_world` reads the waystones and realm name out of
 * the map, so these must be filled before it is called.
 */
#include "ov_app/play/map_opening.hpp"

#include "ov_app/screens/map/interaction.hpp"
#include "ov_app/screens/map/model.hpp"
#include "ov_base/fatal.hpp"
#include "ov_realm/queries.hpp"
#include "ov_sim/components.hpp"
#include "ov_sim/ids.hpp"
#include "ov_sim/lookups.hpp"
#include "ov_sim/records/postings_board.hpp"
#include "ov_sim/riding.hpp"
#include "ov_sim/view/death.hpp"
#include "ov_sim/view/postings_view.hpp"
#include "ov_sim/world_data.hpp"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace ov_app::play::map_opening {
namespace {

namespace sm = ui::screens::map;

// The names are copied into strings of their own, so the list does not lean on the realm's text.
std::vector<sm::model::NamedPoint> waystones_of(const ov_realm::Realm& realm) {
  std::vector<sm::model::NamedPoint> out;
  out.reserve(realm.discovery_sites.size());
  for (const ov_realm::DiscoverySite& w : realm.discovery_sites) {
    out.push_back({w.position.x, w.position.z, std::string(realm.text(w.name))});
  }
  return out;
}

std::vector<sm::math::MapPlace> places_of(const ov_realm::Realm& realm,
                                          const std::vector<sm::model::NamedPoint>& waystones) {
  std::vector<sm::model::Site> sites;
  sites.reserve(realm.sites.size());
  for (const ov_realm::RealmSite& s : realm.sites) {
    sites.push_back({s.x, s.z, std::string(realm.text(s.name)), std::string(realm.text(s.text_c)),
                     std::string(realm.text(s.kind)), s.value});
  }
  return sm::model::build_places(sites, waystones);
}

// The party's taken postings as the map lists them, in the order taken; none without trade data or gear.
std::vector<sm::model::PostingView> postings_of(const ov_ecs::World& sim, std::uint32_t player) {
  std::vector<sm::model::PostingView> out;
  for (const ov_sim::systems::postings::BoardEntry& entry : ov_sim::view::taken_postings_of(sim, player)) {
    sm::model::PostingView view;
    view.title = entry.title;
    view.paying_place = entry.town;
    view.x = entry.shown_x;
    view.z = entry.shown_z;
    view.radius = entry.radius;
    view.id = entry.id;
    // A value other than 1 counts as no bounty.
    view.bounty = entry.bounty == 1;
    view.type = entry.kind;
    view.level = entry.level;
    view.stage = entry.line_state;
    view.days_left = entry.days_left;
    out.push_back(std::move(view));
  }
  return out;
}

}  // namespace

sm::model::MapWorld map_world(const sm::MapScreen& map, const ov_ecs::World& sim, std::uint32_t player,
                              RealmNames& names) {
  const auto& realm_data = sim.resource<ov_sim::world_data::Realm>();
  // A caller has to check for a realm first, as `open_map` does by returning false before it gets
  // here.
  if (!realm_data) ov_base::fatal("the map's world read without a realm");
  const ov_realm::Realm& realm = *realm_data.realm;
  const auto& found = sim.resource<ov_sim::world_data::Found>();
  // Both lists are emptied and filled completely before the answer is pointed at them. Adding to
  // them afterwards could move their storage and leave the answer pointing at freed memory.
  names.locales.clear();
  names.locales.reserve(realm.named_points.size());
  for (const ov_realm::NamedPoint& p : realm.named_points) {
    names.locales.push_back({p.x, p.z, std::string(realm.text(p.name))});
  }
  names.areas.clear();
  names.areas.reserve(realm.waters.size());
  for (const ov_realm::Water& water : realm.waters) {
    sm::model::Area& area = names.areas.emplace_back();
    area.name = std::string(realm.text(water.name));
    area.outline.reserve(water.outline.size());
    for (const ov_realm::Point& p : water.outline) area.outline.push_back({p.x, p.z});
  }
  sm::model::MapWorld world;
  world.realm_name = map.realm_name;
  world.waystones = map.waystones;
  world.locales = names.locales;
  world.areas = names.areas;
  // Left unset when the realm has no level grid, so a reader must test it before calling. The
  // lambda keeps a reference to the realm and must not be called once the realm is gone.
  if (realm.level_grid) world.level_at = [&realm](double x, double z) { return ov_realm::level_at(realm, x, z); };
  world.explored = {found.side, found.cell, found.origin, found.explored};
  world.found_waystones = found.found;
  world.rumoured_sites = found.rumoured;
  // The player is looked up only in a world that has the id table. Without a table, an entity or a
  // body the position stays unset and the rest of the answer is still filled.
  if (const auto being = sim.get_resource<ov_sim::ids::Ids>() != nullptr ? ov_sim::find_entity(sim, player) : std::nullopt) {
    if (const auto* body = being->get<ov_sim::components::Body>()) world.player = std::array<double, 2>{body->x, body->z};
  }
  world.postings = postings_of(sim, player);
  return world;
}

bool open_map(sm::MapScreen& map, MapSource& source, const ov_ecs::World& sim, std::uint32_t player, double yaw,
              std::uint8_t device) {
  // The player and his own horse when he is not riding it.
  std::optional<std::array<double, 2>> at;
  // 0 stands for not riding, which is why the loop below tests it before comparing ids.
  std::uint32_t ridden = 0;
  const auto* ids = sim.get_resource<ov_sim::ids::Ids>();
  if (const auto being = ids != nullptr ? ov_sim::find_entity(sim, player) : std::nullopt) {
    if (const auto* body = being->get<ov_sim::components::Body>()) at = std::array<double, 2>{body->x, body->z};
    if (const auto* rider = being->get<ov_sim::riding::Rider>()) ridden = rider->horse;
  }
  std::optional<std::array<double, 2>> horse;
  if (ids != nullptr) {
    for (const auto& [id, entity] : ids->map) {
      // Passes over the player and the horse under him. The loop does not stop at a match, so with
      // several other horses of his the last one in the table's order is marked.
      if (id == player || (ridden != 0 && id == ridden)) continue;
      const std::optional<ov_ecs::EntityRef> being = ov_sim::find_entity(sim, id);
      if (!being) continue;
      const auto* h = being->get<ov_sim::riding::Horse>();
      const auto* body = being->get<ov_sim::components::Body>();
      if (h != nullptr && body != nullptr && h->owner == player) horse = std::array<double, 2>{body->x, body->z};
    }
  }
  // Written on each opening, also when nothing was found, so that a mark from an earlier opening
  // does not stay.
  map.player = at ? std::optional<sm::MapPlayer>(sm::MapPlayer{(*at)[0], (*at)[1], yaw}) : std::nullopt;
  map.horse = horse;

  const auto* realm_data = sim.get_resource<ov_sim::world_data::Realm>();
  if (realm_data == nullptr || !*realm_data) return false;
  const ov_realm::Realm& realm = *realm_data->realm;
  // Compares the realm objects and not their contents: another object with equal data still causes
  // a rebuild. Because `source` shares ownership, the old realm stays alive and a new one cannot
  // turn up at the same address. The second test covers a fresh screen used with a source that is
  // already filled.
  if (source.realm != realm_data->realm || !map.realm) {
    source.realm = realm_data->realm;
    map.waystones = waystones_of(realm);
    map.places = places_of(realm, map.waystones);
    map.realm_name = std::string(realm.text(realm.header.map_name));
    const double half = realm.header.half_extent;
    // The low edge and the extent in steps of 64: centre 0 with half extent 1024 gives -1024 and
    // 2048 / 64 = 32. Both casts drop fractions, and the maximum keeps a negative extent out of
    // the unsigned cast.
    map.realm = sm::MapRealm{static_cast<std::int32_t>(realm.header.centre - half),
                             static_cast<std::uint32_t>(std::max(0.0, 2 * half / 64.0))};
  }

  const auto& found = sim.resource<ov_sim::world_data::Found>();
  // Declared outside the call because the answer of `map_world` points into it and is read by
  // `build_model` in the next statement.
  RealmNames names;
  map.model = sm::model::build_model(map.places, map_world(map, sim, player, names));

  // The screen is kept between openings, so the old sacks are dropped before the report's are
  // added.
  map.sacks.clear();
  for (const auto& sack : ov_sim::systems::items::death::death_report(sim, player).sacks) {
    map.sacks.push_back({sack.x, sack.z, sack.held != 0});
  }
  sm::fog::sync_fog(map.fog, {found.side, found.explored, found.recent, ov_sim::world_data::kRecentOverflow});
  // Comes after the marks are set, since the opening centres the view on `map.player`.
  sm::reset_for_opening(map, device);
  return true;
}

}  // namespace ov_app::play::map_opening
