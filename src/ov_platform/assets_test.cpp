/*
 * Runs the asset reader against real files in a scratch folder: the numbering and content of
 * replies, the kinds of error, the refusal of paths that leave the root, and the dropping of a
 * handle with work still queued. Replies come from two threads in no fixed order, so the tests
 * gather them into a map by request number before checking them.
 */
#include "ov_platform/assets.hpp"

#include "ov_platform/testing/helpers.hpp"

#include <gtest/gtest.h>

#include <map>

namespace ov_platform::assets {
namespace {

using ov_platform::testing::eventually;
using ov_platform::testing::ScratchDir;
using ov_platform::testing::write_text;

// Collects each frame until `count` replies have come, keyed by request number.
std::map<std::uint64_t, AssetReply> collect_all(Assets& assets, std::size_t count) {
  std::map<std::uint64_t, AssetReply> replies;
  // Each `collect` empties the reader's list, so the replies of successive polls have to be added
  // up here. They may arrive a few at a time.
  eventually([&] {
    for (AssetReply& reply : assets.collect()) replies.emplace(reply.number, std::move(reply));
    return replies.size() >= count;
  });
  return replies;
}

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_text(scratch.path() / "chunks" / "towns.txt", "Avelmoor\n");
    write_text(scratch.path() / "chunks" / "empty.bin", "");
  }
  ScratchDir scratch;
};

TEST_F(AssetsTest, NumbersRequestsFromZeroAndAnswersEachUnderItsNumber) {
  Assets assets = Assets::start(scratch.path().string());
  EXPECT_EQ(assets.request("chunks/towns.txt"), 0u);
  EXPECT_EQ(assets.request("chunks/missing.txt"), 1u);
  EXPECT_EQ(assets.request("chunks/empty.bin"), 2u);
  EXPECT_EQ(assets.request("chunks/towns.txt"), 3u);
  // "chunks" is a folder: it passes the path check and exists, so the read itself fails and the
  // reply is `Failed` with the system's reason, not `NotFound`.
  EXPECT_EQ(assets.request("chunks"), 4u);
  EXPECT_EQ(assets.request("nowhere/deeper/file.txt"), 5u);
  auto replies = collect_all(assets, 6);
  // Stops the test here if replies are missing, since `at` below would throw for an absent number.
  ASSERT_EQ(replies.size(), 6u);

  EXPECT_EQ(replies.at(0).path, "chunks/towns.txt");
  EXPECT_EQ(replies.at(0).result, bytes_of("Avelmoor\n"));
  EXPECT_EQ(replies.at(1).result, std::unexpected(AssetError{AssetError::Kind::NotFound, {}}));
  EXPECT_EQ(to_string(replies.at(1).result.error()), "not found");
  EXPECT_EQ(replies.at(2).result, std::vector<std::uint8_t>{}) << "an empty file is not an error";
  EXPECT_EQ(replies.at(3).result, bytes_of("Avelmoor\n")) << "the same path is read again";
  ASSERT_FALSE(replies.at(4).result.has_value());
  EXPECT_EQ(to_string(replies.at(4).result.error()),
            (scratch.path() / "chunks").string() + ": Is a directory (os error 21)");
  EXPECT_EQ(replies.at(5).result.error().kind, AssetError::Kind::NotFound);

  EXPECT_TRUE(assets.collect().empty()) << "each reply is given once";
}

TEST_F(AssetsTest, RefusesPathsThatLeaveTheRoot) {
  // This file really exists outside the root used below, so a reader that followed one of the
  // paths would return its bytes instead of an error.
  write_text(scratch.path() / "secret.txt", "not for the data reader");
  const std::string root = (scratch.path() / "chunks").string();
  // The root ends in "/" here, so `join_path` adds no second one, and the expected error text is
  // built the same way.
  Assets assets = Assets::start(root + "/");
  const std::string absolute = (scratch.path() / "secret.txt").string();
  const std::vector<std::string> refused = {"../secret.txt", "towns/../../secret.txt", "..", absolute};
  for (const std::string& path : refused) assets.request(path);
  auto replies = collect_all(assets, refused.size());
  for (std::uint64_t i = 0; i < refused.size(); ++i) {
    const AssetReply& reply = replies.at(i);
    ASSERT_FALSE(reply.result.has_value()) << reply.path;
    EXPECT_EQ(reply.result.error().kind, AssetError::Kind::Failed) << reply.path;
    EXPECT_EQ(reply.result.error().text,
              join_path(root + "/", reply.path) + ": the path is absolute or leaves the data folder");
  }
  // Dots inside a longer name do not count: only a component that is exactly ".." is refused, and
  // "." stays in the same folder.
  EXPECT_TRUE(stays_inside_root("a..b/..c/c.."));
  EXPECT_TRUE(stays_inside_root("./towns.txt"));
}

TEST(AssetsPaths, JoinInsertsOneSeparator) {
  EXPECT_EQ(join_path("assets", "map/icons.png"), "assets/map/icons.png");
  EXPECT_EQ(join_path("assets/", "map/icons.png"), "assets/map/icons.png");
}

TEST_F(AssetsTest, DroppingAHandleWithQueuedRequestsIsSafe) {
  // The readers end on their own once the handle is gone; the replies go with the list, and nothing touches
  // freed memory (the sanitizers would say so).
  for (int round = 0; round < 20; ++round) {
    // The handle is destroyed at the end of each round without a `collect`, so readers may still
    // be working on its ten requests. Repeating the round varies how far they have got.
    Assets assets = Assets::start(scratch.path().string());
    for (int i = 0; i < 10; ++i) assets.request("chunks/towns.txt");
  }
}

}  // namespace
}  // namespace ov_platform::assets
