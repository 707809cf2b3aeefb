/*
 * Checks one typed row against a clip's definition and its baked clip: most fields against the
 * definition, then name, frame count and flags on the baked clip.
 */
#include "ov_anim/testing/clip_rows.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ov_anim::testing {

void expect_row(const ClipRow& row, const clip::ClipDef& def, const clip::Clip& clip) {
  const std::string at(row.name);
  EXPECT_EQ(def.name, row.name);
  EXPECT_EQ(clip.name, row.name);
  EXPECT_FLOAT_EQ(def.duration, row.length) << at;
  EXPECT_EQ(def.looping != 0, row.looping) << at;
  EXPECT_EQ(def.window_off != 0, row.window_off) << at;
  EXPECT_FLOAT_EQ(def.rate, row.rate) << at;
  // An empty name in the row demands that the definition has no prop at all; otherwise the
  // assertion must hold before the dereference.
  if (row.prop.empty()) {
    EXPECT_FALSE(def.prop.has_value()) << at;
  } else {
    ASSERT_TRUE(def.prop.has_value()) << at;
    EXPECT_EQ(*def.prop, row.prop) << at;
  }
  if (row.mask.empty()) {
    EXPECT_FALSE(def.mask.has_value()) << at;
  } else {
    ASSERT_TRUE(def.mask.has_value()) << at;
    // Entries are compared by position, so the same bones in another order fail.
    ASSERT_EQ(def.mask->size(), row.mask.size()) << at;
    for (std::size_t i = 0; i < row.mask.size(); ++i) {
      EXPECT_EQ((*def.mask)[i].bone, row.mask[i].first) << at << " mask entry " << i;
      EXPECT_FLOAT_EQ((*def.mask)[i].weight, row.mask[i].second) << at << " mask entry " << i;
    }
  }
  EXPECT_EQ(def.vector, row.grip) << at;
  ASSERT_EQ(def.events.size(), row.events.size()) << at;
  for (std::size_t i = 0; i < row.events.size(); ++i) {
    EXPECT_EQ(def.events[i].name, row.events[i].first) << at;
    EXPECT_NEAR(def.events[i].time, row.events[i].second, 1e-6) << at;
  }
  EXPECT_FLOAT_EQ(def.window.from, row.window.first) << at;
  // An open window ends at +infinity on both sides, which this comparison accepts as equal.
  EXPECT_FLOAT_EQ(def.window.to, row.window.second) << at;
  EXPECT_FLOAT_EQ(def.prop_window.from, row.prop_window.first) << at;
  EXPECT_FLOAT_EQ(def.prop_window.to, row.prop_window.second) << at;
  EXPECT_FLOAT_EQ(def.reach_time, row.handover) << at;
  EXPECT_EQ(clip.frames, row.frames) << at;
  // Compared with the definition, not the row: baking must carry the flags over unchanged.
  EXPECT_EQ(clip.looping, def.looping) << at;
  EXPECT_EQ(clip.window_off, def.window_off) << at;
}

}  // namespace ov_anim::testing
