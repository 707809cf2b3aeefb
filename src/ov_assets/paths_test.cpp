/*
 * Runs baked_model_path over a table of names and compares both halves of each result, including
 * names with an empty stem.
 */
#include "ov_assets/paths.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ov_assets {
namespace {

TEST(BakedModelPath, SplitsAtTheFirstHashAndKeepsTheStemsSlashes) {
  struct Case {
    std::string_view name;
    std::string_view path;
    std::optional<std::string> variant;
  };
  // An empty variant ("rock/a#") and none ("rock/a") are different results, which comparing the
  // optionals keeps apart.
  const std::vector<Case> cases = {
      {"rock/a", "baked/rock/a.glb", std::nullopt},
      {"rock/a#", "baked/rock/a.glb", ""},
      {"a#b#c", "baked/a.glb", "b#c"},
      {"", "baked/.glb", std::nullopt},
      {"town/kit#far", "baked/town/kit.glb", "far"},
      {"boat/rowboat", "baked/boat/rowboat.glb", std::nullopt},
      {"#v1", "baked/.glb", "v1"},
  };
  for (const Case& c : cases) {
    const BakedModelPath got = baked_model_path(c.name);
    EXPECT_EQ(got.path, c.path) << c.name;
    EXPECT_EQ(got.variant, c.variant) << c.name;
  }
}

}  // namespace
}  // namespace ov_assets
