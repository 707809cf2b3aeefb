/*
 * Checks on the CPU how queued portrait scenes become one frame's work. take_scenes moves scenes
 * from the queue into `current` and flattens their models and figures into the frame's lists,
 * where each model carries the index of its scene; clear_frame_lists then empties those lists and
 * pools the scene records for reuse_scene. The tests follow that cycle: the limit of a frame, the
 * end mark, the fields derived for models and figures, and the pool.
 */
#include "ov_render/passes/studio/studio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ov_render::studio {
namespace {

// Seeds differ between the models of a scene and, below ten models, between scenes. With no models
// it gives a scene that has a handle but nothing to draw, which is not the same as an end mark.
StudioScene scene(std::uint64_t handle, std::size_t models = 0) {
  StudioScene made;
  made.handle = handle;
  for (std::size_t i = 0; i < models; ++i) {
    models::ModelInstance instance;
    instance.seed = static_cast<std::uint32_t>(handle * 10 + i);
    made.models.push_back(instance);
  }
  return made;
}

TEST(StudioIntake, SixScenesAreTakenFourThenTwoInQueueOrder) {
  Studio studio;
  FigureLists figures;
  std::vector<models::StudioInstance> instances;
  // Six scenes need three calls: the first takes 1 to 4, the second 5 and 6, and the third finds
  // the queue empty and must still clear what the second left.
  for (std::uint64_t handle = 1; handle <= 6; ++handle) studio.queue.push_back(scene(handle, 1));
  take_scenes(studio, figures, instances);
  ASSERT_EQ(studio.current.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(studio.current[i].handle, i + 1);
  ASSERT_EQ(instances.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(instances[i].studio, i);
  EXPECT_EQ(studio.queue.size(), 2u);

  // There is no clear_frame_lists between the calls, so this also shows that taking replaces the
  // previous scenes and instances instead of adding to them.
  take_scenes(studio, figures, instances);
  ASSERT_EQ(studio.current.size(), 2u);
  EXPECT_EQ(studio.current[0].handle, 5u);
  EXPECT_EQ(studio.current[1].handle, 6u);
  ASSERT_EQ(instances.size(), 2u);  // last frame's instances are gone
  EXPECT_EQ(instances[1].studio, 1u);
  EXPECT_TRUE(studio.queue.empty());

  take_scenes(studio, figures, instances);
  EXPECT_TRUE(studio.current.empty());
  EXPECT_TRUE(instances.empty());
}

TEST(StudioIntake, AnEmptySceneTakesAnIndexAndTheEndMarkStopsTheFrame) {
  Studio studio;
  FigureLists figures;
  std::vector<models::StudioInstance> instances;
  studio.queue.push_back(scene(1));  // no figures, no models
  studio.queue.push_back(scene(2, 2));
  // A record without a handle is the end mark. It is removed from the queue with the scenes before
  // it, so of the four entries only scene 3 is left for the next call.
  studio.queue.push_back(StudioScene{});  // end mark
  studio.queue.push_back(scene(3, 1));
  take_scenes(studio, figures, instances);
  ASSERT_EQ(studio.current.size(), 2u);
  ASSERT_EQ(instances.size(), 2u);
  // Scene 1 has no models but still uses up index 0, so both models of scene 2 carry index 1.
  // Numbering only the scenes with models would break the match with `current`.
  EXPECT_EQ(instances[0].studio, 1u);
  EXPECT_EQ(instances[1].studio, 1u);
  ASSERT_EQ(studio.queue.size(), 1u);
  take_scenes(studio, figures, instances);
  ASSERT_EQ(studio.current.size(), 1u);
  EXPECT_EQ(studio.current[0].handle, 3u);
}

TEST(StudioIntake, ModelsKeepTheirFieldsWithRandomScaleAndMirroring) {
  Studio studio;
  FigureLists figures;
  std::vector<models::StudioInstance> instances;
  StudioScene made = scene(9);
  models::ModelInstance plain;
  // The axes have lengths 2, 3 and 1, so the largest scale is 3; the last entry is the translation
  // and must come through unchanged.
  plain.transform = {{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  plain.seed = 12345;
  plain.model_slot = 4;
  plain.part = 2;
  models::ModelInstance mirrored = plain;
  // Turning one axis round changes the determinant from 6 to -6, which marks the instance as
  // mirrored.
  mirrored.transform[0] = {-2, 0, 0, 0};
  made.models = {plain, mirrored};
  studio.queue.push_back(made);
  take_scenes(studio, figures, instances);
  ASSERT_EQ(instances.size(), 2u);
  const models::RenderInstance& a = instances[0].instance;
  EXPECT_EQ(a.model_slot, 4u);
  EXPECT_EQ(a.part, 2u);
  EXPECT_EQ(a.transform[3], (Vec4{5, 6, 7, 1}));
  EXPECT_EQ(a.max_scale, 3.0f);
  EXPECT_EQ(a.level_state, models::kNoLevelState);
  EXPECT_EQ(a.mirrored, 0u);
  EXPECT_EQ(instances[1].instance.mirrored, 1u);
  // The random value: the MurmurHash3 finaliser's steps over seed ^ 2654435769, then
  // ((s >> 8) ^ (s >> 24)) / 2^24.
  std::uint32_t s = 12345u ^ 2654435769u;
  // The products rely on unsigned 32-bit arithmetic wrapping round.
  s ^= s >> 16;
  s *= 2246822507u;
  s ^= s >> 13;
  s *= 3266489909u;
  // `s >> 8` has 24 bits and `s >> 24` only 8, so the result stays below 2^24: a float holds it
  // exactly and the random value lies in [0, 1).
  EXPECT_EQ(a.random, static_cast<float>((s >> 8) ^ (s >> 24)) * 0x1p-24f);
}

TEST(StudioIntake, FiguresAppendBoneRowsAndPointsToTheFrameLists) {
  Studio studio;
  FigureLists figures;
  figures.palette_rows.resize(6);  // rows of world figures before the studio's
  std::vector<models::StudioInstance> instances;
  StudioScene made = scene(1);
  SceneFigure boned;
  Mat4 bone{};
  for (int i = 0; i < 16; ++i) bone[i] = static_cast<float>(i);
  boned.bones = {bone, bone};
  boned.points = {{1, 2, 3, 4}};
  boned.key = 77;
  SceneFigure bare;
  bare.points = {{5, 6, 7, 8}, {9, 9, 9, 9}};
  made.figures = {boned, bare};
  studio.queue.push_back(made);
  take_scenes(studio, figures, instances);
  EXPECT_EQ(figures.frame_rows_begin, 6u);
  // Each bone adds three rows, the matrix's fourth being left out: 6 rows already there + 2 bones
  // × 3 = 12. Row 8 is therefore the last row of the first bone.
  ASSERT_EQ(figures.palette_rows.size(), 12u);
  EXPECT_EQ(figures.palette_rows[6], (Vec4{0, 4, 8, 12}));  // row 0 of the column-major matrix
  EXPECT_EQ(figures.palette_rows[8], (Vec4{2, 6, 10, 14}));
  ASSERT_EQ(figures.studio_figures.size(), 2u);
  const StudioFigureInstance& a = figures.studio_figures[0];
  // The index counts from the start of the whole palette, not from the studio's first row. It is
  // signed because -1 stands for a figure without bones, as `bare` shows.
  EXPECT_EQ(a.first_bone_row, 6);
  EXPECT_EQ(a.first_point, 0u);
  EXPECT_EQ(a.point_count, 1u);
  EXPECT_EQ(a.key, 77u);
  EXPECT_EQ(a.one, 1.0f);
  EXPECT_EQ(a.mark, 0x8000u);
  const StudioFigureInstance& b = figures.studio_figures[1];
  EXPECT_EQ(b.first_bone_row, -1);
  // Points of all figures share one list, so the second figure starts after the single point of
  // the first.
  EXPECT_EQ(b.first_point, 1u);
  EXPECT_EQ(b.point_count, 2u);
}

TEST(StudioFrameLists, EmptiedAfterTheFrameWithTheScenesPooledUpToEight) {
  Studio studio;
  FigureLists figures;
  std::vector<models::StudioInstance> instances;
  // Nothing taken this frame: the lists are left as they are.
  instances.push_back({});
  clear_frame_lists(studio, figures, instances);
  EXPECT_EQ(instances.size(), 1u);

  for (int frame = 0; frame < 3; ++frame) {
    for (std::uint64_t handle = 1; handle <= 4; ++handle) studio.queue.push_back(scene(handle, 3));
    take_scenes(studio, figures, instances);
    ASSERT_EQ(instances.size(), 12u);
    clear_frame_lists(studio, figures, instances);
    EXPECT_TRUE(instances.empty());
    EXPECT_TRUE(figures.studio_figures.empty());
    EXPECT_TRUE(studio.current.empty());
    // The pool holds 4, then 8, then still 8: the third frame's records find it full.
    EXPECT_EQ(studio.pool.size(), std::min<std::size_t>(4 * (frame + 1), kPooledScenes)) << frame;
  }
  // A pooled record comes back emptied, its model list's storage kept.
  StudioScene reused = reuse_scene(studio);
  EXPECT_EQ(studio.pool.size(), kPooledScenes - 1);
  EXPECT_FALSE(reused.handle.has_value());
  EXPECT_TRUE(reused.models.empty());
  EXPECT_GE(reused.models.capacity(), 3u);
  // With nothing pooled, reuse_scene must still give a usable empty record.
  studio.pool.clear();
  EXPECT_FALSE(reuse_scene(studio).handle.has_value());
}

}  // namespace
}  // namespace ov_render::studio
