#include "ov_sim/systems/horse/acts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

namespace ov_sim::systems::horse {
namespace {

TEST(HorseActs, AHorseBehindThePlayerIsPickedOnlyWithinHalfAMetre) {
  struct Case {
    const char* name;
    double gap;
    std::uint32_t picked;
  };
  const Case cases[] = {{"0.4 m behind", 0.4, 7}, {"0.6 m behind", 0.6, 0}};
  for (const Case& c : cases) {
    // Yaw 0 faces -z; the horse stands behind, at +z.
    const std::vector<GatheredHorse> horses = {{.z = 0.7 + c.gap, .radius = 0.7, .id = 7}};
    EXPECT_EQ(pick_faced_horse(0.0, 0.0, 0.0, horses, 2.2), c.picked) << c.name;
  }
  const std::vector<GatheredHorse> ahead = {{.z = -2.0, .radius = 0.7, .id = 8}, {.z = -2.0, .radius = 0.7, .id = 9}};
  EXPECT_EQ(pick_faced_horse(0.0, 0.0, 0.0, ahead, 2.2), 8u) << "the first of equal gaps";
}

TEST(HorseActs, BoardingTakesSeatZeroThenOneThenPassesTheBoatOver) {
  struct Case {
    const char* name;
    std::array<std::uint32_t, 2> seats;
    std::optional<SeatChoice> want;
  };
  const Case cases[] = {
      {"both free", {0, 0}, SeatChoice{0, 0}},
      {"the rower's taken", {3, 0}, SeatChoice{1, 0}},
      {"both taken", {3, 4}, std::nullopt},
  };
  for (const Case& c : cases) {
    boating::Boats boats;
    boats.list.push_back(boating::Boat{.x = 2.0, .seats = c.seats});
    EXPECT_EQ(find_seat(0.0, 0.0, 0.0, boats), c.want) << c.name;
  }
  boating::Boats far;
  far.list.push_back(boating::Boat{.x = 3.7});
  EXPECT_EQ(find_seat(0.0, 0.0, 0.0, far), std::nullopt) << "3.0159 m from the hull";
}

}  // namespace
}  // namespace ov_sim::systems::horse
