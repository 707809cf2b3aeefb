// This file defines `EmptyWorld`, the world access every new simulation starts with: an endless flat plain
// at height 0 with no chunks, caves, water, solids, bounds or rooms. The application replaces it with the
// plain terrain world or the world with realm interiors before the first tick; until then, and in a world
// where nobody replaces it, the simulation runs on this plain.
#pragma once

#include "ov_sim/ground.hpp"

#include <vector>

namespace ov_sim {

// The flat, empty world. Nothing writes its fields: the solid list stays empty and the height 0.0.
class EmptyWorld : public ground::WorldAccess {
 public:
  double height_at(double x, double z) const override;
  std::optional<ground::CaveHeights> cave_heights_at(double x, double z) const override;
  bool caves_near(double x, double z, double r) const override;
  std::optional<double> water_level_at(double x, double z) const override;
  std::uint8_t ground_class_at(double x, double z) const override;
  std::uint8_t second_class_at(double x, double z) const override;
  std::optional<double> raised_top_at(double x, double z, std::optional<double> cap) const override;
  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override;
  bool area_loaded(double x0, double z0, double x1, double z1) const override;
  std::optional<ground::Rect> bounds() const override;
  std::optional<ground::Circle> arena() const override;
  double cave_wall_clearance(double x, double z, double y) const override;
  bool bridge_blocks(double x0, double z0, double x1, double z1, double y, bool under_check) const override;
  std::pair<std::optional<ground::Rect>, std::optional<ground::Circle>> bounds_with(
      std::optional<ground::Circle> circle) const override;
  void segments_near(double x, double z, double r, std::vector<ground::Segment>& out) const override;
  void doors_near(double x, double y, double z, double r, std::vector<ground::DoorHit>& out) const override;
  void chests_near(double x, double y, double z, double r, std::vector<ground::Chest>& out) const override;
  std::optional<ground::RoomHit> room_at(double x, double y, double z) const override;
  double edge_margin() const override;
  bool near_way(double x, double z) const override;
  void insert_chunk(ground::SharedChunk chunk) override;
  void remove_chunk(std::int32_t i, std::int32_t j) override;
  std::optional<ground::CaveHeights> cave_span_near(double x, double z) const override;
  std::optional<ground::CaveSpan> cave_span_over(double x, double z, double ground) const override;
  std::optional<ground::CaveSpan> cave_span(double x, double z) const override;
  double floor_height(double x, double z, std::optional<double> body) const override;
  double floor_height_with(double x, double z, std::optional<double> body,
                           std::optional<ground::CaveHeights> cave) const override;
  double raise_by_deck(double x, double z, double h, std::optional<double> body) const override;
  double stand_height(double x, double z) const override;
  double support_height(double x, double z, double y) const override;
  double roof_above(double x, double z, double y) const override;
  bool in_ground(double x, double y, double z) const override;
  bool under_roof(double x, double z, double y) const override;
  bool open_water(double x, double z) const override;
  double water_depth(double x, double z, double y) const override;
  double slope(double x, double z, double y) const override;
  std::pair<bool, double> too_steep(double x, double z, double y) const override;
  ground::Surface arena_surface(double x, double z) const override;
  ground::Surface surface_at(double x, double y, double z) const override;
  bool may_place(double x, double z) const override;
  bool outside_bounds(double x, double z, double margin) const override;

 private:
  std::vector<ground::Solid> solids_;
  double height_ = 0.0;
};

}  // namespace ov_sim
