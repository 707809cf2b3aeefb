// The crowd step split over the job threads gives the same bone rows as one worker.
#include "ov_app/present/people/people.hpp"
#include "ov_platform/testing/job_workers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace ov_app::people {
namespace {

// Runs the same 200 persons for three frames and returns each one's bone matrices. Nothing but the
// worker count differs between calls, so any difference in the rows comes from how the work was
// split.
std::vector<std::vector<ov_anim::Mat4>> run_town(const std::shared_ptr<const ov_anim::PeopleClips>& clips,
                                                 unsigned workers) {
  const ov_platform::testing::ScopedJobWorkers pool(workers);
  constexpr std::uint32_t kPersons = 200;
  People people = make_people(clips);
  std::vector<dress::DressRequest> requests(kPersons);
  for (std::uint32_t i = 0; i < kPersons; ++i) {
    requests[i].person = requests[i].seed = i;
    requests[i].age = 18.0 + i % 50;
  }
  take_plans(people, nullptr, std::move(requests));
  std::vector<ov_sim::view::PersonView> views(kPersons);
  for (int frame = 0; frame < 3; ++frame) {
    for (std::uint32_t i = 0; i < kPersons; ++i) {
      ov_sim::view::PersonView& v = views[i];
      v.realm_index = i;
      // Persons stand on a circle of 15 m, and two in three drift by up to 0.08 m while walking,
      // so standing and moving poses are both compared.
      v.x = std::cos(i * 0.7) * 15.0 + frame * 0.02 * (i % 3);
      v.z = std::sin(i * 0.7) * 15.0;
      v.walk = i % 3 == 0 ? 0.0 : 1.1;
      v.act = static_cast<std::uint8_t>(i % 8);
    }
    PeopleFrame f;
    f.views = views;
    f.dt = 1.0 / 30.0;
    f.workers = workers;
    sync_people(people, f);
  }
  std::vector<std::vector<ov_anim::Mat4>> rows;
  // Rows are gathered by person index, not record order, and copied out before `people` is
  // destroyed.
  for (std::uint32_t i = 0; i < kPersons; ++i) rows.push_back(people.crowd.figure(find_person(people, i)->member).palette);
  return rows;
}

TEST(PeopleThreads, BoneRowsAgreeOnOneAndEightWorkers) {
  const auto clips = std::make_shared<const ov_anim::PeopleClips>(ov_anim::build_people_clips());
  const auto one = run_town(clips, 1);
  const auto eight = run_town(clips, 8);
  ASSERT_EQ(one.size(), eight.size());
  for (std::size_t i = 0; i < one.size(); ++i) {
    // Two empty palettes would agree without testing anything.
    ASSERT_FALSE(one[i].empty()) << i;
    ASSERT_EQ(one[i].size(), eight[i].size()) << i;
    for (std::size_t b = 0; b < one[i].size(); ++b) {
      // Compares the bytes with no tolerance, so even a last-bit rounding difference or a zero of
      // the other sign fails.
      EXPECT_EQ(0, std::memcmp(&one[i][b], &eight[i][b], sizeof(ov_anim::Mat4))) << "person " << i << " bone " << b;
    }
  }
}

}  // namespace
}  // namespace ov_app::people
