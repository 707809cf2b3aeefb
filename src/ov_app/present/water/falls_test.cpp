/*
 * Exercises the falls parser on text alone, then the loading path through a small world that runs
 * the installed systems frame by frame. The loading tests write, or leave out, chunks/falls.txt in
 * a scratch directory and step frames until the asset answer arrives, watching the Pending count
 * that a real loading screen would wait on.
 */
#include "ov_app/present/water/falls.hpp"

#include "ov_app/testing/recorded_log.hpp"
#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace ov_app::falls {
namespace {

TEST(ParseFalls, KeepsLinesOfSevenFiniteNumbersInOrder) {
  const FallList list = parse_falls(
      "# x z dx dz top bottom width\n"
      "10 20 1 0 30 12 6\n"
      "  # 1 2 3 4 5 6 7\n"
      "1 2 3 4 5 6\n"
      "1 2 3 4 5 6 7 8\n"
      "1 2 3 4 5 6 inf\n"
      "1\t2 3 4 5 6 7\r\n"
      "a -1 b 2e1 +3 0.5 9 10 11 \xff\n");
  // Three of the eight lines survive. A comment is dropped even with seven numbers in it, as are
  // six numbers, eight numbers and an infinity; in the last line the words are passed over and
  // seven numbers remain.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0], (ov_world::Fall{10, 20, 1, 0, 30, 12, 6}));
  EXPECT_EQ(list[1], (ov_world::Fall{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(list[2], (ov_world::Fall{-1, 20, 3, 0.5, 9, 10, 11}));
  EXPECT_TRUE(parse_falls("").empty());
}

struct FallsWorld {
  explicit FallsWorld(const std::filesystem::path& root) {
    world.init_resource<ov_world::settle::Pending>();
    world.init_resource<ov_world::MenusOnly>();
    install(world, schedule, ov_platform::assets::Assets::start(root.string()));
    if (!schedule.initialize(world)) ADD_FAILURE();
  }
  std::uint32_t frame() {
    // The count is cleared before each run, so the value returned is what this frame alone added.
    world.resource_mut<ov_world::settle::Pending>().reset();
    schedule.run(world);
    return world.resource<ov_world::settle::Pending>().get();
  }
  ov_ecs::World world;
  ov_ecs::Schedule schedule{"falls"};
};

TEST(LoadFalls, PublishesTheListAndHoldsLoadingUntilAnswered) {
  ov_platform::testing::ScratchDir dir;
  std::filesystem::create_directories(dir.path() / "chunks");
  std::ofstream(dir.path() / "chunks/falls.txt") << "5 6 0 1 40 10 3\n";
  FallsWorld w(dir.path());
  const std::uint32_t before = w.world.resource<Falls>().list->id();
  // Each frame before the answer holds loading up by one; the answer may come in the very first frame.
  ASSERT_TRUE(ov_platform::testing::eventually([&] {
    const std::uint32_t pending = w.frame();
    const bool loaded = w.world.resource<Falls>().loaded;
    EXPECT_EQ(pending, loaded ? 0u : 1u);
    return loaded;
  }));
  const Falls& falls = w.world.resource<Falls>();
  EXPECT_TRUE(falls.loaded);
  // A changed list id shows that a new list was published.
  EXPECT_NE(falls.list->id(), before);
  ASSERT_EQ(falls.falls().size(), 1u);
  EXPECT_EQ(falls.falls()[0].top, 40.0);
}

TEST(LoadFalls, AMissingFileWarnsAndLeavesNoFalls) {
  ov_platform::testing::ScratchDir dir;
  testing::RecordedLog log;
  FallsWorld w(dir.path());
  // A missing file must also release loading, or this wait would time out.
  ASSERT_TRUE(ov_platform::testing::eventually([&] { return w.frame() == 0; }));
  EXPECT_TRUE(w.world.resource<Falls>().loaded);
  EXPECT_TRUE(w.world.resource<Falls>().falls().empty());
  // Several frames may have run by now, yet the warning appears once.
  EXPECT_EQ(log.count_containing("chunks/falls.txt: not found; no waterfalls ("), 1u);
}

}  // namespace
}  // namespace ov_app::falls
