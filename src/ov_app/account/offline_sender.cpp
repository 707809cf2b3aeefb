/*
 * Fails each request on the spot: the pending answer is created, completed with an error and only
 * then returned, so no worker or later poll is involved.
 */
#include "ov_app/account/offline_sender.hpp"

namespace ov_app::account {

ov_platform::Pending<ov_platform::net::WebResult> OfflineSender::send(ov_platform::net::WebRequest) {
  auto slot = ov_platform::Pending<ov_platform::net::WebResult>::create();
  complete_pending(slot, std::unexpected(ov_platform::net::WebError{ov_platform::net::WebError::Kind::Other,
                                                                    std::string(kOffline)}));
  return slot;
}

}  // namespace ov_app::account
