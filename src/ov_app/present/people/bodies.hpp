// This file defines the people presenter's body models as the game step gets them: the six-row body table
// (a plain body stands in for a dressed one that failed to load), `BodyModels`, the play world's record of the
// requests and of the slots once every needed row has loaded, and the frame's step that fills them. Behind
// the menus no body model is asked for.
#pragma once

#include "ov_app/present/models/models.hpp"
#include "ov_ecs/world.hpp"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ov_app::people {

// The body table by row: 0 man, 1 dressed man, 2 dressed woman, 3 dressed child, 4 and 5 the plain woman and
// child that replace rows 2 and 3 when those fail.
inline constexpr std::array<std::string_view, 6> kBodyTable{"people/man",        "body/man_dressed",
                                                            "body/woman_dressed", "body/child_dressed",
                                                            "folk/woman",         "folk/child"};

// One filled body slot: the row and the model's facts as the registry holds them.
struct BodySlot {
  std::size_t row = 0;
  std::uint32_t model = 0;  // the registry's slot
  std::vector<std::string> part_names;
  std::vector<models::PartBounds> part_bounds;
  std::uint64_t variant_count = 0;
};

// Resource of the play world: the body requests and, once set, the slots handed to the people presenter.
// (The people presenter's own record takes these fields when it lands.)
struct BodyModels {
  bool requested = false;  // the four base bodies were asked for
  bool set = false;        // every needed row loaded; `slots` holds them
  std::vector<BodySlot> slots;
};

// The slot of table row `row` when its model has finished loading.
std::optional<BodySlot> load_body(const models::ModelRegistry& registry, std::size_t row);

// One frame's try at the slots: rows 0 and 1, then 2 (or 4 when row 2 failed, asking for it), then 3 (or 5
// likewise); none while a needed row is still loading.
std::optional<std::vector<BodySlot>> fill_body_slots(models::ModelRegistry& registry);

// The game step's body work: the four base bodies asked for outside the menus, then the slots filled until
// they are set. Needs `BodyModels`, `ModelRegistry` and `MenusOnly`.
void update_bodies(ov_ecs::World& play_world);

}  // namespace ov_app::people
