/*
 * Compares a run of activities or layer requests in a clip set with typed rows. Rows name clips
 * while the set stores indices, so names are looked up first and the indices compared. Size checks
 * that end the function stand before the indexed reads; the field checks let the rest go on, and
 * their messages carry the row's name.
 */
#include "ov_anim/testing/activity_rows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace ov_anim::testing {

namespace {

// The index of the first clip called `name`, or none.
std::optional<std::uint16_t> first_clip(const clip::ClipSet& set, std::string_view name) {
  const auto& clips = set.activity_set.clips;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].name == name) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

// An empty name means none and passes. An unknown name also returns none but records a failure, so
// a typing error cannot pass as an absent clip.
std::optional<std::uint16_t> named_or_none(const clip::ClipSet& set, std::string_view name) {
  if (name.empty()) return std::nullopt;
  const std::optional<std::uint16_t> index = first_clip(set, name);
  EXPECT_TRUE(index.has_value()) << "no clip " << name;
  return index;
}

}  // namespace

void expect_activities(const clip::ClipSet& set, std::size_t first, std::span<const ActivityWant> rows) {
  const auto& activities = set.activity_set.activities;
  // With `first` 3 and two rows the set needs at least 5 activities.
  ASSERT_LE(first + rows.size(), activities.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const ActivityWant& want = rows[r];
    const track::Activity& a = activities[first + r];
    const std::string at(want.name);
    EXPECT_EQ(a.name, want.name);
    EXPECT_EQ(a.intro, named_or_none(set, want.intro)) << at;
    EXPECT_EQ(a.outro, named_or_none(set, want.outro)) << at;
    EXPECT_FLOAT_EQ(a.blend, want.blend) << at;
    EXPECT_EQ(a.hold != 0, want.once) << at;
    // Stops here on a different count, since the loop below indexes `a.variants` by the row's
    // choices.
    ASSERT_EQ(a.variants.size(), want.choices.size()) << at;
    for (std::size_t i = 0; i < want.choices.size(); ++i) {
      const ChoiceWant& c = want.choices[i];
      const track::ActivityVariant& v = a.variants[i];
      const std::string where = at + " choice " + std::string(c.clip);
      // The stored index is wrapped in an optional, so a name that was not found compares unequal
      // and nothing empty is dereferenced.
      EXPECT_EQ(std::optional<std::uint16_t>(v.clip), named_or_none(set, c.clip)) << where;
      EXPECT_EQ(v.alternative, named_or_none(set, c.twin)) << where;
      EXPECT_FLOAT_EQ(v.weight, c.weight) << where;
      EXPECT_EQ(v.repeats, (std::pair<std::uint32_t, std::uint32_t>{c.min_reps, c.max_reps})) << where;
      EXPECT_EQ(v.speed, (std::pair<float, float>{c.speed_min, c.speed_max})) << where;
      EXPECT_EQ(v.repeatable != 0, c.repeatable) << where;
    }
  }
}

void expect_layers(const clip::ClipSet& set, std::size_t first, std::span<const LayerWant> rows) {
  // Ends the check before a row could index past the last request.
  ASSERT_LE(first + rows.size(), set.layer_requests.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const LayerWant& want = rows[r];
    const animator::LayerRequest& l = set.layer_requests[first + r];
    const std::string at(want.name);
    EXPECT_EQ(l.name, want.name);
    EXPECT_EQ(l.group, want.layer) << at;
    EXPECT_FLOAT_EQ(l.fade_in, want.fade_in) << at;
    EXPECT_FLOAT_EQ(l.fade_out, want.fade_out) << at;
    EXPECT_EQ(l.activity, want.activity) << at;
  }
}

}  // namespace ov_anim::testing
