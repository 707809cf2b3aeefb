// This file defines the boats' three models: the rowboat's hull, its oar and the rower, each by its name (file
// "baked/" + name + ".glb") and the key the boats draw it by. The boats presenter loads them and the sample
// world writes them, in this order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ov_assets::boat_models {

// One boat model: its name and the key the boats draw it by.
struct BoatModel {
  std::string_view name;
  std::uint32_t key = 0;
};
inline constexpr std::size_t kHullModel = 0, kOarModel = 1, kManModel = 2;
inline constexpr std::array<BoatModel, 3> kBoatModels{{
    {"boat/rowboat", 0xB0A70000u},
    {"boat/oar", 0xB0A70001u},
    {"people/man", 0xB0A70002u},
}};

}  // namespace ov_assets::boat_models
