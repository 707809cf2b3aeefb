#include "ov_app/present/lights/lamps.hpp"

#include "ov_base/math.hpp"
#include "ov_base/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ov_app::lights {
namespace {

LampInputs at_time(double t) {
  LampInputs in;
  in.time_of_day = t;
  return in;
}

LightSet with_lamps(std::vector<Lamp> lamps) {
  LightSet set;
  set.file_lamps = std::move(lamps);
  lights_setup(set);
  return set;
}

TEST(SelectLamps, AtNoonOnlyFlamesBurnAtTheirDayPower) {
  LightSet set = with_lamps({Lamp{10, 0, 0, false}, Lamp{20, 2, 0, true}});
  LampInputs in = at_time(0.23);
  in.weather.clouds = 0.8f;  // gloom 0.35·smooth(0.2) ≈ 0.037: still below 0.1
  select_lamps_at(set, in);
  EXPECT_EQ(set.block.night, 0.0f);
  EXPECT_EQ(set.block.lamp_level, 0.0f);
  EXPECT_FLOAT_EQ(set.block.hour, 12.0f);
  const double v = 0.37 * 20.0;
  const double flicker = 0.86 + 0.09 * std::sin(11.3 * v) + 0.05 * std::sin(23.7 * v + 1.3);
  EXPECT_FLOAT_EQ(set.block.lamp_colors[0][0], static_cast<float>(0.45 * 11.0 * flicker));
  EXPECT_FLOAT_EQ(set.block.lamp_colors[0][1], static_cast<float>(0.323 * 0.45 * 11.0 * flicker));
  EXPECT_EQ(set.block.lamps[0], (std::array<float, 4>{20.0f, 2.4f, 0.0f, 12.0f}));
  EXPECT_EQ(set.block.lamp_colors[1], (std::array<float, 4>{})) << "the lamp is not lit by day";
  EXPECT_EQ(set.block.off_factor, 0.12f);
  EXPECT_EQ(set.block.gloom_gain, 0.42f);
}

TEST(SelectLamps, HoursRunFromFourToTwentyEight) {
  struct Case {
    double t;
    float hour;
  };
  for (const Case c : {Case{0.73, 24.0f}, Case{0.9, 4.08f}, Case{0.7, 23.28f}, Case{-0.27, 24.0f}, Case{0.89, 27.84f}}) {
    LightSet set;
    select_lamps_at(set, at_time(c.t));
    EXPECT_NEAR(set.block.hour, c.hour, 1e-4) << c.t;
    EXPECT_GE(set.block.hour, 4.0f);
    EXPECT_LT(set.block.hour, 28.0f);
  }
}

TEST(SelectLamps, FlamesRankAtSevenTenthsOfTheirDistanceAndTiesKeepTheLowerIndex) {
  LightSet set = with_lamps({Lamp{36, 0, 0, false}, Lamp{0, 0, 50, true}, Lamp{0, 0, -36, false}});
  select_lamps_at(set, at_time(0.7));  // full night
  EXPECT_EQ(set.block.night, 1.0f);
  EXPECT_EQ(set.block.lamps[0][2], 50.0f) << "key 35 beats 36";
  EXPECT_EQ(set.block.lamps[1][0], 36.0f) << "equal keys: index 0 before index 2";
  EXPECT_EQ(set.block.lamps[2][2], -36.0f);
  EXPECT_EQ(set.block.lamps[0][3], 12.0f);
  EXPECT_EQ(set.block.lamps[1][3], 9.0f);
  EXPECT_FLOAT_EQ(set.block.lamps[1][1], -0.2f);
  EXPECT_EQ(set.block.lamp_colors[3], (std::array<float, 4>{}));
}

TEST(SelectLamps, NineFlamesLeaveTheFarthestOutAndSixtyMetresIsNeverLit) {
  std::vector<Lamp> lamps;
  for (int k = 0; k < 9; ++k) lamps.push_back(Lamp{0, 0, 5.0 * (9 - k), true});  // the farthest first
  lamps.push_back(Lamp{60, 0, 0, true});
  LightSet set = with_lamps(lamps);
  LampInputs in = at_time(0.7);
  in.focus = {0, 0, 0};
  select_lamps_at(set, in);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(set.block.lamps[k][2], 5.0f * static_cast<float>(k + 1)) << k;
  LightSet alone = with_lamps({Lamp{60, 0, 0, true}});
  select_lamps_at(alone, in);
  EXPECT_EQ(alone.block.lamp_colors[0], (std::array<float, 4>{}));
}

// The lamps the choice keeps by its definition, in slot order: every candidate keyed by `hypot`, all of them
// sorted by key, then index, the first eight kept.
std::vector<std::uint32_t> chosen_by_hypot(const std::vector<Lamp>& lamps, std::array<double, 2> focus) {
  std::vector<std::pair<double, std::uint32_t>> keys;
  for (std::uint32_t k = 0; k < lamps.size(); ++k) {
    const double d = std::hypot(lamps[k].x - focus[0], lamps[k].z - focus[1]);
    if (d < kLampRange) keys.emplace_back(lamps[k].flame ? 0.7 * d : d, k);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<std::uint32_t> out;
  for (std::size_t k = 0; k < std::min<std::size_t>(keys.size(), 8); ++k) out.push_back(keys[k].second);
  return out;
}

TEST(SelectLamps, NearTiesAreOrderedByTheExactDistanceThenTheIndex) {
  // Rings of lamps at one radius in many directions, with flames at 1/0.7 of it among them: their distances
  // differ only in the last bits, so which eight burn, and in which slots, hangs on those bits. Each lamp's
  // height is its index, which names it in its slot.
  struct Case {
    double radius;
    std::array<double, 2> focus;
  };
  int orders_differing_by_square_root = 0;
  for (const Case c : {Case{7.0, {0, 0}}, Case{21.0, {40, 30}}, Case{29.3, {-6100.25, 3333.5}}, Case{33.0, {1e5, -2e5}},
                       Case{38.4, {12.5, 1024.75}}, Case{54.999999, {0, 0}}, Case{1e-170, {0, 0}}}) {
    std::vector<Lamp> lamps;
    for (int k = 0; k < 40; ++k) {
      const bool flame = k % 5 == 4;
      const double r = flame ? c.radius / 0.7 : c.radius;
      const double a = 0.1 + 0.37 * k;
      lamps.push_back(Lamp{c.focus[0] + r * ov_base::cos(a), static_cast<double>(lamps.size()),
                           c.focus[1] + r * ov_base::sin(a), flame});
    }
    LightSet set = with_lamps(lamps);
    LampInputs in = at_time(0.7);
    in.focus = {c.focus[0], 0, c.focus[1]};
    in.origin = in.focus;
    select_lamps_at(set, in);
    const std::vector<std::uint32_t> expected = chosen_by_hypot(lamps, c.focus);
    for (std::size_t k = 0; k < 8; ++k) {
      if (k >= expected.size()) {
        EXPECT_EQ(set.block.lamp_colors[k], (std::array<float, 4>{})) << c.radius << " slot " << k;
        continue;
      }
      const Lamp& lamp = lamps[expected[k]];
      EXPECT_EQ(set.block.lamps[k][1], static_cast<float>(lamp.y + (lamp.flame ? 0.4 : -0.2)))
          << c.radius << " slot " << k << " should hold lamp " << expected[k];
    }
    // The same choice keyed by the square root of the summed squares: the rings must hold near ties that it
    // orders otherwise, or they would not show the difference.
    std::vector<std::pair<double, std::uint32_t>> rough;
    for (std::uint32_t k = 0; k < lamps.size(); ++k) {
      const double dx = lamps[k].x - c.focus[0], dz = lamps[k].z - c.focus[1];
      const double d = std::sqrt(dx * dx + dz * dz);
      if (d < kLampRange) rough.emplace_back(lamps[k].flame ? 0.7 * d : d, k);
    }
    std::sort(rough.begin(), rough.end());
    rough.resize(std::min<std::size_t>(rough.size(), 8));
    std::vector<std::uint32_t> rough_order;
    for (const auto& [key, index] : rough) rough_order.push_back(index);
    if (rough_order != expected) ++orders_differing_by_square_root;
  }
  EXPECT_GE(orders_differing_by_square_root, 3);
}

TEST(SelectLamps, ScatteredLampsAreChosenAsTheExactDistancesChoose) {
  // Lamps strewn over the range and past it, flames among them, some on the range's edge and a few within
  // 1e-160 m of the focus (their squares underflow), around focuses near and far from the world's middle.
  ov_base::Mulberry32 rng(4051);
  for (int round = 0; round < 60; ++round) {
    const std::array<double, 2> focus = {rng.jitter(-1.0, 1.0) * std::ldexp(1.0, round % 20),
                                         rng.jitter(-1.0, 1.0) * std::ldexp(1.0, round % 20)};
    std::vector<Lamp> lamps;
    const int count = 1 + round * 7 % 120;
    for (int k = 0; k < count; ++k) {
      const double a = rng.jitter(0.0, 6.283);
      double r = rng.jitter(0.0, 70.0);
      if (k % 11 == 3) r = kLampRange * (1.0 - 1e-13 * static_cast<double>(k % 3));
      if (round % 9 == 4 && k % 4 == 0) r = 1e-160 * static_cast<double>(k + 1);
      lamps.push_back(Lamp{focus[0] + r * ov_base::cos(a), static_cast<double>(lamps.size()),
                           focus[1] + r * ov_base::sin(a), k % 3 == 1});
    }
    LightSet set = with_lamps(lamps);
    LampInputs in = at_time(0.7);
    in.focus = {focus[0], 0, focus[1]};
    in.origin = in.focus;
    select_lamps_at(set, in);
    const std::vector<std::uint32_t> expected = chosen_by_hypot(lamps, focus);
    for (std::size_t k = 0; k < 8; ++k) {
      if (k >= expected.size()) {
        EXPECT_EQ(set.block.lamp_colors[k], (std::array<float, 4>{})) << "round " << round << " slot " << k;
        continue;
      }
      const Lamp& lamp = lamps[expected[k]];
      EXPECT_EQ(set.block.lamps[k][1], static_cast<float>(lamp.y + (lamp.flame ? 0.4 : -0.2)))
          << "round " << round << " slot " << k << " should hold lamp " << expected[k];
    }
  }
}

TEST(SelectLamps, PositionsAreRelativeToTheRenderOriginAndFollowTheFocus) {
  LightSet set = with_lamps({Lamp{1000, 5, 2000, true}, Lamp{0, 0, 0, true}});
  LampInputs in = at_time(0.7);
  in.focus = {1010, 0, 2000};
  in.origin = {1024, 0, 1984};
  select_lamps_at(set, in);
  EXPECT_EQ(set.block.lamps[0], (std::array<float, 4>{-24.0f, 5.4f, 16.0f, 12.0f}));
  EXPECT_EQ(set.block.lamp_colors[1], (std::array<float, 4>{})) << "the lamp at the world origin is out of range";
}

TEST(SelectLamps, EverySlotFlickersByTheTwoSinesOfItsOwnLampAndTheClock) {
  // Eight lamps and flames at places and clocks whose flicker angles fall in every quadrant, near the world
  // origin and thousands of metres out: each slot's colour is the formula's, bit for bit, with `ov_base::sin`.
  struct Case {
    double clock;
    std::array<double, 2> focus;
  };
  for (const Case c : {Case{0.0, {0, 0}}, Case{1.0, {0, 0}}, Case{12345.678, {0, 0}}, Case{3.7, {7000, -5200}},
                       Case{86400.25, {-15000, 9000}}}) {
    std::vector<Lamp> lamps;
    for (int k = 0; k < 8; ++k) {
      const double a = 0.7 * k;
      lamps.push_back(Lamp{c.focus[0] + 6.0 * k * std::cos(a), 1.5 * k, c.focus[1] + 6.0 * k * std::sin(a), k % 3 == 0});
    }
    LightSet set = with_lamps(lamps);
    LampInputs in = at_time(0.49);  // dusk: night between 0 and 1, so both kinds burn
    in.focus = {c.focus[0], 0, c.focus[1]};
    in.clock = c.clock;
    select_lamps_at(set, in);
    const double night = 1.0 - smooth01(2.0 * daylight(0.49) - 0.2);  // clear weather: the lamp level too
    ASSERT_GT(night, 0.0);
    ASSERT_LT(night, 1.0);
    for (int k = 0; k < 8; ++k) {
      // The slot's lamp, by its place (flames rank nearer, so slots and list order differ).
      const auto found = std::find_if(lamps.begin(), lamps.end(), [&](const Lamp& l) {
        return static_cast<float>(l.x) == set.block.lamps[k][0] && static_cast<float>(l.z) == set.block.lamps[k][2];
      });
      ASSERT_NE(found, lamps.end()) << "slot " << k;
      const Lamp& lamp = *found;
      ASSERT_EQ(set.block.lamps[k][1], static_cast<float>(lamp.y + (lamp.flame ? 0.4 : -0.2))) << k;
      const double v = 0.37 * lamp.x + c.clock + 0.11 * lamp.z;
      const double flicker = 0.86 + 0.09 * ov_base::sin(11.3 * v) + 0.05 * ov_base::sin(23.7 * v + 1.3);
      const double power = lamp.flame ? (0.45 + 0.55 * night) * 11.0 : 3.2 * night;
      const double intensity = power * flicker;
      EXPECT_EQ(set.block.lamp_colors[k], (std::array<float, 4>{static_cast<float>(intensity),
                                                                 static_cast<float>(0.323 * intensity),
                                                                 static_cast<float>(0.0648 * intensity), 0.0f}))
          << "slot " << k << " at clock " << c.clock;
    }
  }
}

TEST(SelectLamps, GloomLightsLampsByDay) {
  LightSet set = with_lamps({Lamp{3, 0, 4, false}});
  LampInputs in = at_time(0.2);
  in.weather.rain = 1.0f;
  select_lamps_at(set, in);
  EXPECT_FLOAT_EQ(set.block.gloom, 0.55f);
  EXPECT_FLOAT_EQ(set.block.lamp_level, 0.42f);
  EXPECT_GT(set.block.lamp_colors[0][0], 0.0f);
}

TEST(SelectLamps, TheFirePlacesBecomeFlamesOnceTheSoundPlacesAreRead) {
  sound_places::SoundPlacesFiles sounds;
  sounds.places.braziers = {{3.0, 1.0, 4.0}, {70.0, -2.0, 5.0}};
  struct Case {
    const char* what;
    bool read;
    bool given;
    bool already_set;
    bool takes;
  };
  for (const Case& c : {Case{"read", true, true, false, true}, Case{"still reading", false, true, false, false},
                        Case{"no sound places", true, false, false, false},
                        Case{"set already", true, true, true, false}}) {
    LightSet set = with_lamps({Lamp{1, 1, 1, false}});
    if (c.already_set) lights_from_values(set, {});
    sounds.loaded = c.read;
    EXPECT_EQ(take_fire_places(set, c.given ? &sounds : nullptr), c.takes) << c.what;
    if (!c.takes) {
      EXPECT_EQ(set.lamps.size(), 1u) << c.what;
      continue;
    }
    EXPECT_EQ(set.lamps, (std::vector<Lamp>{Lamp{1, 1, 1, false}, Lamp{3.0, 2.25, 4.0, true},
                                            Lamp{70.0, -0.75, 5.0, true}}));
    EXPECT_FALSE(take_fire_places(set, &sounds)) << "taken once";
    // By day only the flames burn: the fire place at 5 m is the first lamp lit.
    select_lamps_at(set, at_time(0.23));
    EXPECT_EQ(set.block.lamps[0], (std::array<float, 4>{3.0f, 2.65f, 4.0f, 12.0f}));
  }
}

}  // namespace
}  // namespace ov_app::lights
