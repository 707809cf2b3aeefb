#include "ov_platform/input/pads_native.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace ov_platform::input::pads_native {
namespace {

TEST(PadDisplayName, TrimsIdsAndParenthesisedTails) {
  const struct {
    std::string_view raw;
    std::string_view shown;
  } cases[] = {
      {" 045e-028e-Pad X (USB) ", "Pad X"},
      {"(x)", "Controller"},
      {"", "Controller"},
      {"   ", "Controller"},
      {"045e-028e-Xbox 360 Controller", "Xbox 360 Controller"},
      {"ab-cd-Pad", "ab-cd-Pad"},       // the first dash is not at byte 4
      {"wxyz-0001-Pad", "wxyz-0001-Pad"},  // not hexadecimal digits
      {"BEEF-Pad", "Pad"},               // no second dash: only the id goes
      {"Pad (a) (b)", "Pad (a)"},        // cut at the last "("
      {"Pad)", "Pad)"},
  };
  for (const auto& c : cases) EXPECT_EQ(pad_display_name(c.raw), c.shown) << '"' << c.raw << '"';
}

PadReading reading(std::string_view name) {
  PadReading r;
  r.name = name;
  return r;
}

TEST(PadStateUpdate, TriggersCountFromTheirValueAndNewPadsHaveNoEdges) {
  std::optional<PadState> state;
  PadReading r = reading("Pad");
  r.pressed = 1u << 0;
  r.values[0] = 1.0f;
  EXPECT_TRUE(PadState::update(state, &r));
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->held, 1u);
  EXPECT_EQ(state->pressed, 0u);  // first frame of a pad

  r.values[6] = 0.3f;
  PadState::update(state, &r);
  EXPECT_EQ(state->held & (1u << 6), 0u);
  r.values[6] = 0.5f;  // the library does not count it as pressed, the threshold here does
  PadState::update(state, &r);
  EXPECT_EQ(state->pressed, 1u << 6);
  r.pressed = 0;
  r.values[6] = 0;
  PadState::update(state, &r);
  EXPECT_EQ(state->released, (1u << 0) | (1u << 6));

  PadReading other = reading("Other");
  other.pressed = 1u << 3;
  PadState::update(state, &other);
  EXPECT_EQ(state->name, "Other");
  EXPECT_EQ(state->pressed, 0u);
  EXPECT_EQ(state->released, 0u);

  EXPECT_FALSE(PadState::update(state, nullptr));
  EXPECT_FALSE(state.has_value());
}

TEST(PadStateUpdate, StickActivityStartsAboveHalf) {
  std::optional<PadState> state;
  PadReading r = reading("Pad");
  r.sticks[1] = -0.45f;
  EXPECT_FALSE(PadState::update(state, &r));
  r.sticks[1] = -0.55f;
  EXPECT_TRUE(PadState::update(state, &r));
}

TEST(PadFilters, DeadZonesRescaleWhatIsLeft) {
  EXPECT_EQ(filters::stick(0.05f, 0.05f), (std::array<float, 2>{0, 0}));
  const auto full = filters::stick(1.0f, 0.0f);
  EXPECT_FLOAT_EQ(full[0], 1.0f);
  // Past full deflection (a square stick's corner) nothing is scaled: the capped magnitude gives 1.
  EXPECT_EQ(filters::stick(0.8f, 0.8f), (std::array<float, 2>{0.8f, 0.8f}));
  EXPECT_NEAR(filters::stick(0.55f, 0.0f)[0], 0.5f, 1e-6f);
  EXPECT_EQ(filters::single(-0.1f), 0.0f);
  EXPECT_NEAR(filters::single(-0.55f), -0.5f, 1e-6f);
}

}  // namespace
}  // namespace ov_platform::input::pads_native
