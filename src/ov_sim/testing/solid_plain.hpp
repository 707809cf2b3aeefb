// This file defines `SolidPlain`, a test world for the steering and vaulting of fighters: the empty plain with
// a list of solids the test sets down, an optional play square, and optionally a terrain of its own (heights
// and steepness as functions of the point).
//
//   SolidPlain world;
//   world.add({.x = 0.65, .z = 0.0, .radius = 0.1, .top = 1.0});
//   world.terrain = [](double x, double) { return x >= 0.6 ? 1.2 : 0.0; };
#pragma once

#include "ov_sim/empty_world.hpp"

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace ov_sim::testing {

// A solid as a test sets it down: a cylinder from `base` to `top` (+infinity for no top).
struct SolidSpec {
  double x = 0.0;
  double z = 0.0;
  double radius = 0.3;
  double base = 0.0;
  double top = 2.0;
  std::uint8_t climb = 0;      // 1 rough, 2 cannot be stood on
  std::uint8_t base_kind = 0;  // 1: hangs clear of the ground
};

class SolidPlain : public EmptyWorld {
 public:
  std::vector<ground::Solid> solids;
  std::optional<ground::Rect> rect;
  std::function<double(double, double)> terrain;  // ground height; flat 0 when empty
  std::function<double(double, double)> steep;    // rise per metre; 0 when empty

  void add(const SolidSpec& s) {
    ground::Solid solid{};
    solid.x = s.x;
    solid.z = s.z;
    solid.radius = s.radius;
    solid.base = s.base;
    solid.top = s.top;
    solid.id = static_cast<std::uint32_t>(solids.size() + 1);
    solid.climb = static_cast<ov_world::chunk_data::ClimbSurface>(s.climb);
    solid.base_kind = static_cast<ov_world::chunk_data::BaseKind>(s.base_kind);
    solids.push_back(solid);
  }

  void solids_near(double x, double z, double r, std::vector<ground::Solid>& out) const override {
    out.clear();
    for (const ground::Solid& s : solids) {
      if (std::hypot(s.x - x, s.z - z) < s.radius + r) out.push_back(s);
    }
  }
  std::optional<ground::Rect> bounds() const override { return rect; }
  double height_at(double x, double z) const override { return ground_at(x, z); }
  double floor_height(double x, double z, std::optional<double>) const override { return ground_at(x, z); }
  double support_height(double x, double z, double) const override { return ground_at(x, z); }
  double stand_height(double x, double z) const override { return ground_at(x, z); }
  double slope(double x, double z, double) const override { return steep ? steep(x, z) : 0.0; }

 private:
  double ground_at(double x, double z) const { return terrain ? terrain(x, z) : 0.0; }
};

}  // namespace ov_sim::testing
