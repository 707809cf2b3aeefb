/*
 * Plays the clipboard worker's part on the caller's own thread. When a handle starts its worker,
 * the body runs inline and parks the worker's ends in the shared state. A later serve() drains the
 * requests from those ends, keeps the Set texts and answers other requests from the queued offers.
 */
#include "ov_devices/testing/fake_clipboard.hpp"

#include <utility>

namespace ov_platform::testing {
namespace {

// "Starts" a worker by running its body at once; the fake's body only keeps the worker's ends and returns.
std::expected<void, std::error_code> run_inline(std::string, std::move_only_function<void()> body) {
  body();
  return {};
}

}  // namespace

FakeClipboard::FakeClipboard() : state_(std::make_shared<State>()) {}

clipboard::Clipboard FakeClipboard::handle() {
  // The lambda holds its own shared pointer, so the state outlives this object for as long as a
  // handle keeps the lambda.
  return clipboard::Clipboard(run_inline, [state = state_](clipboard::WorkerEnds ends) {
    state->workers.push_back(std::move(ends));
  });
}

clipboard::Clipboard FakeClipboard::refusing_handle() {
  return clipboard::Clipboard(refuse_thread, [](clipboard::WorkerEnds) {});
}

void FakeClipboard::offer(std::string text) { offers_.push_back(std::move(text)); }

void FakeClipboard::serve() {
  for (auto& worker : state_->workers) {
    while (auto request = worker.requests.try_recv()) {
      if (request->kind == clipboard::ClipRequest::Kind::Set) {
        set_texts_.push_back(std::move(request->text));
      } else if (!offers_.empty()) {
        worker.answers.send(std::move(offers_.front()));
        offers_.pop_front();
      }
    }
  }
}

int FakeClipboard::starts() const { return static_cast<int>(state_->workers.size()); }

}  // namespace ov_platform::testing
