#include "ov_app/sample/sample_menu_scene.hpp"

#include "ov_app/present/menu/scene.hpp"
#include "ov_assets/menu_scene.hpp"
#include "ov_assets/sample/sample_models.hpp"
#include "ov_assets/trunk/trunk.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ov_app::testing {
namespace {

// The sample world's menus stand on a scene of their own: the file reads, every group it places has its model
// among the sample models, every placement's variant is one its model has, and the file lands where the menus
// look for it.
TEST(SampleMenuScene, TheFileReadsAndPlacesOnlyTheVariantsItsFiveModelsHave) {
  const auto data = menu_scene::decode_menu_scene(sample::sample_menu_scene());
  ASSERT_TRUE(data.has_value()) << data.error();
  EXPECT_FLOAT_EQ(data->camera[0], 0.0f);
  EXPECT_FLOAT_EQ(data->camera[1], 1.7f);
  EXPECT_FLOAT_EQ(data->camera[2], 6.0f);
  EXPECT_EQ(data->points.size(), 2u);
  const std::vector<std::string> names = ov_assets::sample::sample_model_names();
  for (std::size_t g = 0; g < ov_assets::menu_scene::kModelNames.size(); ++g) {
    const std::string name(ov_assets::menu_scene::kModelNames[g]);
    ASSERT_NE(std::ranges::find(names, name), names.end()) << name;
    const auto parsed = ov_assets::trunk::parse_model_file(ov_assets::sample::sample_model(name));
    ASSERT_TRUE(parsed.has_value()) << name << ": " << parsed.error();
    if (g == 4) continue;  // the ground has no placements: it is drawn once, as it is
    EXPECT_FALSE(data->groups[g].empty()) << name;
    for (const menu_scene::ScenePlacement& p : data->groups[g]) {
      EXPECT_LT(p.variant, parsed->model.variant_count) << name;
      EXPECT_LT(p.translation[2], 6.0f) << name << ": in front of the camera";
    }
  }
  ov_platform::testing::ScratchDir dir;
  sample::write_sample_menu_scene(dir.path());
  std::ifstream in(dir.path() / ov_assets::menu_scene::kScenePath, std::ios::binary);
  const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(written, sample::sample_menu_scene());
}

}  // namespace
}  // namespace ov_app::testing
