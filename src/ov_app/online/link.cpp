/*
 * Puts the platform's connection behind `GameLink`: `wrap_link` moves it into an adapter private
 * to this file, which forwards each call and turns the transport into a byte.
 */
#include "ov_app/online/link.hpp"

#include <utility>

namespace ov_app::online {
namespace {

class PlatformLink final : public GameLink {
 public:
  explicit PlatformLink(ov_platform::net::Link link) : link_(std::move(link)) {}
  void send(Lane lane, std::span<const std::uint8_t> bytes) override { link_.send(lane, bytes); }
  std::optional<LinkEvent> poll() override { return link_.poll(); }
  void close(std::uint16_t code, std::string_view reason) override { link_.close(code, reason); }
  std::uint8_t kind() const override {
    const auto transport = link_.transport();
    // The cast passes the enumerator's number on unchanged, so the platform's enum must keep
    // WebTransport at 0 and WebSocket at 1; no transport yet gives 2.
    return transport ? static_cast<std::uint8_t>(*transport) : kKindUnknown;
  }

 private:
  // Held by value, so destroying the adapter destroys the platform's link with it.
  ov_platform::net::Link link_;
};

}  // namespace

std::unique_ptr<GameLink> wrap_link(ov_platform::net::Link link) {
  return std::make_unique<PlatformLink>(std::move(link));
}

}  // namespace ov_app::online
