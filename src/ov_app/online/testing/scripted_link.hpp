// A scripted game link for the online session's tests: the test queues the events the link hands out and
// reads back what the session sent and how it closed the link. The link's record outlives the link, so a test
// can still look at a link the session has dropped.
#pragma once

#include "ov_app/online/link.hpp"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ov_app::online::testing {

struct SentMessage {
  Lane lane;
  std::vector<std::uint8_t> bytes;
};

// What one scripted link saw, shared between the test and the link.
struct LinkScript {
  std::deque<LinkEvent> events;  // handed out by poll, front first
  std::vector<SentMessage> sent;
  std::optional<std::pair<std::uint16_t, std::string>> closed;  // the first close asked for
  std::uint8_t kind = kKindUnknown;
  bool dropped = false;

  void queue(Lane lane, std::vector<std::uint8_t> bytes) {
    events.push_back(LinkEvent{LinkEvent::Message{lane, std::move(bytes)}});
  }
  void queue_close(std::uint16_t code, std::string reason) {
    events.push_back(LinkEvent{LinkEvent::Closed{code, std::move(reason)}});
  }
};

class ScriptedLink final : public GameLink {
 public:
  explicit ScriptedLink(std::shared_ptr<LinkScript> script) : script_(std::move(script)) {}
  ~ScriptedLink() override { script_->dropped = true; }
  void send(Lane lane, std::span<const std::uint8_t> bytes) override {
    script_->sent.push_back({lane, {bytes.begin(), bytes.end()}});
  }
  std::optional<LinkEvent> poll() override {
    if (script_->events.empty()) return std::nullopt;
    LinkEvent event = std::move(script_->events.front());
    script_->events.pop_front();
    if (std::holds_alternative<LinkEvent::Opened>(event.value)) {
      script_->kind = static_cast<std::uint8_t>(std::get<LinkEvent::Opened>(event.value).transport);
    }
    return event;
  }
  void close(std::uint16_t code, std::string_view reason) override {
    if (!script_->closed) script_->closed.emplace(code, std::string(reason));
  }
  std::uint8_t kind() const override { return script_->kind; }

 private:
  std::shared_ptr<LinkScript> script_;
};

// A scripted link and its record.
inline std::pair<std::unique_ptr<GameLink>, std::shared_ptr<LinkScript>> scripted_link() {
  auto script = std::make_shared<LinkScript>();
  return {std::make_unique<ScriptedLink>(script), script};
}

}  // namespace ov_app::online::testing
