// The sample wood seen from 320 m: its oaks' crowns drawn as impostor cards baked by the frame sync's models
// hand-over, and the pixels those cards cover against those the same oaks cover as meshes.
#include "ov_app/testing/wood_scene.hpp"

#include "ov_render/face/renderer.hpp"
#include "ov_render/frame/details/frame.hpp"
#include "ov_render/frame/details/frame_models.hpp"
#include "ov_render/passes/models/groups.hpp"
#include "ov_render/testing/offscreen.hpp"
#include "ov_render/testing/shots/shots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ov_app::testing {
namespace {

using Texels = std::vector<std::array<float, 4>>;

// The pixels of `shot` that differ from the bare sky of `bare` (by more than a hundredth in a channel).
std::size_t covered(const Texels& shot, const Texels& bare) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < shot.size() && i < bare.size(); ++i) {
    float most = 0.0f;
    for (int k = 0; k < 3; ++k) most = std::max(most, std::abs(shot[i][k] - bare[i][k]));
    if (most > 0.01f) ++n;
  }
  return n;
}

// Two frames of the wood from `distance` m in `r` (the lens narrowed with the distance, so the wood spans the
// same share of the picture), and the picture.
Texels wood_from(ov_render::Renderer& r, float distance) {
  ov_render::frame(r, wood_input(r, distance));
  ov_render::frame(r, wood_input(r, distance));
  r.device.poll(ov_gpu::PollType::Wait);
  return ov_render::shots::read_rgba16f(r, r.hdr_scene);
}

// One step nearer than the cards: inside the distance at which the meshes give way to them.
constexpr float kNearer = 130.0f;

TEST(SampleWood, FromBeyond300MetresTheOaksAreCardsCoveringAboutThePixelsOfTheirMeshes) {
  auto with_cards = ov_render::testing::offscreen_renderer(256, 256);
  draw_sample_wood(*with_cards, WoodLook::Cards);
  const std::uint32_t card_draws = ov_render::frame_stats(*with_cards).card_draws;
  const Texels cards = ov_render::shots::read_rgba16f(*with_cards, with_cards->hdr_scene);
  const Texels nearer = wood_from(*with_cards, kNearer);
  const std::uint32_t nearer_card_draws = ov_render::frame_stats(*with_cards).card_draws;
  // The sky alone in the same renderer: the wood's group taken away.
  ov_render::models::remove_instance_group(ov_render::renderer_models(*with_cards).state.groups, kWoodGroup);
  const Texels bare = wood_from(*with_cards, kWoodDistance);
  EXPECT_EQ(ov_render::frame_stats(*with_cards).card_draws, 0u);
  const Texels bare_nearer = wood_from(*with_cards, kNearer);

  // The same oaks uploaded without the bake: meshes at every distance.
  auto with_meshes = ov_render::testing::offscreen_renderer(256, 256);
  draw_sample_wood(*with_meshes, WoodLook::Meshes);
  EXPECT_EQ(ov_render::frame_stats(*with_meshes).card_draws, 0u) << "nothing baked, nothing drawn as a card";
  const Texels meshes = ov_render::shots::read_rgba16f(*with_meshes, with_meshes->hdr_scene);

  EXPECT_GT(card_draws, 0u) << "the oaks' crowns are drawn as cards this far out";
  EXPECT_EQ(nearer_card_draws, 0u) << "at " << kNearer << " m the oaks are meshes";
  const std::size_t by_cards = covered(cards, bare), by_meshes = covered(meshes, bare),
                    by_nearer_meshes = covered(nearer, bare_nearer);
  ASSERT_GT(by_meshes, 500u) << "the wood fills a good part of the picture";
  const struct {
    const char* what;
    std::size_t meshes;
  } against[] = {{"the meshes one step nearer", by_nearer_meshes}, {"the meshes at the same distance", by_meshes}};
  for (const auto& a : against) {
    const double ratio = static_cast<double>(by_cards) / static_cast<double>(a.meshes);
    EXPECT_GT(ratio, 0.8) << by_cards << " pixels by the cards, " << a.meshes << " by " << a.what;
    EXPECT_LT(ratio, 1.25) << by_cards << " pixels by the cards, " << a.meshes << " by " << a.what;
  }
  EXPECT_EQ(with_cards->health->gpu_errors.load(), 0u);
  EXPECT_EQ(with_meshes->health->gpu_errors.load(), 0u);
}

}  // namespace
}  // namespace ov_app::testing
