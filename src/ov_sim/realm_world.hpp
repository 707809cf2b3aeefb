// This file defines `RealmWorld`, the world access the game installs when it plays a realm: the plain
// terrain world (`PlainWorld`) with the realm's buildings added, so that interior floors and stairs count as
// ground, points inside buildings have rooms, doors learn what kind of building they open, and the realm's
// ways and its wide play area shape where wild things are placed.
//
// It answers every operation as the plain world does except raised tops (interior floors join the decks),
// doors (annotated from the realm), rooms, the second class byte (none), the edge margin (300 m) and
// nearness to ways. The plain world's composite rules (standing, support, water depth, placing) call these
// through the interface, so they take the interiors into account without being written again.
//
// Realm fields read: a building's `interior`, `origin`, `rot_cos`/`rot_sin`, `base_height`, `place`, `kind`
// and `footprint_size`; an interior's `bounds`, `floors`, `rooms` (the floor areas: `area`, `floor`, `top`,
// `link` as the area's number, `room_flag` as its flag) and `open_flag`; the header's play area (the square
// from `centre` and `half_extent`, the circle's radius `extra_value`). The table in docs/names.md
// ("The realm as the world with interiors reads it") lists them.
#pragma once

#include "ov_ecs/ecs.hpp"
#include "ov_realm/realm.hpp"
#include "ov_sim/ground.hpp"
#include "ov_sim/plain_world.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace ov_sim {

// The world of a played realm: terrain chunks and the realm's building interiors. Queries only read it;
// `insert_chunk` and `remove_chunk` need it to themselves.
class RealmWorld final : public PlainWorld {
 public:
  // A world over `realm` (which must not be null) with no chunk loaded yet: the play square is the realm's
  // square around (centre, centre), the arena circle its play circle.
  explicit RealmWorld(std::shared_ptr<const ov_realm::Realm> realm);

  const ov_realm::Realm& realm() const { return *realm_; }

  std::uint8_t second_class_at(double x, double z) const override;
  std::optional<double> raised_top_at(double x, double z, std::optional<double> cap) const override;
  void doors_near(double x, double y, double z, double r, std::vector<ground::DoorHit>& out) const override;
  std::optional<ground::RoomHit> room_at(double x, double y, double z) const override;
  double edge_margin() const override;
  bool near_way(double x, double z) const override;
  // The plain world's patch where no building with an interior may reach: interior floors are raised tops.
  std::optional<ground::PlainPatch> plain_patch(double x0, double z0, double x1, double z1,
                                                double reach) const override;

  // The indices of the buildings with an interior that may touch the disc of `radius` around (x, z),
  // ascending and each once, written into `out` (emptied first).
  void buildings_near(double x, double z, double radius, std::vector<std::uint32_t>& out) const;

 private:
  // A short list of building indices: up to 16 kept in place, more spill to the heap. Floor and room
  // queries run for every moving body each tick and usually meet one or two buildings.
  class BuildingList {
   public:
    void push(std::uint32_t index);
    std::span<std::uint32_t> items();
    void resize(std::size_t n);

   private:
    std::array<std::uint32_t, 16> inline_{};
    std::size_t size_ = 0;
    std::vector<std::uint32_t> spill_;
  };
  void collect_near(double x, double z, double radius, BuildingList& list) const;
  double reach_of(const ov_realm::RealmBuilding& building) const;
  const ov_realm::RealmInterior& interior_of(const ov_realm::RealmBuilding& building) const;
  const ov_realm::RealmBuilding& building(std::uint64_t index) const;

  std::shared_ptr<const ov_realm::Realm> realm_;
  // The buildings with an interior by 32 m cell (x, z), each list in building order.
  std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::uint32_t>> building_cells_;
  // Buildings too large for the cells (only a damaged realm has them): tested on every query instead.
  std::vector<std::uint32_t> wide_buildings_;
};

// The world with realm interiors over `realm`, boxed for the `Ground` resource.
std::unique_ptr<RealmWorld> interiors_world(std::shared_ptr<const ov_realm::Realm> realm);

// Installs `interiors_world(realm)` as the world's `Ground`, replacing (and freeing) the one before.
void install_interiors_world(ov_ecs::World& world, std::shared_ptr<const ov_realm::Realm> realm);

}  // namespace ov_sim
