/*
 * Checks that a request sent offline is finished, and failed, by the time `send` returns.
 */
#include "ov_app/account/offline_sender.hpp"

#include <gtest/gtest.h>

namespace ov_app::account {
namespace {

TEST(OfflineSender, EveryRequestHasFailedWithOfflineWhenSendReturns) {
  OfflineSender sender;
  ov_platform::net::WebRequest request;
  request.url = "https://accounts.ombrevel.invalid/session";
  auto slot = sender.send(request);
  const auto answer = slot.take();
  // The outer optional says whether an answer has arrived, the inner result whether it is a
  // response or an error.
  ASSERT_TRUE(answer.has_value()) << "finished on the first poll";
  ASSERT_FALSE(answer->has_value());
  EXPECT_EQ(answer->error().text, "offline");
  EXPECT_EQ(answer->error().kind, ov_platform::net::WebError::Kind::Other);
}

}  // namespace
}  // namespace ov_app::account
