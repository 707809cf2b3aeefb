/*
 * Builds a small model record by hand, runs `fill_cull_lists` on it and compares the two cull sets
 * it leaves in the record: one for the model draws, one for the impostor cards. The last lines
 * empty the input lists and run it again on the same record.
 */
#include "ov_render/passes/models/draws.hpp"

#include "ov_render/testing/model_fixture.hpp"

#include <gtest/gtest.h>

namespace ov_render::models::draws_lists_test {
namespace {

TEST(CullLists, EveryItemAndMainViewRecordGetsOneDrawInOrder) {
  Models models;
  models.state.table.push_back(ov_render::testing::cube_slot({.radius = 2.0f, .impostor = true}));
  models.state.table.push_back(ov_render::testing::cube_slot({.radius = 1.0f, .impostor = true}));
  models.state.table.resize(3);  // slot 2 empty
  // Radius, bottom and top get three different numbers, so a mix-up between them shows in the
  // shape compared below.
  Impostor& baked = *models.state.table[0].impostors[0];
  baked.baked = true;
  baked.radius = 3.0f;
  baked.bottom = -0.5f;
  baked.top = 6.0f;
  models.state.draws[0] = {{.model_slot = 0, .mesh = 0, .first = 0, .end = 70},
                           {.model_slot = 1, .mesh = 0, .first = 70, .end = 71}};
  models.state.impostor_draws = {
      {.model_slot = 0, .part = 0, .mirror_copy = 0, .first = 0, .end = 5},   // baked
      {.model_slot = 0, .part = 0, .mirror_copy = 1, .first = 5, .end = 40},  // the mirror's: never culled
      {.model_slot = 1, .part = 0, .mirror_copy = 0, .first = 40, .end = 42},  // not baked
      {.model_slot = 2, .part = 0, .mirror_copy = 0, .first = 42, .end = 43},  // no model
      {.model_slot = 0, .part = 4, .mirror_copy = 0, .first = 43, .end = 44},  // no such impostor
  };
  // Each end is that of the last record in its list: 71 and 44. The impostor record ending at 44
  // draws nothing, yet still counts towards the end.
  const auto [model_end, card_end] = fill_cull_lists(models);
  EXPECT_EQ(model_end, 71u);
  EXPECT_EQ(card_end, 44u);

  const hiz::CullSet& set = models.cull_models;
  ASSERT_EQ(set.draws.size(), 2u);
  EXPECT_EQ(set.draws[0].count, 70u);
  EXPECT_EQ(set.draws[0].shape, (Vec4{0, 0, 0, 2}));
  EXPECT_EQ(set.args[0], (hiz::DrawArgs{36, 0, 0, 0, 0}));
  EXPECT_EQ(set.draws[1].first, 70u);
  EXPECT_EQ(set.chunks.size(), 3u);  // 70 instances make two chunks, 1 one

  const hiz::CullSet& cards = models.cull_cards;
  // Five records go in and four draws come out: the mirror's is left out altogether, so draw 1 is
  // the record starting at 40.
  ASSERT_EQ(cards.draws.size(), 4u);
  EXPECT_EQ(cards.draws[0].count, 5u);
  EXPECT_EQ(cards.draws[0].shape, (Vec4{3, -0.5f, 6, 0}));
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_EQ(cards.draws[i].count, 0u) << i;  // empty draws keep the argument indices aligned
    EXPECT_EQ(cards.draws[i].args, i);
    EXPECT_EQ(cards.args[i], (hiz::DrawArgs{6, 0, 0, 0, 0}));
  }
  EXPECT_EQ(cards.draws[1].first, 40u);
  EXPECT_EQ(cards.chunks.size(), 1u);

  models.state.draws[0].clear();
  models.state.impostor_draws.clear();
  // The second run shows that the sets are rebuilt, not appended to.
  EXPECT_EQ(fill_cull_lists(models), (std::pair<std::uint64_t, std::uint64_t>{0, 0}));
  EXPECT_TRUE(models.cull_models.draws.empty());
}

}  // namespace
}  // namespace ov_render::models::draws_lists_test
