// This file defines `HeldSender`, a request sender for the account client's tests that sends nothing: it
// keeps every request with its `Pending`, and the test answers them when it likes, in any order.
//
//   auto sender = std::make_shared<HeldSender>();
//   Api api{"https://service.test/api/player", std::nullopt, sender};
//   auto pending = sign_in(api, "a@b.c", "password12");
//   sender->answer(0, 200, R"({"id":"u1"})");        // or sender->fail(0, WebError::Kind::Unreachable)
#pragma once

#include "ov_platform/net/web.hpp"

#include <string_view>
#include <vector>

namespace ov_app::testing {

class HeldSender final : public ov_platform::net::WebSender {
 public:
  struct Held {
    ov_platform::net::WebRequest request;
    ov_platform::Pending<ov_platform::net::WebResult> slot;
  };

  ov_platform::Pending<ov_platform::net::WebResult> send(ov_platform::net::WebRequest request) override;

  // Answers the request sent `index`-th (from 0) with a status and body.
  void answer(std::size_t index, std::uint16_t status, std::string_view body);
  // Fails it without an answer.
  void fail(std::size_t index, ov_platform::net::WebError::Kind kind);
  // The request sent `index`-th.
  const ov_platform::net::WebRequest& request(std::size_t index) const { return held_.at(index).request; }
  std::size_t count() const { return held_.size(); }
  // The body of a request as text.
  std::string body(std::size_t index) const;

 private:
  std::vector<Held> held_;
};

}  // namespace ov_app::testing
