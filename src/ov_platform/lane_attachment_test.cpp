/*
 * Exercises attachments and the messages that carry them: records are shared by pointer, ids stay
 * distinct, and a message holds an attachment once however often it is attached. Ids come from a
 * counter that the whole process advances, so the checks compare ids with each other or with a
 * lower bound, not with an exact number.
 */
#include "ov_platform/lane_attachment.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace ov_platform {
namespace {

TEST(LaneAttachment, SharesItsDataAndTakesAscendingIds) {
  auto text = std::make_shared<const std::string>("chunk");
  const auto first = LaneAttachment::make(text);
  const auto second = LaneAttachment::make(std::make_shared<const int>(7));
  EXPECT_GT(second->id(), first->id());
  EXPECT_GE(first->id(), 1u);
  EXPECT_EQ(first->flag(), 1);
  EXPECT_EQ(first->data<std::string>().get(), text.get());  // shared, not copied
  EXPECT_EQ(*second->data<int>(), 7);
}

TEST(LaneAttachment, IdsStayDistinctAcrossThreads) {
  std::vector<std::vector<std::uint32_t>> ids(4);
  std::vector<std::thread> threads;
  // Each thread fills a list of its own, so no lock is needed; the outer vector has its full size
  // already, which keeps the captured references valid.
  for (auto& list : ids) {
    threads.emplace_back([&list] {
      for (int k = 0; k < 1000; ++k) list.push_back(next_attachment_id());
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::uint32_t> all;
  for (const auto& list : ids) all.insert(list.begin(), list.end());
  // Four threads draw 1000 ids each, so the set reaches 4000 only if no two draws gave the same
  // id.
  EXPECT_EQ(all.size(), 4000u);
}

TEST(LaneMessage, CarriesEachAttachmentOnce) {
  const auto chunk = LaneAttachment::make(std::make_shared<const int>(1));
  const auto other = LaneAttachment::make(std::make_shared<const int>(2));
  LaneMessage message;
  EXPECT_EQ(message.attach(chunk), chunk->id());
  message.attach(other);
  message.attach(chunk);
  message.attach(chunk);
  // Four calls leave two entries: the repeats of `chunk` find its id in the list and add nothing,
  // and the order of first attaching is kept.
  ASSERT_EQ(message.attachments.size(), 2u);
  EXPECT_EQ(message.attachments[0], chunk);
  EXPECT_EQ(message.attachments[1], other);
}

std::vector<std::uint8_t> text_body(const std::string& text) { return {text.begin(), text.end()}; }

TEST(LaneAttachment, WritesItsBodyOnlyWhenMadeWithAWireForm) {
  auto text = std::make_shared<const std::string>("chunk");
  const auto written = LaneAttachment::make_written<&text_body>(text);
  EXPECT_EQ(written->body(), (std::vector<std::uint8_t>{'c', 'h', 'u', 'n', 'k'}));
  EXPECT_EQ(written->data<std::string>().get(), text.get());
  EXPECT_EQ(written->flag(), 1);
  EXPECT_FALSE(LaneAttachment::make(text)->body().has_value()) << "a record without a wire form has no body";
}

TEST(LaneAttachmentDeathTest, AskingForAnotherTypeStopsTheProgram) {
  const auto a = LaneAttachment::make(std::make_shared<const int>(1));
  EXPECT_DEATH(a->data<std::string>(), "holds another type");
}

}  // namespace
}  // namespace ov_platform
