/*
 * Keeps each request beside the pending result its caller holds and completes that result later by
 * index; entries stay after completion, so indexes never shift.
 */
#include "ov_app/testing/account_service_held.hpp"

namespace ov_app::testing {

ov_platform::Pending<ov_platform::net::WebResult> HeldSender::send(ov_platform::net::WebRequest request) {
  auto slot = ov_platform::Pending<ov_platform::net::WebResult>::create();
  held_.push_back({std::move(request), slot});
  return slot;
}

void HeldSender::answer(std::size_t index, std::uint16_t status, std::string_view body) {
  // An index not yet sent makes `at` throw std::out_of_range.
  complete_pending(held_.at(index).slot,
                   ov_platform::net::WebResult(ov_platform::net::WebResponse{status, {body.begin(), body.end()}}));
}

void HeldSender::fail(std::size_t index, ov_platform::net::WebError::Kind kind) {
  complete_pending(held_.at(index).slot,
                   ov_platform::net::WebResult(std::unexpected(ov_platform::net::WebError{kind, "failed"})));
}

std::string HeldSender::body(std::size_t index) const {
  const auto& body = held_.at(index).request.body;
  // A request without a body and one with an empty body both read as "".
  return body ? std::string(body->begin(), body->end()) : std::string();
}

}  // namespace ov_app::testing
