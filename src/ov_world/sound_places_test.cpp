#include "ov_world/sound_places.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace ov_world::sound_places {
namespace {

TEST(SoundPlaceKinds, AreExactWordsWithEveryOtherWordDropped) {
  struct Case {
    std::string_view word;
    std::uint8_t kind;
  };
  const Case cases[] = {
      {"frogs", 0}, {"owl", 1},          {"woodpecker", 2}, {"creak", 3},   {"water", 4}, {"bell", 5},
      {"door", 6},  {"Owl", kNoKind},    {"owl ", kNoKind}, {"", kNoKind},  {"frog", kNoKind},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(kind_from_name(c.word), c.kind);
  }
}

}  // namespace
}  // namespace ov_world::sound_places
